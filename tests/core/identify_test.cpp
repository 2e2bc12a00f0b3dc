/* Knowing a file by its content: every file the library writes is known as
 * its kind, a damaged table or another format is not, and a file named for
 * the other kind of frames opens as what it is. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spritecore/identify.h"
#include "spritecore/reading.h"
#include "support/sprite_files.h"

namespace {

// Works on a copy, so one example serves many cases. The bytes overwrite and never extend the
// file: at plus their number must stay within its size.
Bytes with(Bytes b, size_t at, std::initializer_list<uint8_t> bytes)
{
    for (uint8_t v : bytes)
        b[at++] = v;
    return b;
}

Bytes cut(Bytes b, size_t n)
{
    b.resize(n);
    return b;
}

// Gives the whole file as the head, so the bytes in hand and the file's size are the same number.
C16FileType kind_of(const Bytes &b)
{
    return identify_sprite(b.data(), b.size(), b.size());
}

/* Frames of the given sizes (a diagonal of colour in each), written by the
 * library as a file of kind. */
Bytes written(C16FileType kind, const std::vector<std::pair<uint16_t, uint16_t>> &sizes,
              uint16_t across = 0, uint16_t down = 0)
{
    // The array and its images are handed to the sprite below and not freed here; calloc matches a
    // C library that releases them with free.
    C16Image **images = (C16Image **)calloc(sizes.size(), sizeof *images);
    for (size_t i = 0; i < sizes.size(); i++) {
        uint16_t w = sizes[i].first, h = sizes[i].second;
        std::vector<uint16_t> words((size_t)w * h, 0);
        for (uint16_t y = 0; y < h; y++)
            words[(size_t)y * w + y % w] = 0xF81F;
        images[i] = image_from_words(w, h, words);
    }
    uint32_t flags = kind == C16_FILE_C16 ? C16_FLAGS_C16 : C16_FLAGS_S16;
    C16Sprite *s = c16_sprite_new_with_data(flags, (uint16_t)sizes.size(), kind, across, down,
                                            NULL, images);
    // Comes before the write because the file's table holds the offsets of the pixel data, which
    // depend on all the frames' sizes.
    c16_sprite_compute_headers(s);
    ScratchDir dir;
    std::string path = dir.file("x");
    EXPECT_EQ(c16_sprite_write_to_file(s, path.c_str()), 1);
    c16_sprite_free(s);
    return read_bytes(path);
}

TEST(Identify, WhatTheLibraryWritesIsKnownAsItsKind)
{
    const std::vector<std::pair<uint16_t, uint16_t>> frames = {{3, 2}, {1, 1}, {40, 17}, {7, 300}};
    EXPECT_EQ(kind_of(written(C16_FILE_C16, frames)), C16_FILE_C16);
    EXPECT_EQ(kind_of(written(C16_FILE_S16, frames)), C16_FILE_S16);
    // The number of tiles has to match the grid, here 3 x 2 = 6, and each tile has to be 128 x
    // 128.
    EXPECT_EQ(kind_of(written(C16_FILE_BLK, std::vector<std::pair<uint16_t, uint16_t>>(6, {128, 128}),
                              3, 2)),
              C16_FILE_BLK);
    EXPECT_EQ(kind_of(c16_example(1, 2)), C16_FILE_C16);
    EXPECT_EQ(kind_of(s16_example()), C16_FILE_S16);
    EXPECT_EQ(kind_of(blk_example()), C16_FILE_BLK);
    /* 5-5-5 pixel words: flags 2 and 0. */
    EXPECT_EQ(kind_of(with(c16_example(1, 2), 0, {2})), C16_FILE_C16);
    EXPECT_EQ(kind_of(with(s16_example(), 0, {0})), C16_FILE_S16);
    EXPECT_EQ(kind_of(with(blk_example(), 0, {0})), C16_FILE_BLK);
}

TEST(Identify, ATableLargerThanTheHeadIsJudgedByWhatItHolds)
{
    /* 3000 frames of 1 x 30: a C16 table of 366 KB. */
    Bytes big = written(C16_FILE_C16, std::vector<std::pair<uint16_t, uint16_t>>(3000, {1, 30}));
    // Makes sure the head really stops short of the file's end; otherwise the next call would
    // judge a complete file, or read past the buffer.
    ASSERT_GT(big.size(), (size_t)IDENTIFY_HEAD_BYTES);
    // The second argument is how many bytes are at hand, the third the size of the whole file.
    // With both, offsets beyond the head can still be held against the file's real end.
    EXPECT_EQ(identify_sprite(big.data(), IDENTIFY_HEAD_BYTES, big.size()), C16_FILE_C16);
    Bytes rows = written(C16_FILE_S16, std::vector<std::pair<uint16_t, uint16_t>>(9000, {2, 2}));
    EXPECT_EQ(identify_sprite(rows.data(), IDENTIFY_HEAD_BYTES, rows.size()), C16_FILE_S16);
}

struct NotASprite {
    const char *name;
    Bytes file;
    const char *other; /* what identify_other calls it, or NULL */
};

TEST(Identify, DamagedTablesAndOtherFormatsAreNoSprite)
{
    const Bytes c16 = c16_example(1, 2), s16 = s16_example(), blk = blk_example();
    // Each damaged case changes one field of a good file. In C16 and S16 the frame count is at
    // byte 4, the first offset at 6, the width at 10 and the height at 12; a C16's line offsets
    // start at 14. In a BLK the grid is at 4 and 6, the first tile's offset at 10 and its width at
    // 14, and the second tile starts at 18.
    const NotASprite cases[] = {
        {"C16 with no frames", with(c16, 4, {0, 0}), NULL},
        {"C16 frame of width 0", with(c16, 10, {0, 0}), NULL},
        {"C16 first offset 4 late", with(c16, 6, {(uint8_t)(c16[6] + 4)}), NULL},
        {"C16 line offset before its line", with(c16, 14, {0, 0, 0, 0}), NULL},
        {"C16 cut in its data", cut(c16, 20), NULL},
        {"S16 first offset 8 late", with(s16, 6, {(uint8_t)(s16[6] + 8)}), NULL},
        {"S16 frame of height 0", with(s16, 12, {0, 0}), NULL},
        {"S16 cut in its data", cut(s16, s16.size() - 1), NULL},
        {"BLK tile of 64 x 128", with(blk, 14, {64}), NULL},
        {"BLK second tile's offset off", with(blk, 18, {0}), NULL},
        {"BLK grid of 0 across", with(blk, 4, {0, 0}), NULL},
        {"BLK with more tiles in its grid than stored", with(blk, 4, {3}), NULL},
        {"BLK cut in its last tile", cut(blk, blk.size() - 2), NULL},
        {"flags 4", with(c16, 0, {4}), NULL},
        {"six bytes", cut(c16, 6), NULL},
        {"PNG", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13}, "a PNG picture"},
        {"JPEG", {0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F'}, "a JPEG picture"},
        {"WebP", {'R', 'I', 'F', 'F', 9, 0, 0, 0, 'W', 'E', 'B', 'P'}, "a WebP picture"},
        {"ICO, whose first word is small too", {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0},
         "an icon (ICO)"},
    };
    for (const NotASprite &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kind_of(c.file), C16_FILE_INVALID);
        // A damaged sprite gets NULL here, not a guess at another format, so a caller can tell
        // damage from a file of some other known kind.
        const char *other = identify_other(c.file.data(), c.file.size());
        EXPECT_STREQ(other, c.other);
    }
    /* A size smaller than the bytes given is no file at all. */
    EXPECT_EQ(identify_sprite(c16.data(), c16.size(), 10), C16_FILE_INVALID);
}

TEST(Identify, AFileNamedForTheOtherFramesKindOpensAsWhatItIs)
{
    struct Case {
        C16FileType asked, content;
        Bytes file;
    };
    const Case cases[] = {
        {C16_FILE_S16, C16_FILE_C16, c16_example(1, 2)},
        {C16_FILE_C16, C16_FILE_S16, s16_example()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        ScratchDir dir;
        std::string path = dir.file("named.wrong");
        write_bytes(path, c.file);
        std::string reason;
        // The kind asked for is only a starting point between C16 and S16: the sprite's type must
        // come from the content, or the frames would be decoded by the wrong rules.
        C16Sprite *s = sprite_open(path.c_str(), c.asked, "named.wrong", &reason);
        ASSERT_NE(s, nullptr) << reason;
        EXPECT_EQ(s->type, c.content);
        c16_sprite_free(s);
        // The same must hold for bytes in memory, where no name is given.
        s = sprite_open_memory(c.file.data(), c.file.size(), c.asked, NULL, &reason);
        ASSERT_NE(s, nullptr) << reason;
        EXPECT_EQ(s->type, c.content);
        c16_sprite_free(s);
    }
    /* Frames are never taken for a background or the other way round: the
     * reason says what the file is. */
    EXPECT_EQ(frames_kind_for(C16_FILE_BLK, C16_FILE_S16), (C16FileType)C16_FILE_BLK);
    // Only C16 and S16 stand in for each other. With any other content, even content not
    // recognised at all, the kind asked for is kept, and opening the file as that kind is what
    // yields the reason.
    EXPECT_EQ(frames_kind_for(C16_FILE_C16, C16_FILE_BLK), (C16FileType)C16_FILE_C16);
    EXPECT_EQ(frames_kind_for(C16_FILE_C16, C16_FILE_INVALID), (C16FileType)C16_FILE_C16);
}

}  // namespace
