/* Conversions of an image's lines into rows the caller already holds.
 * Private to spritelib: not part of its API. */
#ifndef SPRITELIB_IMAGE_FILL_H
#define SPRITELIB_IMAGE_FILL_H

#include <stddef.h>
#include <stdint.h>

#include "image.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes line i of self as RGB bytes at rows[i] + offset, for every line:
 * each row must hold offset + 3 * width bytes.  The checks, fatal lines and
 * codes are those of c16_image_get_lines_as_rgb, and name it; no warnings
 * for sizes of 0.  Returns 0 when a run accessor refused (c16_ERR keeps its
 * code), 1 otherwise.  Lets tile assembly convert each tile straight into
 * the joined picture, without a row block per tile line. */
int c16_image_fill_rgb(C16Image *self, uint8_t *const *rows, size_t offset);

/* Writes line i of self as pixel words into row (width words), as
 * c16_image_get_lines_as_pixels does, with its fatal checks and naming it.
 * The image must hold its lines and i be below its height.  Lets the writer
 * send every row of an image through one buffer. */
void c16_image_fill_pixels(C16Image *self, uint16_t i, uint16_t *row);

#ifdef __cplusplus
}
#endif

#endif
