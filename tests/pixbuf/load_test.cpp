/* Every fixture through the GdkPixbuf API: whole files as gdk-pixbuf opens
 * them by their names, and the same bytes fed to a loader in pieces down to
 * one byte, each piece an exact-size heap block (so that a read past the
 * data shows under the sanitizers); every pixel compared.  Damaged files
 * fail with the plug-ins' reasons; pictures over the limit are refused
 * before the host hears of a size. */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cases.h"
#include "support/sprite_files.h"

namespace {

TEST(PixbufValid, WholeFilesOpenByTheirNames)
{
    for (const ValidCase &c : valid_cases()) {
        SCOPED_TRACE(c.tag);
        Loaded l;
        load_file(c.path, &l);
        EXPECT_EQ(l.error, "");
        EXPECT_EQ(compare(l.pixbuf, c.picture), "");
    }
}

struct Feed {
    const char *name;
    size_t piece;
    bool by_mime;
};

const Feed FEEDS[] = {
    {"one byte at a time, by MIME type", 1, true},
    {"seven bytes at a time, by name", 7, false},
    {"past gdk-pixbuf's first 4096 bytes", 4097, true},
    {"in one write", SIZE_MAX, false},
};

TEST(PixbufValid, PiecesGiveTheSamePixels)
{
    for (const ValidCase &c : valid_cases()) {
        Bytes bytes = read_bytes(c.path);
        for (const Feed &f : FEEDS) {
            SCOPED_TRACE(c.tag + ", " + f.name);
            Loaded l;
            load_pieces(c.type, f.by_mime, bytes, f.piece, &l);
            EXPECT_EQ(l.error, "");
            EXPECT_TRUE(l.size_prepared);
            EXPECT_EQ(compare(l.pixbuf, c.picture), "");
        }
    }
}

/* Damage the header shows: the host never hears a size.  Damage further
 * on comes to light after the header told it, as in other formats. */
bool damaged_in_header(const std::string &tag)
{
    static const char *const tags[] = {"c16_preamble", "c16_no_frames",  "png_as_c16",
                                       "s16_empty",    "blk_zero_height"};
    for (const char *t : tags)
        if (tag == t)
            return true;
    return false;
}

TEST(PixbufDamaged, RefusedWithThePluginsReasons)
{
    for (const DamagedCase &c : damaged_cases()) {
        Bytes bytes = read_bytes(c.path);
        for (const Feed &f : FEEDS) {
            SCOPED_TRACE(c.tag + ", " + f.name);
            Loaded l;
            load_pieces(c.type, f.by_mime, bytes, f.piece, &l);
            EXPECT_EQ(l.error, c.message);
            EXPECT_EQ(l.pixbuf, nullptr);
            EXPECT_EQ(l.size_prepared, !damaged_in_header(c.tag));
        }
    }
}

TEST(PixbufDamaged, WholeFilesGiveTheSameReasons)
{
    int tried = 0;
    for (const DamagedCase &c : damaged_cases()) {
        /* By its name gdk-pixbuf picks the module of the file's extension;
         * an empty file it refuses itself, before any module. */
        if (c.path.size() < 4 || c.path.compare(c.path.size() - 4, 4, "." + c.type) != 0 ||
            c.message == "The file is empty")
            continue;
        /* Another format's loader knows its own files by their content. */
        if (c.message.rfind("The file is a PNG picture", 0) == 0)
            continue;
        SCOPED_TRACE(c.tag);
        tried++;
        Loaded l;
        load_file(c.path, &l);
        EXPECT_EQ(l.pixbuf, nullptr);
        /* gdk-pixbuf puts the file's name in front. */
        const std::string tail = ": " + c.message;
        EXPECT_TRUE(l.error.size() > tail.size() &&
                    l.error.compare(l.error.size() - tail.size(), tail.size(), tail) == 0)
            << l.error;
    }
    EXPECT_GT(tried, 5);
}

/* A C16 file of frames of transparent lines, each one run and the line's
 * end: a small file for a large picture. */
Bytes transparent_c16(unsigned count, uint16_t width, uint16_t height)
{
    LeBytes f;
    f.u32(3).u16((uint16_t)count);
    uint32_t pos = 6 + count * (8 + 4 * (height - 1));
    for (unsigned i = 0; i < count; i++) {
        f.u32(pos).u16(width).u16(height);
        for (unsigned y = 1; y < height; y++)
            f.u32(pos + 4 * y);
        pos += 4 * height + 2;
    }
    for (unsigned i = 0; i < count; i++) {
        for (unsigned y = 0; y < height; y++)
            f.u16((uint16_t)(width << 1)).u16(0);
        f.u16(0);
    }
    return f.bytes;
}

struct Limit {
    const char *name;
    unsigned count;
    uint16_t width, height;
    const char *message;
};

const Limit LIMITS[] = {
    {"one frame one pixel too many", 1, 16385, 16385,
     "A picture of 16385 x 16385 pixels is larger than the 268435456 pixels allowed"},
    {"frames within it, their sheet not", 2, 16384, 8193,
     "A picture of 16384 x 16386 pixels is larger than the 268435456 pixels allowed"},
};

TEST(PixbufLimits, LargePicturesAreRefusedBeforeTheSize)
{
    ScratchDir dir;
    for (const Limit &c : LIMITS) {
        SCOPED_TRACE(c.name);
        Bytes bytes = transparent_c16(c.count, c.width, c.height);
        Loaded pieces;
        load_pieces("c16", true, bytes, 65536, &pieces);
        EXPECT_EQ(pieces.error, c.message);
        EXPECT_EQ(pieces.pixbuf, nullptr);
        EXPECT_FALSE(pieces.size_prepared);

        std::string path = dir.file("large.c16");
        write_bytes(path, bytes);
        Loaded whole;
        load_file(path, &whole);
        EXPECT_EQ(whole.pixbuf, nullptr);
        EXPECT_NE(whole.error.find(c.message), std::string::npos) << whole.error;
    }
}

}  // namespace
