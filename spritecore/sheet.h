/* A sprite's frames shown at once as one picture, for hosts that show a file
 * as a single image (an image loader in a file manager or a viewer): a grid
 * of cells as large as the largest frame, filled row by row from the top
 * left in frame order, each frame at the top left of its cell and
 * transparent around it.  The grid has the number of columns that makes the
 * picture nearest to square, so that a thumbnail of it shows every frame at
 * the largest size it can. */
#ifndef SPRITECORE_SHEET_H
#define SPRITECORE_SHEET_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "sprite.h"

struct SheetLayout {
    uint32_t count;                   /* frames */
    uint32_t columns, rows;           /* cells across and down */
    uint32_t cell_width, cell_height; /* the largest frame's width and height */
    uint32_t width, height;           /* the picture: columns x rows cells */
};

/* The grid for count frames (0 counts as 1) in cells of the given size.  Of
 * the column counts 1 to count (none leaves a column or a row empty), the
 * one whose picture is nearest to square by the ratio of its sides, the
 * wider one on a tie (so two frames stand side by side).  Cells without
 * area make one row.  With 16-bit counts and sides, both sides of the
 * picture stay within 32 bits. */
SheetLayout sheet_layout(uint16_t count, uint16_t cell_width, uint16_t cell_height);

/* Top left corner of frame index's cell. */
void sheet_cell_origin(const SheetLayout &layout, uint32_t index, uint32_t *x, uint32_t *y);

/* The layout for a C16 or S16 sprite from sprite_open, checked before the
 * caller allocates anything that size: false with *reason set when the
 * sprite has no frame with pixels, or when the picture would have more than
 * max_pixels pixels. */
bool sheet_of_sprite(const C16Sprite *sprite, uint64_t max_pixels, SheetLayout *out,
                     std::string *reason);

/* Every frame as RGBA (frame_to_rgba's pixels) into its cell of the picture
 * at dst, layout.height rows of 4 * layout.width bytes, stride bytes apart,
 * which the caller holds already cleared to transparent.  false with *reason
 * set. */
bool sheet_to_rgba(C16Sprite *sprite, const SheetLayout &layout, uint8_t *dst, size_t stride,
                   std::string *reason);

#endif
