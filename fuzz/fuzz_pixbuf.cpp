/* Feeds the input to the gdk-pixbuf loader of each kind the way hosts feed
 * it: in pieces cut at points drawn from the input, at the whole size or a
 * smaller one drawn from it too (a thumbnail), and whole through the
 * one-shot entry.  Both must agree (the same pixels, or the same reason),
 * a refused file must carry the core's reason for the same bytes (or be
 * over the limit by its header), and a picture must come with one
 * prepared call, at the size asked for, and updates that cover it and
 * stay inside it.  AddressSanitizer sees any read past the bytes given,
 * LeakSanitizer any pixbuf or buffer left behind: the loader runs inside
 * every program that opens a folder of these files. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "harness.h"
#include "loader.h"
#include "spritecore/identify.h"
#include "spritecore/reading.h"

namespace {

/* Pictures above this are declined in the size callback, as a host that
 * only wants the size does: the loader then allocates nothing that size,
 * and the fuzzer keeps its speed.  The one-shot entry, which has no such
 * callback, runs only on pictures below it. */
const uint64_t FUZZ_MAX_PIXELS = uint64_t(1) << 22;

struct Feed {
    unsigned divide = 1;        /* the size asked for: the whole one divided by this */
    int width = 0, height = 0;  /* as the size callback heard */
    int out_width = 0, out_height = 0; /* as it answered */
    bool declined = false;
    int prepared = 0;
    GdkPixbuf *pixbuf = NULL;
    std::vector<bool> rows_updated;
};

void on_size(gint *width, gint *height, gpointer data)
{
    Feed *feed = (Feed *)data;
    FUZZ_CHECK(feed->prepared == 0 && feed->width == 0, "size told twice or after prepare");
    FUZZ_CHECK(*width > 0 && *height > 0, "size %d x %d", *width, *height);
    feed->width = *width;
    feed->height = *height;
    if ((uint64_t)*width * (uint64_t)*height > FUZZ_MAX_PIXELS) {
        feed->declined = true;
        *width = 0;
        *height = 0;
        return;
    }
    *width = *width / (int)feed->divide > 0 ? *width / (int)feed->divide : 1;
    *height = *height / (int)feed->divide > 0 ? *height / (int)feed->divide : 1;
    feed->out_width = *width;
    feed->out_height = *height;
}

void on_prepared(GdkPixbuf *pixbuf, GdkPixbufAnimation *animation, gpointer data)
{
    Feed *feed = (Feed *)data;
    FUZZ_CHECK(animation == NULL && pixbuf != NULL, "prepared without a picture");
    FUZZ_CHECK(feed->prepared++ == 0 && !feed->declined, "prepared twice, or after declining");
    FUZZ_CHECK(gdk_pixbuf_get_width(pixbuf) == feed->out_width &&
                   gdk_pixbuf_get_height(pixbuf) == feed->out_height,
               "picture %d x %d after asking %d x %d", gdk_pixbuf_get_width(pixbuf),
               gdk_pixbuf_get_height(pixbuf), feed->out_width, feed->out_height);
    feed->pixbuf = (GdkPixbuf *)g_object_ref(pixbuf);
    feed->rows_updated.assign((size_t)feed->out_height, false);
}

void on_updated(GdkPixbuf *pixbuf, int x, int y, int width, int height, gpointer data)
{
    Feed *feed = (Feed *)data;
    FUZZ_CHECK(pixbuf == feed->pixbuf, "update of another picture");
    FUZZ_CHECK(x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= feed->out_width &&
                   y + height <= feed->out_height,
               "update %d,%d %dx%d outside %dx%d", x, y, width, height, feed->out_width,
               feed->out_height);
    if (x == 0 && width == feed->out_width)
        for (int r = y; r < y + height; r++)
            feed->rows_updated[(size_t)r] = true;
}

uint64_t next(uint64_t *state)
{
    *state ^= *state << 13;
    *state ^= *state >> 7;
    *state ^= *state << 17;
    return *state;
}

/* Pieces of 0 to 2 * mean bytes, the mean itself drawn from 1 to 64. */
bool feed_in_pieces(const GdkPixbufModule &module, const uint8_t *data, size_t size,
                    uint64_t seed, Feed *feed, GError **error)
{
    gpointer context = module.begin_load(on_size, on_prepared, on_updated, feed, error);
    FUZZ_CHECK(context != NULL, "begin_load failed");
    uint64_t state = seed | 1;
    size_t mean = 1 + next(&state) % 64;
    for (size_t at = 0; at < size;) {
        size_t piece = (size_t)(next(&state) % (2 * mean + 1));
        if (piece > size - at)
            piece = size - at;
        if (!module.load_increment(context, data + at, (guint)piece, error)) {
            GError *again = NULL;
            FUZZ_CHECK(!module.stop_load(context, &again) && again != NULL,
                       "stop_load after a failed increment");
            g_error_free(again);
            return false;
        }
        at += piece;
    }
    return module.stop_load(context, error);
}

bool same_pixels(GdkPixbuf *a, GdkPixbuf *b)
{
    int w = gdk_pixbuf_get_width(a), h = gdk_pixbuf_get_height(a);
    if (w != gdk_pixbuf_get_width(b) || h != gdk_pixbuf_get_height(b) ||
        gdk_pixbuf_get_has_alpha(a) != gdk_pixbuf_get_has_alpha(b))
        return false;
    size_t row = (size_t)w * (size_t)gdk_pixbuf_get_n_channels(a);
    for (int y = 0; y < h; y++)
        if (memcmp(gdk_pixbuf_get_pixels(a) + (size_t)y * gdk_pixbuf_get_rowstride(a),
                   gdk_pixbuf_get_pixels(b) + (size_t)y * gdk_pixbuf_get_rowstride(b),
                   row) != 0)
            return false;
    return true;
}

void check_reason(const GError *error, const char *what, unsigned kind)
{
    FUZZ_CHECK(error != NULL && error->domain == GDK_PIXBUF_ERROR && error->message != NULL &&
                   error->message[0] != '\0' && g_utf8_validate(error->message, -1, NULL),
               "kind %u, %s: a failure without a readable reason", kind, what);
}

uint64_t hash(const uint8_t *data, size_t size, unsigned kind)
{
    uint64_t h = 1469598103934665603ull ^ kind;
    for (size_t i = 0; i < size; i++)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_init();
    const char *name = fuzz_input_file(data, size);
    for (C16FileType kind : {C16_FILE_C16, C16_FILE_S16, C16_FILE_BLK}) {
        GdkPixbufModule module;
        memset(&module, 0, sizeof module);
        loader_fill_vtable(&module, kind);

        Feed feed;
        /* Every fourth load at the whole size, the rest made smaller. */
        uint64_t h = hash(data, size, kind);
        feed.divide = h % 4 == 0 ? 1 : 2 + (unsigned)(h >> 8) % 7;
        GError *error = NULL;
        bool ok = feed_in_pieces(module, data, size, hash(data, size, kind), &feed, &error);
        FUZZ_CHECK(ok == (error == NULL), "kind %u: outcome and error disagree", (unsigned)kind);

        /* Every module shows what the content is, where it is a sprite. */
        C16FileType shown = identify_sprite(data, size, size);
        if (shown == C16_FILE_INVALID)
            shown = kind;

        /* A file the core refuses is refused with the core's reason. */
        std::string reason;
        uint8_t *exact = (uint8_t *)malloc(size > 0 ? size : 1);
        memcpy(exact, data, size);
        c16_log_set_quiet(1);
        C16Sprite *sprite = sprite_open_memory(size > 0 ? exact : NULL, size, shown, NULL, &reason);
        c16_sprite_free(sprite);
        free(exact);
        /* A host that wanted the size alone heard it from the header; a
         * header over the limit is refused before the data is looked at. */
        if (sprite == NULL && !feed.declined)
            FUZZ_CHECK(!ok && (reason == error->message ||
                               strstr(error->message, "pixels allowed") != NULL),
                       "kind %u: '%s' where the core says '%s'", (unsigned)kind,
                       ok ? "success" : error->message, reason.c_str());

        FUZZ_CHECK(!feed.declined || (ok && feed.pixbuf == NULL),
                   "kind %u: declined, yet a picture or a failure", (unsigned)kind);
        if (!ok) {
            check_reason(error, "in pieces", (unsigned)kind);
            FUZZ_CHECK(feed.pixbuf == NULL || feed.prepared == 1, "kind %u", (unsigned)kind);
        } else if (!feed.declined) {
            FUZZ_CHECK(feed.prepared == 1, "kind %u: success without a picture", (unsigned)kind);
            FUZZ_CHECK(gdk_pixbuf_get_has_alpha(feed.pixbuf) == (shown != C16_FILE_BLK),
                       "kind %u: alpha", (unsigned)kind);
            for (size_t r = 0; r < feed.rows_updated.size(); r++)
                FUZZ_CHECK(feed.rows_updated[r], "kind %u: row %zu never updated",
                           (unsigned)kind, r);
        }

        /* The one-shot entry, which makes the whole picture, agrees. */
        if (!feed.declined && feed.divide == 1) {
            FILE *f = fopen(name, "rb");
            FUZZ_CHECK(f != NULL, "cannot reopen the input");
            GError *whole_error = NULL;
            GdkPixbuf *whole = module.load(f, &whole_error);
            fclose(f);
            FUZZ_CHECK((whole != NULL) == ok && (whole_error == NULL) == ok,
                       "kind %u: one-shot %s where pieces %s", (unsigned)kind,
                       whole != NULL ? "loads" : "fails", ok ? "load" : "fail");
            if (ok)
                FUZZ_CHECK(same_pixels(whole, feed.pixbuf), "kind %u: pixels differ",
                           (unsigned)kind);
            else
                FUZZ_CHECK(strcmp(whole_error->message, error->message) == 0,
                           "kind %u: '%s' whole, '%s' in pieces", (unsigned)kind,
                           whole_error->message, error->message);
            if (whole != NULL)
                g_object_unref(whole);
            if (whole_error != NULL)
                g_error_free(whole_error);
        }
        if (feed.pixbuf != NULL)
            g_object_unref(feed.pixbuf);
        if (error != NULL)
            g_error_free(error);
    }
    return 0;
}
