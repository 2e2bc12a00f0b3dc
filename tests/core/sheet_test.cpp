/* The sheet that shows a sprite's frames as one picture: the grid chosen,
 * where each frame lands, and the limit checked before anything is made. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "spritecore/picture.h"
#include "spritecore/sheet.h"
#include "support/sprite_files.h"

namespace {

// The frame count and cell size given to sheet_layout, then the grid expected of it.
struct GridCase {
    const char *name;
    uint16_t count, cell_width, cell_height;
    uint32_t columns, rows;
};

// Where cells have area, the grid expected is the one whose sheet comes nearest to a square. Five
// frames of 1 x 3 make 4 x 6 in four columns (1.5 to 1), against 3 x 6 in three (2 to 1) and 5 x 3
// in five (1.67 to 1). Two square frames tie between a row and a column, and the row is expected.
const GridCase GRIDS[] = {
    {"one frame is the frame", 1, 7, 9, 1, 1},
    {"two square frames side by side", 2, 10, 10, 2, 1},
    {"four square frames", 4, 10, 10, 2, 2},
    {"three square frames leave a cell", 3, 10, 10, 2, 2},
    {"three wide frames", 3, 30, 20, 2, 2},
    {"eleven frames of 4 x 3", 11, 4, 3, 3, 4},
    {"tall frames, wider grid", 5, 1, 3, 4, 2},
    {"long strips stacked", 100, 200, 10, 2, 50},
    {"tall strips in a row", 7, 1, 100, 7, 1},
    {"the largest sprite", 65535, 65535, 65535, 256, 256},
    {"no frames counts as one", 0, 5, 5, 1, 1},
    {"cells without area", 3, 0, 5, 3, 1},
};

/* GoogleTest would print the case's bytes, padding included. */
void PrintTo(const GridCase &c, std::ostream *os)
{
    *os << c.name;
}

class SheetGrid : public testing::TestWithParam<GridCase> {};

TEST_P(SheetGrid, ColumnsRowsAndSize)
{
    const GridCase &c = GetParam();
    SheetLayout l = sheet_layout(c.count, c.cell_width, c.cell_height);
    EXPECT_EQ(l.columns, c.columns);
    EXPECT_EQ(l.rows, c.rows);
    EXPECT_EQ(l.cell_width, c.cell_width);
    EXPECT_EQ(l.cell_height, c.cell_height);
    // The largest case gives 256 x 65535 = 16776960 a side, which fits 32 bits; the product of two
    // such sides does not, so an area needs 64.
    EXPECT_EQ(l.width, c.columns * c.cell_width);
    EXPECT_EQ(l.height, c.rows * c.cell_height);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SheetGrid, testing::ValuesIn(GRIDS),
                         [](const testing::TestParamInfo<GridCase> &info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, and they must differ: two cases whose names differ only in
                             // punctuation would clash.
                             std::string s = info.param.name;
                             for (char &ch : s)
                                 if (!isalnum((unsigned char)ch))
                                     ch = '_';
                             return s;
                         });

TEST(SheetGrid, CellsGoRowByRow)
{
    // Frame 4 is the first to wrap: column 4 % 4 = 0, row 4 / 4 = 1, so its origin is 0, 3 with
    // cells 3 high.
    SheetLayout l = sheet_layout(5, 1, 3);  /* 4 columns, 2 rows */
    const uint32_t expected[5][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 3}};
    for (uint32_t i = 0; i < 5; i++) {
        // 99 is no expected origin, so a coordinate left unset shows up.
        uint32_t x = 99, y = 99;
        sheet_cell_origin(l, i, &x, &y);
        EXPECT_EQ(x, expected[i][0]) << "frame " << i;
        EXPECT_EQ(y, expected[i][1]) << "frame " << i;
    }
}

/* A sprite of the given frames (words row by row, 0 transparent). */
struct FrameWords {
    uint16_t width, height;
    std::vector<uint16_t> words;
};

// Builds a C16 sprite without a file. The images and their array are handed to the sprite, and the
// tests free nothing but that. The count is cast to 16 bits, so pass at most 65535 frames.
C16Sprite *sprite_of(const std::vector<FrameWords> &frames)
{
    C16Image **images = (C16Image **)calloc(frames.size(), sizeof *images);
    for (size_t i = 0; i < frames.size(); i++)
        images[i] = image_from_words(frames[i].width, frames[i].height, frames[i].words);
    return c16_sprite_new_with_data(C16_FLAGS_C16, (uint16_t)frames.size(), C16_FILE_C16, 0, 0,
                                    NULL, images);
}

TEST(SheetOfSprite, LimitIsCheckedOnTheWholeSheet)
{
    /* Three frames of up to 30 x 20 make a sheet of 2 x 2 cells: 60 x 40. */
    C16Sprite *s = sprite_of({{30, 1, std::vector<uint16_t>(30, 0x1234)},
                              {1, 20, std::vector<uint16_t>(20, 0x1234)},
                              {2, 2, {1, 2, 3, 4}}});
    SheetLayout l{};
    std::string reason;
    // 60 x 40 is exactly 2400, so the limit itself is still allowed and one pixel less is refused.
    // The frames alone have 30, 20 and 4 pixels: only the sheet can reach the limit. Its cell
    // takes its width from the first frame and its height from the second.
    EXPECT_TRUE(sheet_of_sprite(s, 2400, &l, &reason)) << reason;
    EXPECT_EQ(l.width, 60u);
    EXPECT_EQ(l.height, 40u);
    EXPECT_FALSE(sheet_of_sprite(s, 2399, &l, &reason));
    EXPECT_EQ(reason, "a picture of 60 x 40 pixels is larger than the 2399 pixels allowed");
    c16_sprite_free(s);
}

TEST(SheetOfSprite, FramesWithoutPixelsAreRefused)
{
    C16Sprite *s = sprite_of({{0, 0, {}}, {0, 0, {}}});
    SheetLayout l{};
    std::string reason;
    EXPECT_FALSE(sheet_of_sprite(s, PICTURE_MAX_PIXELS, &l, &reason));
    EXPECT_EQ(reason, "the sprite holds no frame to show");
    c16_sprite_free(s);
}

/* Each frame in its cell's top left corner, transparent around it and in the
 * cell left over, and nothing written outside the picture's rows. */
TEST(SheetToRgba, FramesLandInTheirCells)
{
    const uint16_t R = 0xF800, G = 0x07E0, B = 0x001F;
    // The widest frame is 3 and the tallest 2, so cells are 3 x 2 and the third frame starts the
    // second row at 0, 2.
    C16Sprite *s = sprite_of({{2, 1, {R, G}}, {1, 2, {B, 0}}, {3, 1, {0, G, R}}});
    SheetLayout l{};
    std::string reason;
    ASSERT_TRUE(sheet_of_sprite(s, PICTURE_MAX_PIXELS, &l, &reason)) << reason;
    ASSERT_EQ(l.columns, 2u);
    ASSERT_EQ(l.rows, 2u);
    ASSERT_EQ(l.width, 6u);
    ASSERT_EQ(l.height, 4u);
    // A row is 24 bytes of pixels in a stride of 29; code that took the rows to be packed would
    // write over the guard bytes.
    const size_t stride = 6 * 4 + 5;  /* 5 guard bytes after each row */
    std::vector<uint8_t> pixels(stride * 4, 0);
    for (size_t y = 0; y < 4; y++)
        for (size_t k = 24; k < stride; k++)
            pixels[y * stride + k] = 0xAA;
    ASSERT_TRUE(sheet_to_rgba(s, l, pixels.data(), stride, &reason)) << reason;

    // One letter a pixel; the 'o' is the transparent second pixel of the blue frame, expected to
    // be clear like the dots around it.
    const char *map[4] = {"RG.B..", "...o..", ".GR...", "......"};
    for (size_t y = 0; y < 4; y++) {
        for (size_t x = 0; x < 6; x++) {
            const uint8_t *p = &pixels[y * stride + x * 4];
            uint8_t want[4] = {0, 0, 0, 0};
            switch (map[y][x]) {
            // Full 5-bit and 6-bit channels are shifted up with zeros below: 31 << 3 is 0xF8 and
            // 63 << 2 is 0xFC, not 255.
            case 'R': want[0] = 0xF8, want[3] = 255; break;
            case 'G': want[1] = 0xFC, want[3] = 255; break;
            case 'B': want[2] = 0xF8, want[3] = 255; break;
            default: break;
            }
            for (int k = 0; k < 4; k++)
                EXPECT_EQ(p[k], want[k]) << "pixel " << x << ", " << y << " byte " << k;
        }
        for (size_t k = 24; k < stride; k++)
            EXPECT_EQ(pixels[y * stride + k], 0xAA) << "guard byte of row " << y;
    }
    c16_sprite_free(s);
}

// The sheet's frames and the picture size asked for, then what sheet_view should answer: how many
// frames in which grid, and the place and size of the view inside the picture.
struct ViewCase {
    const char *name;
    uint16_t count, cell_width, cell_height;
    uint32_t width, height;  /* asked for */
    uint32_t frames, columns, rows, x, y, view_width, view_height;
};

// The view is scaled to fit and centred. Seven frames of 64 x 96 in one row are 448 x 96; at 30
// high that is 140 x 30, and (250 - 140) / 2 leaves x = 55. Eleven frames of 4 x 3 in 6 x 6 keep
// their size: one column and two rows, 4 x 6, with x = 1.
const ViewCase VIEWS[] = {
    {"one frame is made smaller whole", 1, 100, 100, 10, 10, 1, 1, 1, 0, 0, 10, 10},
    {"at the sheet's size, the sheet", 4, 30, 28, 60, 56, 4, 2, 2, 0, 0, 60, 56},
    {"cells of 20 pixels stay", 4, 30, 28, 40, 37, 4, 2, 2, 0, 0, 40, 37},
    /* 32 x 33 cells of 64 x 96 would be 4 pixels high; at 32 pixels high
     * 6 x 4 cells fit. */
    {"a thousand frames, the first 24", 1000, 64, 96, 128, 128, 24, 6, 4, 0, 0, 128, 128},
    /* Cells of 4 x 3 at their own size: two fit, one above the other. */
    {"small frames at their own size", 11, 4, 3, 6, 6, 2, 1, 2, 1, 0, 4, 6},
    {"where no cell fits, the first frame", 3, 64, 64, 10, 10, 1, 1, 1, 0, 0, 10, 10},
    /* Cells would be 15 pixels high in 4 x 2; at 32 high all seven fit
     * in one row, made 140 x 30. */
    {"all frames, another grid", 7, 64, 96, 250, 30, 7, 7, 1, 55, 0, 140, 30},
};

void PrintTo(const ViewCase &c, std::ostream *os)
{
    *os << c.name;
}

class SheetThumbnail : public testing::TestWithParam<ViewCase> {};

TEST_P(SheetThumbnail, WholeFramesAtASizeOneSees)
{
    const ViewCase &c = GetParam();
    SheetLayout sheet = sheet_layout(c.count, c.cell_width, c.cell_height);
    // The view carries a layout of its own, which may hold fewer frames and another grid than the
    // sheet: a thousand frames come back as 24 in 6 x 4.
    SheetView v = sheet_view(sheet, c.width, c.height);
    EXPECT_EQ(v.layout.count, c.frames);
    EXPECT_EQ(v.layout.columns, c.columns);
    EXPECT_EQ(v.layout.rows, c.rows);
    EXPECT_EQ(v.layout.cell_width, c.cell_width);
    EXPECT_EQ(v.layout.cell_height, c.cell_height);
    // The layout is measured in unscaled cells, 384 x 384 for those 24 frames; only view_width and
    // view_height carry the scaled size, 128 x 128.
    EXPECT_EQ(v.layout.width, c.columns * c.cell_width);
    EXPECT_EQ(v.layout.height, c.rows * c.cell_height);
    EXPECT_EQ(v.x, c.x);
    EXPECT_EQ(v.y, c.y);
    EXPECT_EQ(v.view_width, c.view_width);
    EXPECT_EQ(v.view_height, c.view_height);
    /* Inside the picture, never larger than its own layout. */
    EXPECT_LE(v.x + v.view_width, c.width);
    // Offset and size are checked together, since a view that is small enough could still stick
    // out at the bottom.
    EXPECT_LE(v.y + v.view_height, c.height);
    EXPECT_LE(v.view_width, v.layout.width);
    EXPECT_LE(v.view_height, v.layout.height);
}

INSTANTIATE_TEST_SUITE_P(Views, SheetThumbnail, testing::ValuesIn(VIEWS),
                         [](const testing::TestParamInfo<ViewCase> &info) {
                             std::string s = info.param.name;
                             for (char &ch : s)
                                 if (!isalnum((unsigned char)ch))
                                     ch = '_';
                             return s;
                         });

}  // namespace
