/*
 * Encodes and decodes BLK, C16 and S16 files with plain loops, working on whole files held in
 * memory. encode_blk() and encode_frames() turn RGB rows into file bytes that write_whole() can
 * store; read_whole() brings them back for blk_to_rows() and frames_to_rgba(), which expand the
 * 5-6-5 words into fresh rows. The decoders rely on the pixel data following the headers in order
 * and do not use the offsets stored there. Both sides share the file layout, so a change to one
 * must be made in the other.
 */
#include "ceilings.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { TILE = 128 };

uint8_t *read_whole(const char *path, size_t *size)
{
    FILE *fp = fopen(path, "rb");
    if (fp == NULL)
        return NULL;
    uint8_t *bytes = NULL;
    long n = -1;
    if (fseek(fp, 0, SEEK_END) == 0)
        n = ftell(fp);
    if (n >= 0 && fseek(fp, 0, SEEK_SET) == 0) {
        // An empty file still gets a one-byte block, so NULL is left to mean failure.
        bytes = (uint8_t *)malloc(n > 0 ? (size_t)n : 1);
        if (bytes != NULL && fread(bytes, 1, (size_t)n, fp) != (size_t)n) {
            free(bytes);
            bytes = NULL;
        }
    }
    fclose(fp);
    *size = bytes != NULL ? (size_t)n : 0;
    return bytes;
}

bool write_whole(const char *path, const uint8_t *bytes, size_t size)
{
    FILE *fp = fopen(path, "wb");
    if (fp == NULL)
        return false;
    bool ok = fwrite(bytes, 1, size, fp) == size;
    // fclose() writes out what is still buffered and can fail there, so its result counts;
    // standing first, it runs even after a short fwrite().
    return fclose(fp) == 0 && ok;
}

// 0x1234 gives 0x10, 0x44, 0xA0: the top five, middle six and low five bits, each moved to the top
// of its byte. rgb_to_words() turns these back into 0x1234.
void words_to_rgb(const uint16_t *words, uint8_t *rgb, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        const uint16_t w = words[i];
        rgb[3 * i] = (uint8_t)((w >> 8) & 0xF8);
        rgb[3 * i + 1] = (uint8_t)((w >> 3) & 0xFC);
        rgb[3 * i + 2] = (uint8_t)((w & 0x1F) << 3);
    }
}

void words_to_rgba(const uint16_t *words, uint8_t *rgba, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        const uint16_t w = words[i];
        rgba[4 * i] = (uint8_t)((w >> 8) & 0xF8);
        rgba[4 * i + 1] = (uint8_t)((w >> 3) & 0xFC);
        rgba[4 * i + 2] = (uint8_t)((w & 0x1F) << 3);
        rgba[4 * i + 3] = w != 0 ? 255 : 0;
    }
}

// Dropping the low bits can make a dark colour such as 7, 3, 7 into the word 0, which
// encode_line() and words_to_rgba() treat as transparent.
void rgb_to_words(const uint8_t *rgb, uint16_t *words, size_t n)
{
    for (size_t i = 0; i < n; i++)
        words[i] = (uint16_t)(((rgb[3 * i] & 0xF8) << 8) | ((rgb[3 * i + 1] & 0xFC) << 3) |
                              (rgb[3 * i + 2] >> 3));
}

static uint16_t get16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }
static uint8_t *put16(uint8_t *p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    return p + 2;
}
static uint8_t *put32(uint8_t *p, uint32_t v)
{
    // The inner call writes the low half first and returns the next free position for the outer
    // one.
    return put16(put16(p, (uint16_t)v), (uint16_t)(v >> 16));
}

uint8_t **blk_to_rows(const uint8_t *file, size_t size, int *height)
{
    if (size < 10)
        return NULL;
    const int tx = get16(file + 4), ty = get16(file + 6), count = get16(file + 8);
    const size_t data = 10 + 8 * (size_t)count;
    if (count < tx * ty || size < data + (size_t)count * TILE * TILE * 2)
        return NULL;
    const int h = ty * TILE;
    const size_t row_bytes = (size_t)tx * TILE * 3;
    uint8_t **rows = (uint8_t **)malloc(sizeof *rows * (size_t)h);
    for (int y = 0; y < h; y++)
        rows[y] = (uint8_t *)malloc(row_bytes);
    /* x86 and the file agree on byte order, so the words are read in place. */
    const uint16_t *words = (const uint16_t *)(file + data);
    for (int x = 0; x < tx; x++)
        for (int y = 0; y < ty; y++)
            for (int k = 0; k < TILE; k++, words += TILE)
                words_to_rgb(words, rows[y * TILE + k] + (size_t)x * TILE * 3, TILE);
    *height = h;
    return rows;
}

static uint64_t release_rows(uint8_t **rows, int h, size_t row_bytes)
{
    uint64_t sum = 0;
    for (int y = 0; y < h; y++) {
        // One byte from the middle of each row makes the returned sum depend on the converted
        // pixels at little cost.
        sum += rows[y][row_bytes / 2];
        free(rows[y]);
    }
    free(rows);
    return sum;
}

uint64_t frames_to_rgba(const uint8_t *file, size_t size, bool runs)
{
    if (size < 6)
        return 0;
    const int count = get16(file + 4);
    const uint8_t *hdr = file + 6, *end = file + size;
    /* Headers first: widths and heights; the data follows them in order. */
    const uint8_t *p = hdr;
    for (int i = 0; i < count; i++) {
        if (end - p < 8)
            return 0;
        // A C16 header is offset, width, height and h - 1 further line offsets: 4 + 4 * h bytes,
        // 388 for h = 96. This pass only finds where the data starts.
        p += runs ? 4 + 4 * (size_t)get16(p + 6) : 8;
    }
    uint64_t sum = 1;
    for (int i = 0; i < count; i++) {
        const int w = get16(hdr + 4), h = get16(hdr + 6);
        hdr += runs ? 4 + 4 * (size_t)h : 8;
        const size_t row_bytes = (size_t)w * 4;
        uint8_t **rows = (uint8_t **)malloc(sizeof *rows * (size_t)h);
        for (int y = 0; y < h; y++) {
            uint8_t *out = rows[y] = (uint8_t *)malloc(row_bytes);
            if (!runs) {
                if ((size_t)(end - p) < 2 * (size_t)w)
                    return 0;
                words_to_rgba((const uint16_t *)p, out, (size_t)w);
                p += 2 * (size_t)w;
                continue;
            }
            for (int x = 0; x < w;) {
                if (end - p < 2)
                    return 0;
                const uint16_t tag = get16(p);
                const int len = tag >> 1;
                p += 2;
                // Length 0 would never advance x, and a run past the row's end would write beyond
                // out. A tag of 7 means 3 colour words, 6 means 3 transparent pixels.
                if (len == 0 || len > w - x)
                    return 0;
                if (tag & 1) {
                    if ((size_t)(end - p) < 2 * (size_t)len)
                        return 0;
                    words_to_rgba((const uint16_t *)p, out + 4 * x, (size_t)len);
                    p += 2 * (size_t)len;
                } else {
                    memset(out + 4 * x, 0, 4 * (size_t)len);
                }
                x += len;
            }
            if (end - p < 2 || get16(p) != 0)
                return 0;
            p += 2;
        }
        if (runs) {
            if (end - p < 2 || get16(p) != 0)
                return 0;
            p += 2;
        }
        sum += release_rows(rows, h, row_bytes);
    }
    return sum;
}

uint8_t *encode_blk(uint8_t *const *rows, int tiles_x, int tiles_y, size_t *size)
{
    const int count = tiles_x * tiles_y;
    // The stored offsets are four less than the position in the file: with 928 tiles the first
    // says 7430 while the pixels begin at 7434.
    const uint32_t first = 6 + 8 * (uint32_t)count;
    *size = 10 + 8 * (size_t)count + (size_t)count * TILE * TILE * 2;
    uint8_t *bytes = (uint8_t *)malloc(*size);
    uint8_t *p = put32(bytes, 1);
    p = put16(put16(put16(p, (uint16_t)tiles_x), (uint16_t)tiles_y), (uint16_t)count);
    for (int i = 0; i < count; i++)
        p = put16(put16(put32(p, first + (uint32_t)i * TILE * TILE * 2), TILE), TILE);
    uint16_t *words = (uint16_t *)p;
    for (int x = 0; x < tiles_x; x++)
        for (int y = 0; y < tiles_y; y++)
            for (int k = 0; k < TILE; k++, words += TILE)
                rgb_to_words(rows[y * TILE + k] + (size_t)x * TILE * 3, words, TILE);
    return bytes;
}

/* One C16 line from its 5-6-5 words: the longest runs, left to right. */
static uint8_t *encode_line(uint8_t *p, const uint16_t *words, int w)
{
    for (int x = 0; x < w;) {
        const bool colour = words[x] != 0;
        int len = 1;
        while (x + len < w && (words[x + len] != 0) == colour)
            len++;
        // The words 0, 0, A, B, 0 become 4, 5, A, B, 2 and the closing 0. The length has 15 bits,
        // so w must not exceed 32767.
        p = put16(p, (uint16_t)(len << 1 | (colour ? 1 : 0)));
        if (colour) {
            memcpy(p, words + x, 2 * (size_t)len);
            p += 2 * (size_t)len;
        }
        x += len;
    }
    return put16(p, 0);
}

uint8_t *encode_frames(uint8_t **const *frames, int n, int w, int h, bool runs, size_t *size)
{
    const size_t header = runs ? 4 + 4 * (size_t)h : 8;
    // With runs, no pixel costs more than a tag and a word, 4 bytes, plus 2 for the line end and 2
    // for the frame end: 64 x 96 needs at most 96 * 258 + 2 = 24770 bytes.
    const size_t data_max = runs ? ((size_t)h * (4 * (size_t)w + 2) + 2) : 2 * (size_t)w * h;
    uint8_t *bytes = (uint8_t *)malloc(6 + (size_t)n * (header + data_max));
    uint16_t *words = (uint16_t *)malloc(2 * (size_t)w);
    uint8_t *hdr = put16(put32(bytes, runs ? 3 : 1), (uint16_t)n);
    uint8_t *data = bytes + 6 + (size_t)n * header, *p = data;
    for (int i = 0; i < n; i++) {
        hdr = put16(put16(put32(hdr, (uint32_t)(p - bytes)), (uint16_t)w), (uint16_t)h);
        for (int y = 0; y < h; y++) {
            // The first line's offset is the one in the fixed part of the header, so only later
            // lines add theirs.
            if (runs && y > 0)
                hdr = put32(hdr, (uint32_t)(p - bytes));
            if (runs) {
                rgb_to_words(frames[i][y], words, (size_t)w);
                p = encode_line(p, words, w);
            } else {
                rgb_to_words(frames[i][y], (uint16_t *)p, (size_t)w);
                p += 2 * (size_t)w;
            }
        }
        if (runs)
            p = put16(p, 0);
    }
    free(words);
    *size = (size_t)(p - bytes);
    return bytes;
}
