/* The module's functions when allocations fail: with operator new, or the
 * C heap the library draws from (the test is linked with --wrap for it,
 * support/alloc_count.cpp), failing at its first call, then at its second,
 * and so on through a whole load, every load fails with a GError for want
 * of memory (GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, never a damaged file),
 * or succeeds, and nothing escapes to the host (an exception leaving a
 * module function ends the program that loaded it).  The functions are
 * driven as gdk-pixbuf drives them, with and without a size asked for. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "loader.h"
#include "support/alloc_count.h"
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

std::vector<Load> loads()
{
    Bytes cut = c16_frames();
    cut.resize(cut.size() - 7);
    return {
        {"C16 of three frames", C16_FILE_C16, c16_frames()},
        {"C16 of one frame", C16_FILE_C16, c16_example(0xF800, 0x001F)},
        {"S16", C16_FILE_S16, s16_example()},
        {"BLK", C16_FILE_BLK, blk_example()},
        {"a cut C16", C16_FILE_C16, cut},
    };
}

void expect_memory_error(const GError *error, long call)
{
    ASSERT_NE(error, nullptr) << "call " << call;
    EXPECT_EQ(error->domain, GDK_PIXBUF_ERROR) << "call " << call;
    EXPECT_EQ(error->code, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY)
        << "call " << call << ": " << error->message;
    /* The loader's words ("Not enough memory for a picture of ..."), or the
     * reader's where it ran out itself. */
    EXPECT_NE(strcasestr(error->message, "not enough memory"), nullptr)
        << "call " << call << ": " << error->message;
}

TEST(PixbufAllocation, EveryFailedNewIsAnError)
{
    Asked whole{1}, half{2}, none{0};
    Asked *asks[] = {NULL, &whole, &half, &none};
    for (const Load &l : loads()) {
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
                expect_memory_error(error, calls);
                g_clear_error(&error);
            }
            /* The load news at least once, so the sweep failed something. */
            EXPECT_GT(calls, 0);
        }
    }
}

/* The same with the C heap failing: the library's own allocations among
 * them, whose failures it reports as C16_ERR_MEMORY or, from a read, the
 * cause C16_CAUSE_MEMORY.  A failed shrink of a block the loader keeps
 * anyway is no failure, so a load may end as it does with no allocation
 * refused (a cut file's own reason) where one was. */
TEST(PixbufAllocation, EveryFailedMallocThatStopsALoadIsAnError)
{
    Asked whole{1}, half{2};
    Asked *asks[] = {NULL, &whole, &half};
    for (const Load &l : loads()) {
        GdkPixbufModule m;
        memset(&m, 0, sizeof m);
        loader_fill_vtable(&m, l.kind);
        for (Asked *a : asks) {
            SCOPED_TRACE(std::string(l.name) + ", " +
                         (a == NULL ? "no size asked" : "1/" + std::to_string(a->divide)));
            GError *own = NULL;
            bool own_ok = load(m, l.file, a, &own);
            if (prepared_pixbuf != NULL)
                g_object_unref(prepared_pixbuf);
            prepared_pixbuf = NULL;
            std::string own_reason = own != NULL ? own->message : "";
            g_clear_error(&own);
            long calls = 0, failed_loads = 0;
            for (;; calls++) {
                GError *error = NULL;
                alloc_count_begin();
                alloc_fail_at(calls);
                bool ok = load(m, l.file, a, &error);
                bool refused = alloc_failed();
                alloc_count_end();
                if (prepared_pixbuf != NULL)
                    g_object_unref(prepared_pixbuf);
                prepared_pixbuf = NULL;
                if (!refused) {
                    g_clear_error(&error);
                    break;
                }
                if (!ok && (own_ok || own_reason != error->message)) {
                    failed_loads++;
                    expect_memory_error(error, calls);
                }
                g_clear_error(&error);
            }
            /* The reader's allocations come first: some of them stopped
             * the load. */
            EXPECT_GT(failed_loads, 0);
        }
    }
}

}  // namespace
