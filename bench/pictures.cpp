/*
 * Draws the benchmark images from arithmetic on pixel position and frame index alone, with no
 * random source, so equal arguments give equal bytes. Both drawing functions get their rows from
 * one allocator and fill in every pixel, since the fresh memory is not cleared. The caller owns
 * the result and must pass rows_free the same height it was drawn with.
 */
#include "pictures.h"

#include <stdlib.h>

static uint8_t **rows_alloc(int width, int height)
{
    uint8_t **rows = (uint8_t **)malloc(sizeof *rows * (size_t)height);
    if (rows == NULL)
        abort();
    for (int y = 0; y < height; y++) {
        rows[y] = (uint8_t *)malloc((size_t)width * 3);
        if (rows[y] == NULL)
            abort();
    }
    return rows;
}

void rows_free(uint8_t **rows, int height)
{
    for (int y = 0; y < height; y++)
        free(rows[y]);
    free(rows);
}

/* Smooth colours with a scatter of black pixels, as painted backgrounds
 * have: lines are mostly one long coloured stretch, now and then cut. */
uint8_t **background_rgb(int width, int height)
{
    uint8_t **rows = rows_alloc(width, height);
    for (int y = 0; y < height; y++) {
        uint8_t *p = rows[y];
        for (int x = 0; x < width; x++, p += 3) {
            // In row 0 this hits x = 0, 997, 1994 and so on, which is 8 black pixels in a line of
            // 7424.
            if ((x * 7 + y * 13) % 997 == 0) {
                p[0] = p[1] = p[2] = 0;
                continue;
            }
            /* A little grain, as scanned or painted pictures have. */
            const uint32_t grain = ((uint32_t)x * 2654435761u ^ (uint32_t)y * 40503u) >> 13;
            // Red stays within 8 to 255, so it is still above zero after the cut to 5 bits and a
            // coloured pixel cannot turn black.
            p[0] = (uint8_t)(8 + (x * 3 + y + (grain & 15)) % 248);
            p[1] = (uint8_t)(((x ^ y) + (grain >> 4 & 15)) & 0xFF);
            p[2] = (uint8_t)((x / 4 + y * 2 + (grain >> 8 & 15)) & 0xFF);
        }
    }
    return rows;
}

uint8_t **frame_rgb(int index)
{
    uint8_t **rows = rows_alloc(FRAME_W, FRAME_H);
    const int cx = FRAME_W / 2, cy = FRAME_H / 2;
    // Radii of 26 to 30 and 40 to 46 stay below the half sizes 32 and 48, which keeps a black
    // border around each frame.
    const int rx = 26 + index % 5, ry = 40 + index % 7;
    for (int y = 0; y < FRAME_H; y++) {
        uint8_t *p = rows[y];
        for (int x = 0; x < FRAME_W; x++, p += 3) {
            const int dx = x - cx, dy = y - cy;
            // The ellipse equation multiplied by both squared radii, so it needs no division and
            // stays in integers.
            if (dx * dx * ry * ry + dy * dy * rx * rx > rx * rx * ry * ry) {
                p[0] = p[1] = p[2] = 0;
                continue;
            }
            p[0] = (uint8_t)(16 + (index * 5 + x * 3) % 240);
            p[1] = (uint8_t)(16 + (y * 2 + index) % 240);
            p[2] = (uint8_t)(16 + (x * y) % 240);
        }
    }
    return rows;
}
