/* What hosts other than a plain load ask of the modules: their formats as
 * gdk-pixbuf lists them, the size alone (file choosers), a picture scaled
 * to a size (thumbnails), and loads in several threads at once. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cases.h"

namespace {

TEST(PixbufFormats, EachModuleRegistersItsTypeAndExtension)
{
    const char *types[] = {"c16", "s16", "blk"};
    GSList *formats = gdk_pixbuf_get_formats();
    for (const char *type : types) {
        SCOPED_TRACE(type);
        GdkPixbufFormat *found = NULL;
        for (GSList *l = formats; l != NULL; l = l->next) {
            gchar *name = gdk_pixbuf_format_get_name((GdkPixbufFormat *)l->data);
            if (strcmp(name, type) == 0)
                found = (GdkPixbufFormat *)l->data;
            g_free(name);
        }
        ASSERT_NE(found, nullptr);
        gchar **mimes = gdk_pixbuf_format_get_mime_types(found);
        gchar **extensions = gdk_pixbuf_format_get_extensions(found);
        ASSERT_EQ(g_strv_length(mimes), 1u);
        EXPECT_EQ(std::string(mimes[0]), std::string("image/x-") + type);
        ASSERT_EQ(g_strv_length(extensions), 1u);
        EXPECT_STREQ(extensions[0], type);
        EXPECT_FALSE(gdk_pixbuf_format_is_writable(found));
        EXPECT_FALSE(gdk_pixbuf_format_is_disabled(found));
        g_strfreev(mimes);
        g_strfreev(extensions);
    }
    g_slist_free(formats);
}

TEST(PixbufHosts, FileInfoGivesTheFormatAndSize)
{
    for (const ValidCase &c : valid_cases()) {
        SCOPED_TRACE(c.tag);
        gint width = 0, height = 0;
        GdkPixbufFormat *format = gdk_pixbuf_get_file_info(c.path.c_str(), &width, &height);
        ASSERT_NE(format, nullptr);
        gchar *name = gdk_pixbuf_format_get_name(format);
        EXPECT_EQ(c.content, name);
        g_free(name);
        EXPECT_EQ(width, c.picture.width);
        EXPECT_EQ(height, c.picture.height);
    }
}

/* A host that wants the size alone says so in the size callback (as
 * gdk_pixbuf_get_file_info does): the module then makes no picture. */
struct SizeOnly {
    int width = 0, height = 0;
    bool prepared = false;
};

void decline(GdkPixbufLoader *loader, gint width, gint height, gpointer data)
{
    SizeOnly *s = (SizeOnly *)data;
    s->width = width;
    s->height = height;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
}

void note_prepared(GdkPixbufLoader *, gpointer data)
{
    ((SizeOnly *)data)->prepared = true;
}

TEST(PixbufHosts, DecliningTheSizeMakesNoPicture)
{
    for (const ValidCase &c : valid_cases()) {
        SCOPED_TRACE(c.tag);
        Bytes bytes = read_bytes(c.path);
        GdkPixbufLoader *loader = gdk_pixbuf_loader_new_with_type(c.type.c_str(), NULL);
        ASSERT_NE(loader, nullptr);
        SizeOnly seen;
        g_signal_connect(loader, "size-prepared", G_CALLBACK(decline), &seen);
        g_signal_connect(loader, "area-prepared", G_CALLBACK(note_prepared), &seen);
        EXPECT_TRUE(gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), NULL));
        gdk_pixbuf_loader_close(loader, NULL);
        EXPECT_EQ(seen.width, c.picture.width);
        EXPECT_EQ(seen.height, c.picture.height);
        EXPECT_FALSE(seen.prepared);
        EXPECT_EQ(gdk_pixbuf_loader_get_pixbuf(loader), nullptr);
        g_object_unref(loader);
    }
}

/* gdk-pixbuf scales what the module gives to the size the host asked for. */
TEST(PixbufHosts, LoadsAtASizeKeepTheShape)
{
    for (const ValidCase &c : valid_cases()) {
        SCOPED_TRACE(c.tag);
        GError *error = NULL;
        GdkPixbuf *p = gdk_pixbuf_new_from_file_at_size(c.path.c_str(), 32, 32, &error);
        ASSERT_NE(p, nullptr) << error->message;
        int w = gdk_pixbuf_get_width(p), h = gdk_pixbuf_get_height(p);
        EXPECT_EQ(std::max(w, h), 32);
        /* The shorter side rounded, never below one pixel. */
        double want = 32.0 * std::min(c.picture.width, c.picture.height) /
                      std::max(c.picture.width, c.picture.height);
        EXPECT_NEAR(std::min(w, h), std::max(1.0, want), 1.0);
        EXPECT_EQ((bool)gdk_pixbuf_get_has_alpha(p), c.picture.alpha);
        g_object_unref(p);
    }
}

/* The library keeps its error state in globals; hosts load in several
 * threads at once (a file manager's thumbnails).  Each thread loads good
 * and damaged files in turn and must get exactly what one thread gets. */
TEST(PixbufThreads, ConcurrentLoadsGetTheirOwnResults)
{
    const std::vector<ValidCase> &valid = valid_cases();
    const std::vector<DamagedCase> &damaged = damaged_cases();
    std::vector<Bytes> good, bad;
    for (const ValidCase &c : valid)
        good.push_back(read_bytes(c.path));
    for (const DamagedCase &c : damaged)
        bad.push_back(read_bytes(c.path));

    const int threads = 4, rounds = 100;
    std::vector<std::string> failures(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([&, t] {
            for (int r = 0; r < rounds && failures[t].empty(); r++)
                for (size_t i = 0; i < std::max(good.size(), bad.size()); i++) {
                    /* Each thread starts at another file. */
                    size_t g = (i + t) % good.size(), b = (i + 2 * t) % bad.size();
                    Loaded ok, refused;
                    load_pieces(valid[g].type, false, good[g], 1024, &ok);
                    load_pieces(damaged[b].type, false, bad[b], 1024, &refused);
                    std::string diff = compare(ok.pixbuf, valid[g].picture);
                    if (!ok.error.empty() || !diff.empty())
                        failures[t] = valid[g].tag + ": " + ok.error + diff;
                    else if (refused.error != damaged[b].message)
                        failures[t] = damaged[b].tag + ": " + refused.error;
                    if (!failures[t].empty())
                        break;
                }
        });
    for (std::thread &th : pool)
        th.join();
    for (int t = 0; t < threads; t++)
        EXPECT_EQ(failures[t], "") << "thread " << t;
}

}  // namespace
