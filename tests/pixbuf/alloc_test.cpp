/* The module's functions when C++ allocations fail: with operator new
 * failing at its first call, then at its second, and so on through a whole
 * load, every load fails with a GError for want of memory, or succeeds,
 * and nothing escapes to the host (an exception leaving a module function
 * ends the program that loaded it).  The functions are driven as
 * gdk-pixbuf drives them, with and without a size asked for. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "loader.h"
#include "support/sprite_files.h"

namespace {

/* Calls of operator new left before one fails; below 0, none fails. */
long new_calls_left = -1;
bool new_failed = false;

bool next_new_fails()
{
    if (new_calls_left < 0)
        return false;
    if (new_calls_left-- > 0)
        return false;
    new_failed = true;
    return true;
}

}  // namespace

void *operator new(size_t size)
{
    if (next_new_fails())
        throw std::bad_alloc();
    void *p = malloc(size > 0 ? size : 1);
    if (p == NULL)
        throw std::bad_alloc();
    return p;
}

void *operator new[](size_t size)
{
    return operator new(size);
}

void *operator new(size_t size, const std::nothrow_t &) noexcept
{
    return next_new_fails() ? NULL : malloc(size > 0 ? size : 1);
}

void *operator new[](size_t size, const std::nothrow_t &tag) noexcept
{
    return operator new(size, tag);
}

void operator delete(void *p) noexcept
{
    free(p);
}

void operator delete[](void *p) noexcept
{
    free(p);
}

void operator delete(void *p, size_t) noexcept
{
    free(p);
}

void operator delete[](void *p, size_t) noexcept
{
    free(p);
}

namespace {

struct Asked {
    int divide; /* the host asks for the size divided by this; 0: for none */
};

void ask(gint *width, gint *height, gpointer data)
{
    const Asked *a = (const Asked *)data;
    if (a->divide == 0) {
        *width = *height = 0;
        return;
    }
    *width = *width / a->divide > 0 ? *width / a->divide : 1;
    *height = *height / a->divide > 0 ? *height / a->divide : 1;
}

GdkPixbuf *prepared_pixbuf;

void prepared(GdkPixbuf *pixbuf, GdkPixbufAnimation *, gpointer)
{
    prepared_pixbuf = (GdkPixbuf *)g_object_ref(pixbuf);
}

void updated(GdkPixbuf *, int, int, int, int, gpointer) {}

/* One load in pieces of 100 bytes; true when it made a picture or was
 * declined, false with *error set when it failed. */
bool load(const GdkPixbufModule &m, const Bytes &file, Asked *asked, GError **error)
{
    gpointer context = m.begin_load(asked != NULL ? ask : NULL, prepared, updated, asked, error);
    if (context == NULL)
        return false;
    for (size_t at = 0; at < file.size(); at += 100) {
        size_t n = file.size() - at < 100 ? file.size() - at : 100;
        if (!m.load_increment(context, file.data() + at, (guint)n, error)) {
            GError *again = NULL;
            m.stop_load(context, &again);
            g_clear_error(&again);
            return false;
        }
    }
    return m.stop_load(context, error);
}

/* Three frames of 20 x 10 with colour and clear runs. */
Bytes c16_frames()
{
    LeBytes f;
    f.u32(3).u16(3);
    const uint32_t line = 2 + 2 * 12 + 2 + 2;
    uint32_t pos = 6 + 3 * (4 + 4 * 10);
    for (int i = 0; i < 3; i++) {
        f.u32(pos).u16(20).u16(10);
        for (uint32_t y = 1; y < 10; y++)
            f.u32(pos + y * line);
        pos += 10 * line + 2;
    }
    for (int i = 0; i < 3; i++) {
        for (int y = 0; y < 10; y++)
            f.u16(12 << 1 | 1).words(std::vector<uint16_t>(12, (uint16_t)(0x1111 * (i + 1))))
                .u16(8 << 1)
                .u16(0);
        f.u16(0);
    }
    return f.bytes;
}

struct Load {
    const char *name;
    C16FileType kind;
    Bytes file;
};

TEST(PixbufAllocation, EveryFailedNewIsAnError)
{
    Bytes cut = c16_frames();
    cut.resize(cut.size() - 7);
    const Load loads[] = {
        {"C16 of three frames", C16_FILE_C16, c16_frames()},
        {"C16 of one frame", C16_FILE_C16, c16_example(0xF800, 0x001F)},
        {"S16", C16_FILE_S16, s16_example()},
        {"BLK", C16_FILE_BLK, blk_example()},
        {"a cut C16", C16_FILE_C16, cut},
    };
    Asked whole{1}, half{2}, none{0};
    Asked *asks[] = {NULL, &whole, &half, &none};
    for (const Load &l : loads) {
        GdkPixbufModule m;
        memset(&m, 0, sizeof m);
        loader_fill_vtable(&m, l.kind);
        for (Asked *a : asks) {
            SCOPED_TRACE(std::string(l.name) + ", " +
                         (a == NULL ? "no size asked" : "1/" + std::to_string(a->divide)));
            long calls = 0;
            for (;; calls++) {
                GError *error = NULL;
                new_failed = false;
                new_calls_left = calls;
                bool ok = load(m, l.file, a, &error);
                new_calls_left = -1;
                if (prepared_pixbuf != NULL)
                    g_object_unref(prepared_pixbuf);
                prepared_pixbuf = NULL;
                if (!new_failed) {
                    g_clear_error(&error);
                    break;
                }
                ASSERT_FALSE(ok) << "new failed at call " << calls << ", yet the load went on";
                ASSERT_NE(error, nullptr) << "call " << calls;
                /* The loader's words ("Not enough memory for a picture of ..."),
                 * or the reader's where it ran out itself. */
                EXPECT_NE(strcasestr(error->message, "not enough memory"), nullptr)
                    << "call " << calls << ": " << error->message;
                g_error_free(error);
            }
            /* The load news at least once, so the sweep failed something. */
            EXPECT_GT(calls, 0);
        }
    }
}

}  // namespace
