/* What a small file can make the reader hold.  Every size, count and run
 * length in a file is a claim the rest of the file has to back; the reader
 * may hold a fixed allowance (one line's scratch table and row, the array of
 * image headers) plus a constant per byte of file, never what an unbacked
 * claim asks for.  Bytes are counted at the allocator (support/alloc_count). */
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "general.h"
#include "sprite.h"
#include "support/alloc_count.h"
#include "support/log_lines.h"
#include "support/sprite_files.h"

/* 4 MiB covers a 65535-entry scratch table (512 KiB), a 65535-word row
 * (128 KiB), header and image arrays for 65535 images and per-line arrays of
 * a 65535-line image; 64 bytes per file byte covers a run record, its words
 * and its pointers for every 2 bytes of run data. */
static size_t allowed_for(size_t file_size)
{
    return ((size_t)4 << 20) + 64 * file_size;
}

struct Crafted {
    const char *name;
    Bytes file;
    C16FileType type;
    double claimed; /* bytes the claims add up to, for the report */
};

/* An S16 file claiming count images and holding present headers of w x h,
 * then two pixel words. */
static Bytes s16_headers(uint16_t count, unsigned present, uint16_t w, uint16_t h)
{
    LeBytes f;
    f.u32(1).u16(count);
    for (unsigned i = 0; i < present; i++)
        f.u32(6 + 8 * 0xFFFF).u16(w).u16(h);
    f.words({0x1234, 0x5678});
    return f.bytes;
}

static std::vector<Crafted> crafted()
{
    const double big = 65535.0;
    std::vector<Crafted> c;
    /* count 65535, one header of 65535 x 65535, nothing else: 20 bytes. */
    c.push_back({"S16 count and one huge image", s16_headers(0xFFFF, 1, 0xFFFF, 0xFFFF),
                 C16_FILE_S16, big * big * 2});
    /* 40 such headers in 330 bytes, count 65535 (short in the headers) and
     * count 40 (short in the first row). */
    c.push_back({"S16 forty huge images of 65535", s16_headers(0xFFFF, 40, 0xFFFF, 0xFFFF),
                 C16_FILE_S16, 40 * big * big * 2});
    c.push_back({"S16 forty huge images", s16_headers(40, 40, 0xFFFF, 0xFFFF), C16_FILE_S16,
                 40 * big * big * 2});
    /* Every header present (512 KiB), every image 65535 x 65535: the line
     * offsets alone of a reader that sized them from the headers would be
     * 16 GiB. */
    c.push_back({"S16 65535 huge images", s16_headers(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF),
                 C16_FILE_S16, big * big * big * 2});
    /* 40 images of one line of 65535 pixels: wide lines. */
    c.push_back({"S16 wide lines", s16_headers(40, 40, 0xFFFF, 1), C16_FILE_S16, 40 * big * 2});
    {
        /* C16: a header of height 65535 with 20 of its line offsets. */
        LeBytes f;
        f.u32(3).u16(0xFFFF).u32(0).u16(0xFFFF).u16(0xFFFF);
        for (unsigned i = 0; i < 20; i++)
            f.u32(100 + i);
        c.push_back({"C16 line offsets", f.bytes, C16_FILE_C16, big * big * 4});
    }
    {
        /* C16: 30 images of 65535 x 1, then lines of the longest transparent
         * runs, one colour run of 32767 pixels with 3 of its words. */
        LeBytes f;
        f.u32(3).u16(30);
        for (unsigned i = 0; i < 30; i++)
            f.u32(0).u16(0xFFFF).u16(1);
        /* each line: 32767 + 32767 + 1 transparent pixels, then its control
         * word and the image's */
        for (unsigned i = 0; i < 5; i++)
            f.words({0xFFFE, 0xFFFE, 0x0002, 0, 0});
        f.words({0xFFFF, 1, 2, 3});
        c.push_back({"C16 wide lines and a long colour run", f.bytes, C16_FILE_C16,
                     30 * big * 8 + 32767.0 * 2});
    }
    {
        /* BLK: a grid of 65535 x 65535 tiles, count 30, 30 tile headers. */
        LeBytes f;
        f.u32(1).u16(0xFFFF).u16(0xFFFF).u16(30);
        for (unsigned i = 0; i < 30; i++)
            f.u32(0).u16(128).u16(128);
        f.words({1, 2, 3});
        c.push_back({"BLK grid and tiles", f.bytes, C16_FILE_BLK, 30 * 128 * 128 * 2});
    }
    return c;
}

TEST(SpriteReadMemory, SmallFilesHoldLittle)
{
    for (const Crafted &c : crafted()) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string path = dir.file("claims.spr");
        write_bytes(path, c.file);

        std::string log = stderr_of([&] {
            alloc_count_begin();
            C16Sprite *sprite = c16_sprite_new_from_file(path.c_str(), c.type);
            AllocCount n = alloc_count_end();
            EXPECT_EQ(sprite, nullptr);
            EXPECT_EQ(c16_ERR, C16_ERR_GENERAL);
            c16_sprite_free(sprite);

            EXPECT_GT(n.blocks, 0u) << "the allocation counters are not linked in";
            EXPECT_LE(n.peak, allowed_for(c.file.size()));
            printf("[ memory   ] %s: %zu-byte file, peak %zu bytes held (claims: %.3g bytes)\n",
                   c.name, c.file.size(), n.peak, c.claimed);
        });
        EXPECT_NE(log.find("Could read from file without errors!"), std::string::npos) << log;
    }
}

/* Joining is refused before the picture is allocated when the tiles the
 * grid claims are not there: one tile must not buy the rows of 65535 x 65535. */
TEST(SpriteReadMemory, JoiningAnUnbackedGridHoldsLittle)
{
    LeBytes f;
    f.u32(1).u16(0xFFFF).u16(0xFFFF).u16(1);
    f.u32(14).u16(128).u16(128);
    std::vector<uint16_t> tile(128 * 128, 0x07E0);
    f.words(tile);
    ScratchDir dir;
    std::string path = dir.file("grid.blk");
    write_bytes(path, f.bytes);

    std::string log = stderr_of([&] {
        C16Sprite *sprite = c16_sprite_new_from_file(path.c_str(), C16_FILE_BLK);
        ASSERT_NE(sprite, nullptr);
        alloc_count_begin();
        uint8_t **rows = c16_sprite_get_blk_image(sprite);
        AllocCount n = alloc_count_end();
        EXPECT_EQ(rows, nullptr);
        EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
        EXPECT_LE(n.peak, allowed_for(f.bytes.size()));
        printf("[ memory   ] BLK join of a 65535 x 65535 grid with 1 tile: peak %zu bytes "
               "(picture claimed: %.3g bytes)\n",
               n.peak, 65535.0 * 128 * 65535 * 384);
        c16_sprite_free(sprite);
    });
    EXPECT_NE(log.find("'self != NULL'"), std::string::npos) << log;
}
