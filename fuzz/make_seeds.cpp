/* Writes the seed corpus into the directory named by its argument: small
 * sprite files laid out field by field, a few of every kind, so the fuzzers
 * start from inputs that get past the preamble.  Nothing here uses the
 * library: the seeds are built from the layout alone. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

struct Bytes {
    std::vector<uint8_t> b;
    Bytes &u16(unsigned v)
    {
        b.push_back((uint8_t)v);
        b.push_back((uint8_t)(v >> 8));
        return *this;
    }
    Bytes &u32(uint32_t v)
    {
        u16(v & 0xFFFF);
        return u16(v >> 16);
    }
};

std::string dir;
int written;

void save(const char *name, const Bytes &file)
{
    std::string path = dir + "/" + name;
    FILE *fp = fopen(path.c_str(), "wb");
    if (fp == NULL || fwrite(file.b.data(), 1, file.b.size(), fp) != file.b.size() ||
        fclose(fp) != 0) {
        perror(path.c_str());
        exit(1);
    }
    written++;
}

/* A 128 by 128 tile: stripes of colour and gaps, different per tile. */
void tile(Bytes &f, unsigned seed)
{
    for (unsigned y = 0; y < 128; y++)
        for (unsigned x = 0; x < 128; x++)
            f.u16(((x + y + seed) % 7 < 2) ? 0 : (uint16_t)(0x0821 * (x ^ y ^ seed) + 1));
}

/* S16 or BLK headers for count images of the given sizes, offsets counted
 * the way the writer counts them. */
void row_headers(Bytes &f, const std::vector<std::pair<unsigned, unsigned>> &sizes)
{
    uint32_t pos = 6 + 8 * (uint32_t)sizes.size();
    for (auto [w, h] : sizes) {
        f.u32(pos).u16(w).u16(h);
        pos += 2 * w * h;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    dir = argv[1];

    {   /* C16, one 3 by 2 image: line 0 one transparent pixel and two colours,
         * line 1 three transparent pixels. */
        Bytes f;
        f.u32(3).u16(1);
        f.u32(18).u16(3).u16(2).u32(28);
        f.u16(0x0002).u16(0x0005).u16(0xF800).u16(0x07E0).u16(0);
        f.u16(0x0006).u16(0);
        f.u16(0);
        save("c16-3x2", f);
    }
    {   /* C16 flags 2, two images, runs at line start and end. */
        Bytes f;
        f.u32(2).u16(2);
        /* image 0: 4x1 = colour 2, transparent 1, colour 1 */
        /* image 1: 1x3 = colour, transparent, colour */
        uint32_t data = 6 + (4 + 4) + (4 + 12);
        f.u32(data).u16(4).u16(1);
        uint32_t img1 = data + (2 + 4 + 2 + 2 + 2 + 2) + 2;
        f.u32(img1).u16(1).u16(3).u32(img1 + 6).u32(img1 + 6 + 4);
        f.u16(0x0005).u16(0x1234).u16(0x0001).u16(0x0002).u16(0x0003).u16(0x5678).u16(0);
        f.u16(0);
        f.u16(0x0003).u16(0xFFFF).u16(0);
        f.u16(0x0002).u16(0);
        f.u16(0x0003).u16(0x0020).u16(0);
        f.u16(0);
        save("c16-two-images", f);
    }
    {   /* C16, lines 65535 pixels wide: transparent runs of the longest
         * length a tag holds and short colour runs. */
        Bytes f;
        f.u32(3).u16(1);
        f.u32(18).u16(65535).u16(2).u32(18 + 10);
        f.u16(0xFFFE).u16(0xFFFE).u16(0x0003).u16(0x8410).u16(0);
        f.u16((4 << 1) | 1).u16(1).u16(2).u16(3).u16(4).u16(0xFFFE).u16(32764 << 1).u16(0);
        f.u16(0);
        save("c16-wide", f);
    }
    {   /* S16 flags 1, one 2 by 1 image: 0xF800 and a transparent pixel. */
        Bytes f;
        f.u32(1).u16(1);
        f.u32(14).u16(2).u16(1);
        f.u16(0xF800).u16(0);
        save("s16-2x1", f);
    }
    {   /* S16 flags 0 (5-5-5 words), a 2x1 and a 3x2 image. */
        Bytes f;
        f.u32(0).u16(2);
        row_headers(f, {{2, 1}, {3, 2}});
        f.u16(0x7FFF).u16(0x8000);
        f.u16(0).u16(0x001F).u16(0).u16(0x03E0).u16(0x7C00).u16(0);
        save("s16-555", f);
    }
    {   /* S16, one 4-pixel row: colour 2, transparent 1, colour 1. */
        Bytes f;
        f.u32(1).u16(1);
        f.u32(14).u16(4).u16(1);
        f.u16(0x1234).u16(0x0001).u16(0).u16(0x5678);
        f.u32(0xDEADBEEF); /* bytes after the last image are ignored */
        save("s16-runs", f);
    }
    {   /* BLK 1 by 1. */
        Bytes f;
        f.u32(1).u16(1).u16(1).u16(1);
        row_headers(f, {{128, 128}});
        tile(f, 0);
        save("blk-1x1", f);
    }
    {   /* BLK 2 across, 1 down: tile 0 left, tile 1 right. */
        Bytes f;
        f.u32(1).u16(2).u16(1).u16(2);
        row_headers(f, {{128, 128}, {128, 128}});
        tile(f, 0);
        tile(f, 5);
        save("blk-2x1", f);
    }
    {   /* BLK whose tiles are 1 by 1 pixel: reads, but is no background. */
        Bytes f;
        f.u32(1).u16(2).u16(2).u16(4);
        row_headers(f, {{1, 1}, {1, 1}, {1, 1}, {1, 1}});
        f.u16(0xF800).u16(0).u16(0x07E0).u16(0x001F);
        save("blk-small-tiles", f);
    }
    {   /* BLK claiming 3 by 3 tiles and holding two small ones. */
        Bytes f;
        f.u32(0).u16(3).u16(3).u16(2);
        row_headers(f, {{2, 2}, {1, 2}});
        f.u16(1).u16(0).u16(0).u16(2).u16(3).u16(0);
        save("blk-missing-tiles", f);
    }
    {   /* BLK claiming 2 by 1 tiles and holding one whole tile: joining must
         * refuse it for the missing tile. */
        Bytes f;
        f.u32(1).u16(2).u16(1).u16(1);
        row_headers(f, {{128, 128}});
        tile(f, 3);
        save("blk-one-of-two", f);
    }
    {   /* S16, one row of 20000 words: longer than the reader's buffer. */
        Bytes f;
        f.u32(1).u16(1);
        row_headers(f, {{20000, 1}});
        for (unsigned x = 0; x < 20000; x++)
            f.u16(x % 5 == 0 ? 0 : x);
        save("s16-long-row", f);
    }
    /* Inputs of fuzz_save, which makes rows from bytes: kind and count,
     * width - 1, height - 1, then an RGB pattern where 0, 0, n stands for
     * 256 * (n + 1) black pixels. */
    {
        Bytes f; /* C16, lines of 33024 pixels with black stretches past a tag's reach */
        f.b = {0, 0xFF, 0x80, 2, 0, 0xFF, 0, 0, 0, 0, 0x80, 0x10, 0x20, 0x30};
        save("save-c16-long-runs", f);
    }
    {
        Bytes f; /* S16, two 6 x 4 frames, colours next to near-black */
        f.b = {4, 5, 0, 3, 0, 0x12, 0x34, 0x56, 7, 3, 7, 8, 4, 8};
        save("save-s16", f);
    }
    {
        Bytes f; /* BLK, three tiles across */
        f.b = {8, 0, 0, 0, 0, 0xF0, 0xF0, 0xF0, 0, 0, 0, 0x40, 0x80, 0xC0};
        save("save-blk", f);
    }
    printf("%d seeds in %s\n", written, dir.c_str());
    return 0;
}
