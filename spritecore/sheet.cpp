/*
 * Works out how a sprite's frames are laid out in a grid, and paints that grid at full size or
 * made smaller. sheet_of_sprite feeds the sprite's frame extent to sheet_layout, which picks the
 * columns, and checks the pixel limit. The layout then goes to sheet_to_rgba, or through
 * sheet_view, which may swap it for a grid of the first frames, to sheet_shrunk_to_rgba. Both
 * painters place frames by the same row-by-row rule.
 */
#include "sheet.h"

#include "frames.h"
#include "picture.h"
#include "reading.h"
#include "shrink.h"

namespace {

struct Grid {
    uint64_t long_side, short_side;
    uint32_t columns;
};

/* a nearer to square than b, by the ratio of its sides: cross products of
 * sides below 2^32 stay below 2^64. */
bool better(const Grid &a, const Grid &b)
{
    uint64_t lhs = a.long_side * b.short_side, rhs = b.long_side * a.short_side;
    if (lhs != rhs)
        return lhs < rhs;
    // Equal ratios go to the wider grid: five 10 x 10 cells give 20 x 30 with two columns and 30 x
    // 20 with three, and three wins.
    return a.columns > b.columns;
}

}  // namespace

SheetLayout sheet_layout(uint16_t frames, uint16_t cell_width, uint16_t cell_height)
{
    uint32_t count = frames > 0 ? frames : 1;
    /* Cells without area have no shape to make square: one row. */
    uint32_t best_columns = count;
    if (cell_width > 0 && cell_height > 0) {
        // Zero columns marks that no candidate has been taken yet; the first one replaces it
        // without a comparison.
        Grid best{0, 0, 0};
        for (uint32_t columns = 1; columns <= count; columns++) {
            uint32_t rows = (count + columns - 1) / columns;
            uint64_t w = (uint64_t)columns * cell_width, h = (uint64_t)rows * cell_height;
            Grid g{w > h ? w : h, w > h ? h : w, columns};
            if (best.columns == 0 || better(g, best))
                best = g;
        }
        best_columns = best.columns;
    }
    uint32_t rows = (count + best_columns - 1) / best_columns;
    return SheetLayout{count, best_columns, rows, cell_width, cell_height,
                       best_columns * cell_width, rows * cell_height};
}

void sheet_cell_origin(const SheetLayout &layout, uint32_t index, uint32_t *x, uint32_t *y)
{
    *x = index % layout.columns * layout.cell_width;
    *y = index / layout.columns * layout.cell_height;
}

bool sheet_of_sprite(const C16Sprite *sprite, uint64_t max_pixels, SheetLayout *out,
                     std::string *reason)
{
    uint32_t width = 0, height = 0;
    if (!sprite_frames_extent(sprite, &width, &height, reason))
        return false;
    SheetLayout layout = sheet_layout(sprite->count, (uint16_t)width, (uint16_t)height);
    if (!picture_fits(layout.width, layout.height, max_pixels, reason))
        return false;
    *out = layout;
    return true;
}

bool sheet_to_rgba(C16Sprite *sprite, const SheetLayout &layout, uint8_t *dst, size_t stride,
                   std::string *reason)
{
    for (uint32_t i = 0; i < sprite->count && i < layout.count; i++) {
        C16Image *frame = sprite->images[i];
        // A missing or empty frame keeps its cell, which stays as the caller cleared it; later
        // frames do not move up.
        if (frame == NULL || frame->width == 0 || frame->height == 0)
            continue;
        uint32_t x = 0, y = 0;
        sheet_cell_origin(layout, i, &x, &y);
        if (!frame_to_rgba(frame, dst + (size_t)y * stride + (size_t)x * 4, stride, reason))
            return false;
    }
    return true;
}

SheetView sheet_view(const SheetLayout &sheet, uint32_t width, uint32_t height)
{
    // The size asked for is passed on unclamped; shrink_begin refuses a side above the sheet's, so
    // callers that shrink must ask for no more.
    const SheetView whole{sheet, 0, 0, width, height};
    const uint64_t cw = sheet.cell_width, ch = sheet.cell_height;
    if (sheet.count < 2 || cw == 0 || ch == 0 || width == 0 || height == 0 ||
        (width >= sheet.width && height >= sheet.height))
        return whole;
    const uint64_t longer = cw > ch ? cw : ch;
    // A 10 x 10 sheet of 50 x 50 cells is 500 pixels wide; at 128 x 128, 50 * 128 = 6400 is below
    // 16 * 500 = 8000, so the first frames are shown instead.
    const uint64_t least = longer < SHEET_THUMBNAIL_MIN ? longer : SHEET_THUMBNAIL_MIN;
    /* The cell's longer side, scaled as the sheet is along its tighter
     * side: longer * min(width / W, height / H) >= least. */
    if (longer * width >= least * sheet.width && longer * height >= least * sheet.height)
        return whole;
    // With those cells want is 32, and 128 * 50 / (50 * 32) = 4 columns and 4 rows fit, a grid of
    // 16 frames.
    const uint64_t want = longer < SHEET_THUMBNAIL_CELL ? longer : SHEET_THUMBNAIL_CELL;

    /* Cells of cw * want / longer x ch * want / longer pixels. */
    uint64_t columns = (uint64_t)width * longer / (cw * want);
    uint64_t rows = (uint64_t)height * longer / (ch * want);
    // At least one cell is shown even when none fits, and no more columns than frames, so no
    // column is empty.
    columns = columns < 1 ? 1 : columns > sheet.count ? sheet.count : columns;
    rows = rows < 1 ? 1 : rows;
    uint64_t shown = columns * rows < sheet.count ? columns * rows : sheet.count;
    // Rows the frames do not reach are dropped: 10 frames in 4 columns need 3 rows though 4 may
    // fit.
    rows = (shown + columns - 1) / columns;
    SheetLayout first{(uint32_t)shown,        (uint32_t)columns,
                      (uint32_t)rows,         sheet.cell_width,
                      sheet.cell_height,      (uint32_t)(columns * cw),
                      (uint32_t)(rows * ch)};

    /* As large as fits, by the tighter side, never above its own size. */
    uint64_t w, h;
    if ((uint64_t)width * first.height <= (uint64_t)height * first.width) {
        w = width < first.width ? width : first.width;
        h = (uint64_t)first.height * w / first.width;
    } else {
        h = height < first.height ? height : first.height;
        w = (uint64_t)first.width * h / first.height;
    }
    // The division can round a thin grid's short side to 0, which shrink_begin would refuse.
    w = w < 1 ? 1 : w > width ? width : w;
    h = h < 1 ? 1 : h > height ? height : h;
    return SheetView{first, (uint32_t)((width - w) / 2), (uint32_t)((height - h) / 2),
                     (uint32_t)w, (uint32_t)h};
}

bool sheet_shrunk_to_rgba(C16Sprite *sprite, const SheetLayout &layout, uint32_t width,
                          uint32_t height, uint8_t *dst, size_t stride, std::string *reason)
{
    Shrink s;
    if (!shrink_begin(&s, layout.width, layout.height, width, height, 4, dst, stride, reason))
        return false;
    const uint32_t count = layout.count < sprite->count ? layout.count : sprite->count;
    for (uint32_t y = 0; y < layout.height; y++) {
        const uint32_t first = y / layout.cell_height * layout.columns;
        const uint32_t line = y % layout.cell_height;
        for (uint32_t i = first; i < first + layout.columns && i < count; i++) {
            C16Image *frame = sprite->images[i];
            if (frame != NULL && line < frame->height &&
                !shrink_add_line(&s, (i - first) * layout.cell_width, frame, (uint16_t)line,
                                 reason))
                return false;
        }
        // Called for rows without frame pixels too, since a result row is written only when its
        // last source row ends here.
        shrink_end_row(&s, y);
    }
    return true;
}
