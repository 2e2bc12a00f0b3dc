/* Writes the benchmark pictures with the library, the way the savers do:
 *   make-pictures DIR  ->  DIR/background.blk (58 x 16 tiles, 7424 x 2048),
 *                          DIR/frames.c16 and DIR/frames.s16 (200 of 64 x 96),
 *                          DIR/background.tga (the same picture, uncompressed:
 *                          GIMP's own TGA saver needs a display),
 *                          DIR/background-band.ndc, background-whole.ndc and
 *                          frames.ndc (the pixels our loaders show, for the
 *                          no-decode loaders: nodecode3.cpp says the layout) */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "pictures.h"
#include "general.h"
#include "sprite.h"

static bool write_sprite(C16Sprite *s, const std::string &path)
{
    // Headers are computed just before the write, which is why callers hand over a sprite they
    // have only just built. The sprite is freed here whether or not the write worked, so no caller
    // may touch or free it afterwards. A write counts only if it returns 1 and also leaves no
    // library error behind.
    c16_sprite_compute_headers(s);
    const bool ok = c16_sprite_write_to_file(s, path.c_str()) == 1 && c16_ERR == C16_ERR_NONE;
    c16_sprite_free(s);
    if (!ok)
        fprintf(stderr, "make-pictures: cannot write %s\n", path.c_str());
    return ok;
}

/* 24-bit uncompressed, top row first, with the colours the BLK holds. */
static bool write_tga(const std::string &path, uint8_t **rows, int w, int h)
{
    FILE *fp = fopen(path.c_str(), "wb");
    if (fp == NULL)
        return false;
    // Type 2 is uncompressed true colour, and 0x20 puts the first row at the top. Width and height
    // are two bytes each, low byte first: 7424 is 0x1D00, stored as 00 1D.
    const uint8_t head[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, (uint8_t)w, (uint8_t)(w >> 8),
                              (uint8_t)h, (uint8_t)(h >> 8), 24, 0x20};
    bool ok = fwrite(head, 1, sizeof head, fp) == sizeof head;
    uint8_t *bgr = (uint8_t *)malloc((size_t)w * 3);
    for (int y = 0; ok && y < h; y++) {
        for (int x = 0; x < w; x++) {
            // TGA wants blue first. The masks keep the top 5, 6 and 5 bits, so a white 255, 255,
            // 255 is written as 248, 252, 248.
            bgr[3 * x] = rows[y][3 * x + 2] & 0xF8;
            bgr[3 * x + 1] = rows[y][3 * x + 1] & 0xFC;
            bgr[3 * x + 2] = rows[y][3 * x] & 0xF8;
        }
        ok = fwrite(bgr, 3, (size_t)w, fp) == (size_t)w;
    }
    free(bgr);
    // The close comes first in the condition so that it also runs after a failed write; it can
    // itself report a failure when the last buffered bytes go out.
    ok = fclose(fp) == 0 && ok;
    if (!ok)
        fprintf(stderr, "make-pictures: cannot write %s\n", path.c_str());
    return ok;
}

static void put32(std::string *out, uint32_t v)
{
    // Lowest byte first, whatever the machine's own order: 7424 becomes 00 1D 00 00.
    for (int k = 0; k < 4; k++)
        out->push_back((char)(v >> (8 * k) & 0xFF));
}

/* A layer of the .ndc layout: RGB rows as a BLK shows them, or as a sprite
 * frame shows them (RGBA, the colours whose word is 0 transparent). */
static void put_layer(std::string *out, uint8_t **rows, int w, int h, bool frame)
{
    put32(out, (uint32_t)w);
    put32(out, (uint32_t)h);
    put32(out, frame ? 4 : 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint8_t *p = rows[y] + 3 * x;
            const uint8_t px[4] = {(uint8_t)(p[0] & 0xF8), (uint8_t)(p[1] & 0xFC),
                                   (uint8_t)(p[2] & 0xF8), 255};
            // Tested after the masking, so a frame pixel of 7, 3, 7 also counts as 0 and is
            // written as four zero bytes. In a background black stays black, as there is no alpha
            // to clear.
            const bool clear = frame && (px[0] | px[1] | px[2]) == 0;
            for (int k = 0; k < (frame ? 4 : 3); k++)
                out->push_back(clear ? '\0' : (char)px[k]);
        }
}

static std::string ndc_head(uint32_t mode, int w, int h, int layers)
{
    // Four letters and four words make the 20 bytes that the loaders check for and skip; the
    // layers follow directly.
    std::string out = "NDC1";
    put32(&out, mode);
    put32(&out, (uint32_t)w);
    put32(&out, (uint32_t)h);
    put32(&out, (uint32_t)layers);
    return out;
}

static bool write_bytes(const std::string &path, const std::string &bytes)
{
    FILE *fp = fopen(path.c_str(), "wb");
    bool ok = fp != NULL && fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
    // Closes the file even after a short write, but never a file that did not open.
    ok = fp != NULL && fclose(fp) == 0 && ok;
    if (!ok)
        fprintf(stderr, "make-pictures: cannot write %s\n", path.c_str());
    return ok;
}

static bool write_background(const std::string &path, int tiles_x, int tiles_y)
{
    const int w = tiles_x * C16_BLK_TILE, h = tiles_y * C16_BLK_TILE;
    uint8_t **picture = background_rgb(w, h);
    // Cuts the path at its last dot, so background.blk gives its name to the .tga and both .ndc
    // files.
    const std::string stem = path.substr(0, path.rfind('.'));
    if (!write_tga(stem + ".tga", picture, w, h))
        return false;
    std::string layer;
    put_layer(&layer, picture, w, h, false);
    // Both files hold the same layer bytes and differ only in the mode word: 0 hands the layer
    // over in one call, 1 in bands.
    if (!write_bytes(stem + "-whole.ndc", ndc_head(0, w, h, 1) + layer) ||
        !write_bytes(stem + "-band.ndc", ndc_head(1, w, h, 1) + layer))
        return false;
    C16Image **tiles = (C16Image **)malloc(sizeof *tiles * (size_t)(tiles_x * tiles_y));
    const size_t tile_row = C16_BLK_TILE * 3;
    uint8_t *buffer = (uint8_t *)malloc(tile_row * C16_BLK_TILE);
    uint8_t *rows[C16_BLK_TILE];
    for (int k = 0; k < C16_BLK_TILE; k++)
        rows[k] = buffer + k * tile_row;
    // Tiles are numbered down each column before moving right, so the outer loop runs over x. With
    // 16 tiles down, tile (1, 0) has index 16, not 1.
    for (int x = 0; x < tiles_x; x++)
        for (int y = 0; y < tiles_y; y++) {
            // One tile row is 128 * 3 = 384 bytes, so tile column 2 starts 768 bytes into each
            // picture row. The same buffer is refilled for every tile.
            for (int k = 0; k < C16_BLK_TILE; k++)
                memcpy(rows[k], picture[y * C16_BLK_TILE + k] + x * tile_row, tile_row);
            tiles[x * tiles_y + y] = c16_image_new_with_rgb(C16_BLK_TILE, C16_BLK_TILE, rows);
        }
    free(buffer);
    rows_free(picture, tiles_y * C16_BLK_TILE);
    return write_sprite(c16_sprite_new_with_data(1, (uint16_t)(tiles_x * tiles_y), C16_FILE_BLK,
                                                 (uint16_t)tiles_x, (uint16_t)tiles_y, NULL,
                                                 tiles),
                        path);
}

static bool write_frames(const std::string &path, C16FileType type, int n)
{
    C16Image **images = (C16Image **)malloc(sizeof *images * (size_t)n);
    std::string ndc = ndc_head(0, FRAME_W, FRAME_H, n);
    for (int i = 0; i < n; i++) {
        uint8_t **rows = frame_rgb(i);
        images[i] = c16_image_new_with_rgb(FRAME_W, FRAME_H, rows);
        put_layer(&ndc, rows, FRAME_W, FRAME_H, true);
        rows_free(rows, FRAME_H);
    }
    // The pixels do not depend on the sprite type, so frames.ndc is written on the C16 pass alone.
    // The directory is kept up to and including its last slash; a path without one gives an empty
    // prefix, as npos + 1 wraps to 0.
    if (type == C16_FILE_C16 &&
        !write_bytes(path.substr(0, path.rfind('/') + 1) + "frames.ndc", ndc))
        return false;
    return write_sprite(c16_sprite_new_with_data(type == C16_FILE_C16 ? 3 : 1, (uint16_t)n,
                                                 type, 0, 0, NULL, images),
                        path);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make-pictures DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The steps run in order and the first failure skips the rest, giving exit status 1; wrong
    // usage gives 2.
    const bool ok = write_background(dir + "/background.blk", 58, 16) &&
                    write_frames(dir + "/frames.c16", C16_FILE_C16, 200) &&
                    write_frames(dir + "/frames.s16", C16_FILE_S16, 200);
    return ok ? 0 : 1;
}
