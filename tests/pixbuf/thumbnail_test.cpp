/* Loads at a size, as thumbnailers ask for them: a sprite of many frames
 * shows its first frames whole and large enough to see (the full sheet
 * stays for viewers); a thumbnail of a huge frame is made in little
 * memory; and a picture the memory cannot hold is a GError that the
 * program loading the module outlives. */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "cases.h"
#include "support/sprite_files.h"

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ASAN 1
#endif
#endif

namespace {

/* A C16 file of count frames of w x h, frame i all of the colour word(i). */
Bytes c16_solid(unsigned count, uint16_t w, uint16_t h, uint16_t (*word)(unsigned))
{
    const uint32_t line = 2 + 2 * w + 2; /* tag, words, end of line */
    LeBytes f;
    f.u32(3).u16((uint16_t)count);
    uint32_t pos = 6 + count * (4 + 4 * h);
    for (unsigned i = 0; i < count; i++) {
        f.u32(pos).u16(w).u16(h);
        for (uint32_t y = 1; y < h; y++)
            f.u32(pos + y * line);
        pos += h * line + 2;
    }
    for (unsigned i = 0; i < count; i++) {
        for (uint32_t y = 0; y < h; y++)
            f.u16((uint16_t)(w << 1 | 1)).words(std::vector<uint16_t>(w, word(i))).u16(0);
        f.u16(0);
    }
    return f.bytes;
}

/* Frame i's colour: red and green tell frames apart, blue is full. */
uint16_t frame_word(unsigned i)
{
    return (uint16_t)((i & 31) << 11 | ((i >> 5) & 63) << 5 | 31);
}

/* Where each frame's own colour shows, opaque and unmixed. */
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, pixels = 0;
};

std::map<unsigned, Box> frames_seen(GdkPixbuf *p, unsigned count)
{
    std::map<uint32_t, unsigned> by_colour;
    for (unsigned i = 0; i < count; i++) {
        uint16_t w = frame_word(i);
        by_colour[(uint32_t)((w >> 8) & 0xF8) << 16 | (uint32_t)((w >> 3) & 0xFC) << 8 |
                  (uint32_t)((w & 0x1F) << 3)] = i;
    }
    std::map<unsigned, Box> seen;
    const guint8 *pixels = gdk_pixbuf_read_pixels(p);
    for (int y = 0; y < gdk_pixbuf_get_height(p); y++)
        for (int x = 0; x < gdk_pixbuf_get_width(p); x++) {
            const guint8 *px = pixels + (size_t)y * gdk_pixbuf_get_rowstride(p) + (size_t)x * 4;
            auto it = by_colour.find((uint32_t)px[0] << 16 | (uint32_t)px[1] << 8 | px[2]);
            if (px[3] != 255 || it == by_colour.end())
                continue;
            Box &b = seen[it->second];
            b.left = std::min(b.left, x);
            b.top = std::min(b.top, y);
            b.right = std::max(b.right, x);
            b.bottom = std::max(b.bottom, y);
            b.pixels++;
        }
    /* A pixel where neighbours mix may hit a frame's colour by chance. */
    for (auto it = seen.begin(); it != seen.end();)
        it = it->second.pixels < 100 ? seen.erase(it) : std::next(it);
    return seen;
}

TEST(PixbufThumbnail, ManyFramesShowTheFirstOnesWhole)
{
    /* 400 frames of 40 x 60: in the whole sheet at 128 pixels each would
     * be about 5 x 7. */
    const unsigned count = 400;
    ScratchDir dir;
    std::string path = dir.file("crowd.c16");
    write_bytes(path, c16_solid(count, 40, 60, frame_word));

    GError *error = NULL;
    GdkPixbuf *thumb = gdk_pixbuf_new_from_file_at_size(path.c_str(), 128, 128, &error);
    ASSERT_NE(thumb, nullptr) << error->message;
    EXPECT_EQ(std::max(gdk_pixbuf_get_width(thumb), gdk_pixbuf_get_height(thumb)), 128);
    std::map<unsigned, Box> seen = frames_seen(thumb, count);
    EXPECT_GE(seen.size(), 4u);
    unsigned next = 0;
    for (const auto &f : seen) {
        SCOPED_TRACE("frame " + std::to_string(f.first));
        EXPECT_EQ(f.first, next++) << "the first frames, in order";
        EXPECT_GE(f.second.bottom - f.second.top + 1, 28);
        EXPECT_GE(f.second.right - f.second.left + 1, 18);
    }
    g_object_unref(thumb);

    /* A viewer still gets every frame. */
    GdkPixbuf *sheet = gdk_pixbuf_new_from_file(path.c_str(), &error);
    ASSERT_NE(sheet, nullptr) << error->message;
    seen = frames_seen(sheet, count);
    EXPECT_EQ(seen.size(), count);
    g_object_unref(sheet);
}

/* Runs body in a child whose address space may grow room bytes past what
 * it holds at the start; the child's exit status (100 + a signal's
 * number when one ended it). */
int in_child_with_room(size_t room, const std::function<int()> &body)
{
    fflush(NULL);
    pid_t pid = fork();
    if (pid == 0) {
        long pages = 0;
        FILE *statm = fopen("/proc/self/statm", "r");
        if (statm == NULL || fscanf(statm, "%ld", &pages) != 1)
            _exit(90);
        fclose(statm);
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + room;
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(91);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

/* 16383 x 16383 (1 GiB as RGBA), transparent but for a red corner of
 * 128 x 128: a file of 160 KB. */
Bytes huge_c16()
{
    const uint16_t side = 16383, red = 128;
    LeBytes f;
    f.u32(3).u16(1);
    uint32_t pos = 6 + 4 + 4 * side;
    f.u32(pos).u16(side).u16(side);
    for (uint32_t y = 0; y < side; y++) {
        pos += y < red ? 2 + 2 * red + 2 + 2 : 4;
        if (y + 1 < side)
            f.u32(pos);
    }
    for (uint32_t y = 0; y < side; y++) {
        if (y < red)
            f.u16(red << 1 | 1).words(std::vector<uint16_t>(red, 0xF800)).u16((side - red) << 1);
        else
            f.u16(side << 1);
        f.u16(0);
    }
    f.u16(0);
    return f.bytes;
}

/* What a thumbnail may take: 50 MB, where the picture itself takes 1 GiB. */
const size_t ROOM = (size_t)50 << 20;

/* Both tests load the huge frame in a child with ROOM to spare. */
class PixbufMemory : public testing::Test {
protected:
    void SetUp() override
    {
#ifdef UNDER_ASAN
        GTEST_SKIP() << "the address sanitizer's shadow memory defeats an address space limit";
#endif
        write_bytes(path, huge_c16());
    }
    ScratchDir dir;
    const std::string path = dir.file("huge.c16");
};

TEST_F(PixbufMemory, AThumbnailOfAHugeFrameStaysSmall)
{
    int status = in_child_with_room(ROOM, [&] {
        GdkPixbuf *p = gdk_pixbuf_new_from_file_at_size(path.c_str(), 128, 128, NULL);
        if (p == NULL)
            return 1;
        if (gdk_pixbuf_get_width(p) != 128 || gdk_pixbuf_get_height(p) != 128)
            return 2;
        const guint8 *px = gdk_pixbuf_read_pixels(p);
        const guint8 corner[4] = {248, 0, 0, 255}, clear[4] = {0, 0, 0, 0};
        if (memcmp(px, corner, 4) != 0 || memcmp(px + 4, clear, 4) != 0)
            return 3;
        g_object_unref(p);
        return 0;
    });
    EXPECT_EQ(status, 0) << "1: no thumbnail, 2: wrong size, 3: wrong pixels";
}

TEST_F(PixbufMemory, APictureWithoutMemoryIsAnErrorTheProgramOutlives)
{
    const std::string small = valid_cases().at(0).path;
    int status = in_child_with_room(ROOM, [&] {
        GError *error = NULL;
        GdkPixbuf *p = gdk_pixbuf_new_from_file(path.c_str(), &error);
        if (p != NULL || error == NULL)
            return 1;
        bool told = error->domain == GDK_PIXBUF_ERROR &&
                    error->code == GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY &&
                    strstr(error->message,
                           "Not enough memory for a picture of 16383 x 16383 pixels") != NULL;
        g_error_free(error);
        if (!told)
            return 2;
        /* The same in pieces. */
        Loaded pieces;
        load_pieces("c16", false, read_bytes(path), 65536, &pieces);
        if (pieces.pixbuf != NULL ||
            pieces.error != "Not enough memory for a picture of 16383 x 16383 pixels")
            return 3;
        /* And the next file loads. */
        GdkPixbuf *next = gdk_pixbuf_new_from_file(small.c_str(), NULL);
        if (next == NULL)
            return 4;
        g_object_unref(next);
        return 0;
    });
    EXPECT_EQ(status, 0) << "1: no error, 2: another error, 3: another error in pieces, "
                            "4: the next load failed";
}

}  // namespace
