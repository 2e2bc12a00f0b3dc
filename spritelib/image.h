/* Images: one frame or tile, held as lines of runs, and its three row forms.
 *
 * Row forms are an array of height row pointers, top line first, every row a
 * separate heap block: RGB rows 3 bytes a pixel, RGBA rows 4, pixel rows one
 * 16-bit 5-6-5 word.  Rows returned are the caller's: one block per row plus
 * the array, each released with free().  Rows passed in are only read.
 */
#ifndef SPRITELIB_IMAGE_H
#define SPRITELIB_IMAGE_H

#include <stdint.h>

#include "run.h"

#ifdef __cplusplus
extern "C" {
#endif

struct C16ImageStore;

/* An image the library made (read from a file, cut from rows) keeps its
 * lines as words, about as many as the file holds, in store; run_nums and
 * runs are NULL until a caller asks for them through the accessors below,
 * which make the records once (and then drop the words).  Read the lines
 * through the accessors, not the fields, or through the row conversions,
 * which need no records at all. */
typedef struct C16Image {
    uint16_t width;
    uint16_t height;
    uint16_t *run_nums; /* height counts, or NULL */
    C16Run ***runs;     /* height arrays of run_nums[i] runs, or NULL */
    struct C16ImageStore *store; /* private to the library */
} C16Image;

/* Width 0, height 0, no lines. */
C16Image *c16_image_new(void);
/* Adopts both arrays; no consistency test. */
C16Image *c16_image_new_with_runs(uint16_t width, uint16_t height, uint16_t *run_nums,
                                  C16Run ***runs);
/* Cuts runs from height RGB rows of width pixels; NULL when that fails. */
C16Image *c16_image_new_with_rgb(uint16_t width, uint16_t height, uint8_t **rgb);
/* The same from height rows of width pixel words (0 transparent), for a
 * caller that has made the words itself; same lines and codes. */
C16Image *c16_image_new_with_pixels(uint16_t width, uint16_t height, uint16_t **pixels);
/* Releases the lines, their runs and the record; NULL does nothing. */
void c16_image_free(C16Image *self);
/* Releases the record alone (and the words it keeps, which no caller can
 * hold), not the records of its lines; NULL does nothing. */
void c16_image_free_wo_data(C16Image *self);

uint16_t c16_image_get_width(C16Image *self);
void c16_image_set_width(C16Image *self, uint16_t width);
uint16_t c16_image_get_height(C16Image *self);
void c16_image_set_height(C16Image *self, uint16_t height);
uint16_t *c16_image_get_run_nums(C16Image *self);
/* Adopts run_nums; the array it replaces is not released. */
void c16_image_set_run_nums(C16Image *self, uint16_t *run_nums);
uint16_t c16_image_get_run_num_nth(C16Image *self, uint16_t index);
void c16_image_set_run_num_nth(C16Image *self, uint16_t index, uint16_t count);
C16Run ***c16_image_get_lines_as_runs(C16Image *self);
/* Adopts runs; the table it replaces is not released. */
void c16_image_set_lines_as_runs(C16Image *self, C16Run ***runs);
C16Run **c16_image_get_line_nth_runs(C16Image *self, uint16_t index);
/* Adopts runs; the array it replaces is not released. */
void c16_image_set_line_nth_runs(C16Image *self, uint16_t index, C16Run **runs);

/* New rows, caller frees: one block per row plus the array. */
uint8_t **c16_image_get_lines_as_rgb(C16Image *self);
uint8_t **c16_image_get_lines_as_rgba(C16Image *self);
uint16_t **c16_image_get_lines_as_pixels(C16Image *self);

/* The RGB or RGBA rows into height rows the caller holds, each at least 3 or
 * 4 * width bytes: no allocation.  1 on success, 0 with c16_ERR set. */
int c16_image_fill_lines_as_rgb(C16Image *self, uint8_t *const *rows);
int c16_image_fill_lines_as_rgba(C16Image *self, uint8_t *const *rows);

/* Line index of self into one row the caller holds (3 or 4 * width bytes),
 * as the whole-image forms write it.  1 on success, 0 with c16_ERR set. */
int c16_image_fill_line_nth_as_rgb(C16Image *self, uint16_t index, uint8_t *row);
int c16_image_fill_line_nth_as_rgba(C16Image *self, uint16_t index, uint8_t *row);

/* Rebuild the runs from height rows of the current width; the rows are only
 * read.  The previous lines are not released. */
void c16_image_set_lines_as_rgb(C16Image *self, uint8_t **rgb);
void c16_image_set_lines_as_pixels(C16Image *self, uint16_t **pixels);

#ifdef __cplusplus
}
#endif

#endif
