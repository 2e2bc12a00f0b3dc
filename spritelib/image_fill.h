/* Reading an image's lines from inside the library: into rows the caller
 * already holds, and the test that they are there.  Private to spritelib:
 * not part of its API, and declared for C++ only, so that names without the
 * library's prefix cannot meet a caller's. */
#ifndef SPRITELIB_IMAGE_FILL_H
#define SPRITELIB_IMAGE_FILL_H

#include <stddef.h>
#include <stdint.h>

#include "image.h"

/* Writes line i of self as RGB bytes at rows[i] + offset, for every line:
 * each row must hold offset + 3 * width bytes.  The checks, fatal lines and
 * codes are those of c16_image_get_lines_as_rgb, and name it; no warnings
 * for sizes of 0.  Returns 0 when a line cannot be read (c16_ERR keeps its
 * code), 1 otherwise.  Lets tile assembly convert each tile straight into
 * the joined picture, without a row block per tile line. */
int image_fill_rgb(C16Image *self, uint8_t *const *rows, size_t offset);

/* Writes line i of self as pixel words into row (width words), as
 * c16_image_get_lines_as_pixels does, with its fatal checks and naming it.
 * The image must hold its lines and i be below its height.  Lets the writer
 * send every row of an image through one buffer. */
void image_fill_pixels(C16Image *self, uint16_t i, uint16_t *row);

/* Whether image holds the counts and the table of its lines, for a line i
 * below its height.  When not, false after the line and code of the indexed
 * getter that refuses line i (c16_image_get_run_num_nth without counts,
 * c16_image_get_line_nth_runs without a table): operations that read lines
 * have always failed that way. */
bool image_has_lines(C16Image *image, uint16_t i);

#endif
