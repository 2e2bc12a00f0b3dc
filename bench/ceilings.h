/* Ceiling kernels: the least work a loader or saver of the same shape must
 * do, written as plainly as possible, so that the library's figures can be
 * read as multiples of them.  They trust their input (files made by
 * encode_* below) and check only what keeps them in bounds. */
#ifndef BENCH_CEILINGS_H
#define BENCH_CEILINGS_H

#include <stddef.h>
#include <stdint.h>

/* The whole file in one fresh heap block; NULL when it cannot be read. */
uint8_t *read_whole(const char *path, size_t *size);
bool write_whole(const char *path, const uint8_t *bytes, size_t size);

/* The plain 5-6-5 loops: low bits of each channel 0; RGBA gives the word 0
 * four zero bytes and every other word alpha 255. */
void words_to_rgb(const uint16_t *words, uint8_t *rgb, size_t n);
void words_to_rgba(const uint16_t *words, uint8_t *rgba, size_t n);
void rgb_to_words(const uint8_t *rgb, uint16_t *words, size_t n);

/* A BLK file's bytes to the joined picture: fresh RGB rows, one block per
 * row plus the array.  NULL on a malformed file. */
uint8_t **blk_to_rows(const uint8_t *file, size_t size, int *height);

/* A C16 (runs) or S16 (rows) file's bytes to each frame's fresh RGBA rows,
 * released after each frame as a loader does; returns a sum of the bytes so
 * that nothing is optimised away, 0 on a malformed file. */
uint64_t frames_to_rgba(const uint8_t *file, size_t size, bool runs);

/* The reverse: RGB rows to the bytes of a whole file, in one fresh block.
 * BLK from a picture of tiles_x x tiles_y whole tiles; frames as C16 (runs)
 * or S16 from n frames of w x h. */
uint8_t *encode_blk(uint8_t *const *rows, int tiles_x, int tiles_y, size_t *size);
uint8_t *encode_frames(uint8_t **const *frames, int n, int w, int h, bool runs,
                       size_t *size);

#endif
