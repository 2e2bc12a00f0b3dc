/*
 * Builds small sprite files in memory and converts between images and plain pixel words. The
 * example files chain LeBytes calls, each appending to the same byte vector, so the offsets
 * written in the headers must agree with the number of bytes added before the data they point to.
 */
#include "sprite_files.h"

#include "open_file.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <stdexcept>

LeBytes &LeBytes::u16(uint16_t v)
{
    bytes.push_back((uint8_t)v);
    bytes.push_back((uint8_t)(v >> 8));
    return *this;
}

LeBytes &LeBytes::u32(uint32_t v)
{
    // Low half first: 0x12345678 becomes 78 56 34 12.
    u16((uint16_t)v);
    return u16((uint16_t)(v >> 16));
}

LeBytes &LeBytes::words(std::initializer_list<uint16_t> ws)
{
    for (uint16_t w : ws)
        u16(w);
    return *this;
}

LeBytes &LeBytes::words(const std::vector<uint16_t> &ws)
{
    for (uint16_t w : ws)
        u16(w);
    return *this;
}

void write_bytes(const std::string &path, const Bytes &bytes)
{
    FILE *fp = c16_file_open(path.c_str(), "wb");
    if (fp == NULL)
        throw std::runtime_error("cannot create " + path);
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), fp) != bytes.size()) {
        fclose(fp);
        throw std::runtime_error("cannot write " + path);
    }
    fclose(fp);
}

// words must hold at least width * height entries, as the row pointers point straight into it.
C16Image *image_from_words(uint16_t width, uint16_t height, const std::vector<uint16_t> &words)
{
    C16Image *image = c16_image_new();
    c16_image_set_width(image, width);
    c16_image_set_height(image, height);
    // At least one entry, so that data() is not null for a height of 0.
    std::vector<uint16_t *> rows(height > 0 ? height : 1);
    for (unsigned y = 0; y < height; y++)
        rows[y] = const_cast<uint16_t *>(words.data()) + (size_t)y * width;
    c16_image_set_lines_as_pixels(image, rows.data());
    return image;
}

std::vector<uint16_t> words_of(C16Image *image)
{
    std::vector<uint16_t> words;
    uint16_t width = c16_image_get_width(image);
    uint16_t height = c16_image_get_height(image);
    uint16_t **rows = c16_image_get_lines_as_pixels(image);
    if (rows == NULL)
        return words;
    for (unsigned y = 0; y < height; y++) {
        words.insert(words.end(), rows[y], rows[y] + width);
        // The rows are separate blocks that belong to the caller, as does the array freed after
        // the loop.
        free(rows[y]);
    }
    free(rows);
    return words;
}

Bytes c16_example(uint16_t p, uint16_t q)
{
    return LeBytes()
        .u32(3)                 // flags: 5-6-5, runs
        .u16(1)                 // count
        .u32(18).u16(3).u16(2)  // header: line 0 at 18, 3 x 2
        .u32(28)                // line 1 at 28
        .words({0x0002, 0x0005, p, q, 0})  // line 0: 1 transparent, 2 colour
        .words({0x0006, 0})     // line 1: 3 transparent
        .u16(0)                 // end of image
        .bytes;
}

Bytes s16_example()
{
    return LeBytes()
        .u32(1)                 // flags: 5-6-5, rows
        .u16(1)                 // count
        .u32(14).u16(2).u16(1)  // header: data at 14, 2 x 1
        .words({0xF800, 0x0000})
        .bytes;
}

uint16_t blk_word(unsigned tile, unsigned x, unsigned y)
{
    /* Transparent stripes every 16 columns, otherwise a word telling the
     * tile, the column and the row apart. */
    if (x % 16 == 5)
        return 0;
    // For tiles 0 and 1 and x, y below 128 the three fields share no bits, and the tile's keep the
    // word from being 0, which would mean transparent. Tile 1, x 2, y 3 gives 0x8000 ^ 0x0100 ^
    // 0x0003 ^ 0x0101 = 0x8002.
    return (uint16_t)(((tile + 1) << 14) ^ (x << 7) ^ y ^ 0x0101);
}

Bytes blk_example()
{
    LeBytes b;
    b.u32(1).u16(2).u16(1).u16(2);             // flags, 2 across, 1 down, 2 tiles
    // The offsets stored are 4 less than where the data begins: 10 + 2 * 8 = 26 for tile 0, and
    // 128 * 128 * 2 = 32768 bytes further on for tile 1.
    b.u32(22).u16(128).u16(128);               // tile 0: data at byte 26
    b.u32(32790).u16(128).u16(128);            // tile 1: data at byte 32794
    for (unsigned t = 0; t < 2; t++)
        for (unsigned y = 0; y < 128; y++)
            for (unsigned x = 0; x < 128; x++)
                b.u16(blk_word(t, x, y));
    return b.bytes;
}
