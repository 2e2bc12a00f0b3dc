/* The header read as its bytes come: each fault and each picture over the
 * limit found at the byte that shows it, the reader refusing those bytes
 * for the reason it gives the whole file, and the sizes of sound headers. */
#include <gtest/gtest.h>

#include <string>

#include "general.h"
#include "spritecore/outline.h"
#include "spritecore/reading.h"
#include "support/sprite_files.h"

namespace {

const uint64_t LIMIT = uint64_t(1) << 28;

/* Fed one byte more at a time: the state, and the bytes it took to get
 * there (0 when it never left OUTLINE_MORE). */
OutlineState outline_of(const Bytes &file, C16FileType kind, size_t *at)
{
    Outline o;
    outline_begin(&o, kind, LIMIT);
    *at = 0;
    for (size_t n = 1; n <= file.size(); n++)
        if (outline_read(&o, file.data(), n) != OUTLINE_MORE) {
            *at = n;
            return o.state;
        }
    return o.state;
}

struct Fault {
    const char *name;
    C16FileType kind;
    Bytes file;
    OutlineState state;
    size_t at;
    bool read_alike = true; /* the reader takes the file as this kind too */
};

Bytes s16_frames(uint16_t count, uint16_t width, uint16_t height, size_t data_words)
{
    LeBytes f;
    f.u32(1).u16(count);
    for (uint16_t i = 0; i < count; i++)
        f.u32(0).u16(width).u16(height);
    f.words(std::vector<uint16_t>(data_words, 0x1234));
    return f.bytes;
}

std::vector<Fault> faults()
{
    std::vector<Fault> v;
    Bytes c16 = c16_example(0xF800, 0x001F);
    Bytes b = c16;
    b[0] = 7;
    v.push_back({"flags word 7", C16_FILE_C16, b, OUTLINE_DAMAGED, 4});
    /* The reader opens it as the S16 it is. */
    v.push_back({"an S16 read as C16", C16_FILE_C16, s16_example(), OUTLINE_DAMAGED, 4, false});
    b = s16_example();
    b[4] = b[5] = 0;
    v.push_back({"no frames", C16_FILE_S16, b, OUTLINE_DAMAGED, 6});
    b = blk_example();
    b[4] = b[5] = 0;
    v.push_back({"no tiles across", C16_FILE_BLK, b, OUTLINE_DAMAGED, 6});
    b = blk_example();
    b[6] = b[7] = 0;
    v.push_back({"no tiles down", C16_FILE_BLK, b, OUTLINE_DAMAGED, 8});
    b = s16_example();
    b[10] = b[11] = 0;
    v.push_back({"a frame 0 pixels wide", C16_FILE_S16, b, OUTLINE_DAMAGED, 12});
    b = c16;
    b[12] = b[13] = 0;
    v.push_back({"a frame 0 lines high", C16_FILE_C16, b, OUTLINE_DAMAGED, 14});

    LeBytes grid;
    grid.u32(1).u16(128).u16(129).u16(128 * 129).u32(0).u16(128).u16(128);
    v.push_back({"a grid of 16384 x 16512", C16_FILE_BLK, grid.bytes, OUTLINE_TOO_LARGE, 8});
    v.push_back({"two frames whose cells exceed it", C16_FILE_S16, s16_frames(2, 16384, 8193, 64),
                 OUTLINE_TOO_LARGE, 14});
    /* A C16 header holds an offset for every line after the first. */
    LeBytes tall;
    tall.u32(3).u16(1).u32(0).u16(16385).u16(16385);
    for (int y = 1; y < 16385; y++)
        tall.u32(0);
    tall.u16(0);
    v.push_back({"a C16 frame of 16385 x 16385", C16_FILE_C16, tall.bytes, OUTLINE_TOO_LARGE,
                 6 + 4 + 4 * 16385});
    return v;
}

TEST(Outline, FaultsShowAtTheirByte)
{
    c16_log_set_quiet(1);
    for (const Fault &f : faults()) {
        SCOPED_TRACE(f.name);
        size_t at = 0;
        EXPECT_EQ(outline_of(f.file, f.kind, &at), f.state);
        EXPECT_EQ(at, f.at);
        if (f.state != OUTLINE_DAMAGED || !f.read_alike)
            continue;
        /* What the reader says of the bytes so far is what it says of the
         * whole file. */
        std::string early, late;
        C16Sprite *a = sprite_open_memory(f.file.data(), at, f.kind, NULL, &early);
        C16Sprite *b = sprite_open_memory(f.file.data(), f.file.size(), f.kind, NULL, &late);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(b, nullptr);
        EXPECT_EQ(early, late);
        c16_sprite_free(a);
        c16_sprite_free(b);
    }
    c16_log_set_quiet(0);
}

TEST(Outline, SoundHeadersGiveTheSizes)
{
    struct Sound {
        const char *name;
        C16FileType kind;
        Bytes file;
        size_t header;          /* bytes of preamble and image headers */
        uint32_t width, height; /* the largest image */
        bool exact;             /* the data's size is known from the header */
    };
    const Sound cases[] = {
        {"C16, one 3 x 2 frame", C16_FILE_C16, c16_example(0xF800, 0x001F), 18, 3, 2, false},
        {"S16, one 2 x 1 frame", C16_FILE_S16, s16_example(), 14, 2, 1, true},
        {"S16, two frames", C16_FILE_S16, s16_frames(2, 3, 4, 24), 22, 3, 4, true},
        {"BLK, 2 x 1 tiles", C16_FILE_BLK, blk_example(), 26, 128, 128, true},
    };
    for (const Sound &c : cases) {
        SCOPED_TRACE(c.name);
        Outline o;
        outline_begin(&o, c.kind, LIMIT);
        for (size_t n = 0; n < c.header; n++)
            ASSERT_EQ(outline_read(&o, c.file.data(), n), OUTLINE_MORE) << n << " bytes";
        ASSERT_EQ(outline_read(&o, c.file.data(), c.header), OUTLINE_COMPLETE);
        EXPECT_EQ(o.parsed, c.header);
        EXPECT_EQ(o.max_width, c.width);
        EXPECT_EQ(o.max_height, c.height);
        if (c.exact)
            EXPECT_EQ(outline_file_bytes(o), c.file.size());
        else
            EXPECT_GE(outline_file_bytes(o), c.file.size());
    }
    /* Tiles across and down come with a BLK's preamble. */
    Outline o;
    outline_begin(&o, C16_FILE_BLK, LIMIT);
    Bytes blk = blk_example();
    outline_read(&o, blk.data(), blk.size());
    EXPECT_EQ(o.blk_width, 2u);
    EXPECT_EQ(o.blk_height, 1u);
    EXPECT_EQ(o.count, 2u);
}

}  // namespace
