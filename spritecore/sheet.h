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

/* Thumbnails of many frames: a frame whose longer side would come out
 * below SHEET_THUMBNAIL_MIN pixels (or its own, when shorter) is a dot, so
 * the thumbnail shows its first frames instead, each SHEET_THUMBNAIL_CELL
 * pixels on its longer side (or its own size). */
constexpr uint32_t SHEET_THUMBNAIL_MIN = 16;
constexpr uint32_t SHEET_THUMBNAIL_CELL = 32;

/* What a picture of width x height pixels, asked for in place of the whole
 * sheet (a thumbnail), shows: layout (the sheet, or a grid of its first
 * frames) made smaller to view_width x view_height at x, y, transparent
 * around it. */
struct SheetView {
    SheetLayout layout;
    uint32_t x, y;
    uint32_t view_width, view_height;
};

/* The whole sheet, at width x height, unless each cell would come out
 * smaller than SHEET_THUMBNAIL_MIN along its longer side there (the sheet
 * scaled by its tighter side) and the sprite has more than one frame.
 * Then its first frames, as many as fit in width x height in cells of
 * SHEET_THUMBNAIL_CELL pixels along their longer side, row by row in as
 * many columns as fit; that grid made as large as fits (never above its own
 * size) and centred. */
SheetView sheet_view(const SheetLayout &sheet, uint32_t width, uint32_t height);

/* The picture of layout made smaller to width x height (no side larger
 * than the layout's), as RGBA at dst: height rows of 4 * width bytes,
 * stride bytes apart.  Memory for a row of the result, not the picture.
 * May throw std::bad_alloc. */
bool sheet_shrunk_to_rgba(C16Sprite *sprite, const SheetLayout &layout, uint32_t width,
                          uint32_t height, uint8_t *dst, size_t stride, std::string *reason);

#endif
