/*
 * Runs the BLK background load and save procedures of the plug-in against a fake GIMP, then checks
 * both the files written and the calls the fake recorded. Saving tests build an image in the fake,
 * save one drawable and read the file back as 128 x 128 tiles of 16-bit words; loading tests write
 * a file first and inspect the image that appears. The fake's state is global, so tests that loop
 * over several cases reset it before building the next image, and ids taken before a reset must
 * not be used after it. Tiles are stored column by column, which is why tile indices below are
 * computed as column * rows + row.
 */
#include <cstdio>

#include "formats.h"
#include "support.h"

namespace {

// Fixture for the tests below. Its two helpers supply a picture in which every tile has its own
// colour, so a misplaced tile shows up, and a shortcut to the save procedure.
class BackgroundTest : public PluginTest {
protected:
    /* An RGB drawable whose pixel (x, y) is coloured after the tile it falls
     * in: red from the column of tiles, green from the row. */
    static std::vector<uint8_t> tile_coloured(int w, int h)
    {
        std::vector<uint8_t> px;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                px.insert(px.end(),
                          {(uint8_t)(8 * (x / 128 + 1)), (uint8_t)(4 * (y / 128 + 1)), 8});
        return px;
    }
    // Goes through the procedure by its registered name, so the handling of arguments and run mode
    // is exercised too. The default is non-interactive; tests of the dialogue and message paths
    // pass another mode.
    Reply save(gint32 image, gint32 drawable, const std::string &file,
               gint32 run_mode = GIMP_RUN_NONINTERACTIVE)
    {
        return call(blk_format, "file_blk_save",
                    save_args(run_mode, image, drawable, file.c_str()));
    }
};

// Builds a full-size tile of 128 * 128 = 16384 words that all hold the same raw 565 value.
Frame tile(uint16_t word)
{
    return Frame{128, 128, std::vector<uint16_t>(128 * 128, word)};
}

TEST_F(BackgroundTest, DrawableIsCutIntoTilesColumnByColumnAndPaddedBlack)
{
    gint32 image = fake::new_image(300, 200);
    gint32 drawable = fake::add_layer(image, 300, 200, GIMP_RGB_IMAGE, tile_coloured(300, 200));
    std::string file = path("room.blk");
    Reply r = save(image, drawable, file);
    ASSERT_EQ(r.status, GIMP_PDB_SUCCESS);

    C16Sprite *sprite = c16_sprite_new_from_file(file.c_str(), C16_FILE_BLK);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(c16_sprite_get_flags(sprite), 1u);
    // 300 pixels need three tiles across (2 * 128 = 256 is too few) and 200 need two down, giving
    // six tiles in all.
    EXPECT_EQ(c16_sprite_get_blk_width(sprite), 3);
    EXPECT_EQ(c16_sprite_get_blk_height(sprite), 2);
    EXPECT_EQ(c16_sprite_get_count(sprite), 6);
    c16_sprite_free(sprite);

    std::vector<Frame> tiles = read_frames(file, C16_FILE_BLK);
    ASSERT_EQ(tiles.size(), 6u);
    for (int tx = 0; tx < 3; tx++) {
        for (int ty = 0; ty < 2; ty++) {
            SCOPED_TRACE("tile " + std::to_string(tx) + "," + std::to_string(ty));
            // Two tiles per column: tile (1, 0) is at index 2, not 1. Row-by-row order would put
            // another colour here and fail.
            const Frame &t = tiles[tx * 2 + ty];
            ASSERT_EQ(t.width, 128);
            ASSERT_EQ(t.height, 128);
            uint16_t colour = rgb565(8 * (tx + 1), 4 * (ty + 1), 8);
            for (int k = 0; k < 128; k++) {
                for (int x = 0; x < 128; x++) {
                    // In the last tile, (2, 1), the picture covers 300 - 256 = 44 columns and 200
                    // - 128 = 72 rows; the rest must be 0.
                    bool inside = tx * 128 + x < 300 && ty * 128 + k < 200;
                    uint16_t want = inside ? colour : 0;
                    if (t.words[k * 128 + x] != want) {
                        ADD_FAILURE() << "pixel " << x << "," << k;
                        // Ends the outer loop as well, so a wrong tile reports its first bad pixel
                        // instead of up to 16384 of them. ADD_FAILURE does not stop the test, so
                        // the remaining tiles are still compared.
                        k = 128;
                        break;
                    }
                }
            }
        }
    }
    /* The drawable's own image is not copied, and a band of tiles' rows goes
     * per call, the last one what is left of the drawable. */
    EXPECT_TRUE(gimp().exports.empty());
    EXPECT_TRUE(gimp().deleted_images.empty());
    EXPECT_EQ(gimp().images.size(), 1u);
    EXPECT_EQ(gimp().progress_texts, std::vector<std::string>{"Saving room.blk, please wait..."});
    // Progress follows the rows done: 128 of 200 is 0.64 after the first band, then 1.0.
    EXPECT_EQ(gimp().progress_values, (std::vector<double>{128 / 200.0, 1.0}));
    ASSERT_EQ(gimp().rects_get.size(), 2u);
    EXPECT_EQ(gimp().rects_get[0].y, 0);
    EXPECT_EQ(gimp().rects_get[0].height, 128);
    EXPECT_EQ(gimp().rects_get[1].y, 128);
    EXPECT_EQ(gimp().rects_get[1].height, 72);
    // The braces make a list with one element, 2 * (4 + 1) = 10, meaning one request for a cache
    // of ten tiles: two rows of 64-pixel tiles across the drawable.
    EXPECT_EQ(gimp().tile_cache, std::vector<gulong>{2 * (300 / 64 + 1)});
}

/* A channel chosen as the drawable (a selection mask, a layer mask) is
 * saved as the grey picture it is, without an export step. */
TEST_F(BackgroundTest, AChannelIsSavedAsAGreyBackground)
{
    gint32 image = fake::new_image(130, 2);
    fake::add_layer(image, 130, 2, GIMP_RGB_IMAGE);
    std::vector<uint8_t> grey(130 * 2);
    // The 260 pixels run through all grey levels and wrap: pixel (129, 1) is index 259 and holds
    // 3. The second row therefore differs from the first, so a wrong row offset is noticed.
    for (size_t i = 0; i < grey.size(); i++)
        grey[i] = (uint8_t)(i % 256);
    gint32 channel = fake::add_channel(image, 130, 2, grey);
    std::string file = path("mask.blk");
    Reply r = save(image, channel, file);
    ASSERT_EQ(r.status, GIMP_PDB_SUCCESS) << r.message;
    EXPECT_TRUE(gimp().exports.empty());
    std::vector<Frame> tiles = read_frames(file, C16_FILE_BLK);
    ASSERT_EQ(tiles.size(), 2u);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 256; x++) {
            uint16_t want = 0;
            if (x < 130 && y < 2) {
                int v = grey[(size_t)y * 130 + x];
                want = rgb565(v, v, v);
            }
            ASSERT_EQ(tiles[x / 128].words[(size_t)y * 128 + x % 128], want) << x << "," << y;
        }
}

TEST_F(BackgroundTest, GridsAtTheTileEdge)
{
    struct Case {
        int w, h, across, down;
    };
    // The sizes sit on and just past a tile border: 128 fits one tile exactly, while a single
    // extra pixel, as in 129 or 257, costs a whole further tile.
    static const Case cases[] = {
        {128, 128, 1, 1}, {129, 128, 2, 1}, {1, 1, 1, 1}, {128, 257, 1, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        fake::reset();
        gint32 image = fake::new_image(c.w, c.h);
        std::vector<uint8_t> white((size_t)c.w * c.h * 3, 255);
        gint32 drawable = fake::add_layer(image, c.w, c.h, GIMP_RGB_IMAGE, white);
        std::string file = path("edge.blk");
        ASSERT_EQ(save(image, drawable, file).status, GIMP_PDB_SUCCESS);
        std::vector<Frame> tiles = read_frames(file, C16_FILE_BLK);
        ASSERT_EQ(tiles.size(), (size_t)(c.across * c.down));
        for (int tx = 0; tx < c.across; tx++)
            for (int ty = 0; ty < c.down; ty++) {
                const Frame &t = tiles[tx * c.down + ty];
                size_t white_pixels = 0;
                for (int k = 0; k < 128; k++)
                    for (int x = 0; x < 128; x++)
                        if (t.words[k * 128 + x] == 0xFFFF)
                            white_pixels++;
                // The part of this tile that the picture covers. For 129 x 128 the second tile
                // gets 1 column and 128 rows, so 128 white pixels; for 128 x 257 the third gets
                // 128 columns and 1 row.
                int cols = std::min(128, c.w - tx * 128), rows = std::min(128, c.h - ty * 128);
                EXPECT_EQ(white_pixels, (size_t)cols * rows);
                // The count alone does not say where the white pixels are; this ties them to the
                // top left corner.
                EXPECT_EQ(t.words[0], 0xFFFF);
            }
    }
}

TEST_F(BackgroundTest, OnlyTheGivenRgbDrawableIsSaved)
{
    gint32 image = fake::new_image(128, 128);
    gint32 drawable = fake::add_layer(image, 128, 128, GIMP_RGB_IMAGE,
                                      std::vector<uint8_t>(128 * 128 * 3, 255));
    fake::add_layer(image, 128, 128, GIMP_RGBA_IMAGE); /* above it, transparent */
    std::string file = path("one.blk");
    ASSERT_EQ(save(image, drawable, file).status, GIMP_PDB_SUCCESS);
    std::vector<Frame> tiles = read_frames(file, C16_FILE_BLK);
    ASSERT_EQ(tiles.size(), 1u);
    // One white tile shows that the pixels came from the drawable passed in, untouched by the
    // layer above it.
    EXPECT_EQ(tiles[0].words, std::vector<uint16_t>(128 * 128, 0xFFFF));
    EXPECT_TRUE(gimp().exports.empty());
}

TEST_F(BackgroundTest, OtherDrawablesGoThroughTheExportStepAsRgbOnly)
{
    struct Case {
        const char *what;
        GimpImageType type;
        GimpExportReturn export_result;
        const char *display;
        gint32 run_mode;
        GimpPDBStatusType status;
        // Whether the user interface must be initialised before the export step. In the table this
        // holds for the cases that have a display; an interactive run without one must go on as a
        // batch.
        bool ui;
    };
    static const Case cases[] = {
        {"rgba", GIMP_RGBA_IMAGE, GIMP_EXPORT_EXPORT, nullptr, GIMP_RUN_NONINTERACTIVE,
         GIMP_PDB_SUCCESS, false},
        {"grey in batch", GIMP_GRAY_IMAGE, GIMP_EXPORT_EXPORT, nullptr, GIMP_RUN_INTERACTIVE,
         GIMP_PDB_SUCCESS, false},
        {"indexed with a display", GIMP_INDEXED_IMAGE, GIMP_EXPORT_EXPORT, ":0",
         GIMP_RUN_INTERACTIVE, GIMP_PDB_SUCCESS, true},
        {"cancelled", GIMP_GRAY_IMAGE, GIMP_EXPORT_CANCEL, ":0", GIMP_RUN_WITH_LAST_VALS,
         GIMP_PDB_CANCEL, true},
        {"ignored", GIMP_GRAYA_IMAGE, GIMP_EXPORT_IGNORE, nullptr, GIMP_RUN_NONINTERACTIVE,
         GIMP_PDB_EXECUTION_ERROR, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        gimp().export_result = c.export_result;
        gimp().display_name = c.display;
        gint32 image = fake::new_image(130, 2);
        gint32 drawable = fake::add_layer(image, 130, 2, c.type);
        // A reference into the fake, so the fill below changes the drawable itself. Filling every
        // byte also sets any alpha to 255, which makes those layers opaque.
        std::vector<uint8_t> &px = fake::pixels(drawable);
        std::fill(px.begin(), px.end(), 255);
        std::string file = path("x.blk");
        // The cases share one file name, and earlier ones succeed. Without this, a file left by
        // them would make the cancelled and ignored cases look as if they had written one.
        std::remove(file.c_str());
        Reply r = save(image, drawable, file, c.run_mode);
        EXPECT_EQ(r.status, c.status);
        ASSERT_EQ(gimp().exports.size(), 1u);
        EXPECT_EQ(gimp().exports[0].drawable, drawable);
        EXPECT_EQ(gimp().exports[0].format_name, "Creatures BLK background");
        EXPECT_EQ(gimp().exports[0].capabilities, GIMP_EXPORT_CAN_HANDLE_RGB);
        EXPECT_EQ(gimp().exports[0].ui_ready, c.ui);
        EXPECT_EQ(gimp().ui_inits, c.ui ? std::vector<std::string>{"blkimage"}
                                        : std::vector<std::string>{});
        EXPECT_EQ(gimp().images.size(), 1u) << "the exported copy is deleted";
        EXPECT_EQ(file_exists(file), c.status == GIMP_PDB_SUCCESS);
        /* A person who can read it is told of the padding; a batch is not. */
        bool told = c.run_mode == GIMP_RUN_INTERACTIVE && c.display != nullptr &&
                    c.status == GIMP_PDB_SUCCESS;
        ASSERT_EQ(gimp().messages.size(), told ? 1u : 0u);
        if (told) {
            EXPECT_EQ(gimp().messages[0],
                      "The image is 130 x 2 pixels. A BLK background is made of whole tiles of "
                      "128 x 128, so it is saved as 256 x 128 pixels (2 x 1 tiles), padded with "
                      "black on the right and at the bottom.");
        }
        if (c.status == GIMP_PDB_SUCCESS) {
            std::vector<Frame> tiles = read_frames(file, C16_FILE_BLK);
            ASSERT_EQ(tiles.size(), 2u);
            // Pixel 128 of the picture, the first in the second tile, is white; word 2 would be
            // pixel 130, the first column of padding.
            EXPECT_EQ(tiles[1].words[0], 0xFFFF);
            EXPECT_EQ(tiles[1].words[2], 0);
        }
    }
}

TEST_F(BackgroundTest, GridsBeyondSixteenBitsAreRefusedWithoutAFile)
{
    struct Case {
        int w, h;
    };
    // Each grid has 65536 tiles, one more than a 16-bit count can hold. In the first, both sides
    // are 256 tiles and fit, so only the product gives it away; in the other two a side is too
    // long as well.
    static const Case cases[] = {{256 * 128, 256 * 128}, {65536 * 128, 1}, {128, 65536 * 128}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        fake::reset();
        gint32 image = fake::new_image(c.w, c.h);
        gint32 drawable = fake::add_layer(image, c.w, c.h, GIMP_RGB_IMAGE);
        std::string file = path("huge.blk");
        Reply r = save(image, drawable, file);
        EXPECT_EQ(r.status, GIMP_PDB_EXECUTION_ERROR);
        EXPECT_NE(r.message.find("a background holds at most 65535"), std::string::npos)
            << r.message;
        EXPECT_FALSE(file_exists(file));
        // The refusal has to come before any pixels are read, not after a long run over the
        // drawable.
        EXPECT_TRUE(gimp().rects_get.empty());
    }
}

TEST_F(BackgroundTest, LoadJoinsTheTilesIntoOneBackgroundLayer)
{
    // The backslashes matter for the progress text checked below, which shows just the part after
    // the last one, while the image keeps the full name.
    std::string file = path("C:\\bg\\room.blk");
    /* 2 across, 1 down: the right tile has a transparent first pixel. */
    Frame right = tile(0x0800);
    right.words[0] = 0;
    write_background(file, 2, 1, {tile(0xFFFF), right});
    Reply r = call(blk_format, "file_blk_load", load_args(file.c_str()));
    ASSERT_EQ(r.status, GIMP_PDB_SUCCESS);
    // The reply holds the status and then the image id, hence values[1] below.
    ASSERT_EQ(r.count, 2);
    const fake::Image &im = gimp().images.at(r.values[1].data.d_image);
    EXPECT_EQ(im.width, 256);
    EXPECT_EQ(im.height, 128);
    EXPECT_EQ(im.filename, file);
    ASSERT_EQ(im.layers.size(), 1u);
    const fake::Layer &l = gimp().layers.at(im.layers[0]);
    EXPECT_EQ(l.name, "Background");
    EXPECT_EQ(l.type, GIMP_RGB_IMAGE);
    EXPECT_EQ(l.width, 256);
    EXPECT_EQ(l.height, 128);
    EXPECT_EQ(l.opacity, 100.0);
    EXPECT_EQ(l.mode, GIMP_LAYER_MODE_NORMAL);
    const std::vector<uint8_t> &px = fake::pixels(im.layers[0]);
    auto pixel = [&](int x, int y) {
        const uint8_t *p = &px[((size_t)y * 256 + x) * 3];
        return std::vector<uint8_t>{p[0], p[1], p[2]};
    };
    // Channels are widened by shifting, without filling the low bits: 31 becomes 31 * 8 = 248 and
    // 63 becomes 63 * 4 = 252, so white does not come back as 255.
    EXPECT_EQ(pixel(0, 0), (std::vector<uint8_t>{248, 252, 248}));
    EXPECT_EQ(pixel(127, 127), (std::vector<uint8_t>{248, 252, 248}));
    // The layer has no alpha channel, so the transparent word 0 ends up as plain black. The next
    // pixel, 0x0800, has a red field of 1 and becomes 8.
    EXPECT_EQ(pixel(128, 0), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(pixel(129, 0), (std::vector<uint8_t>{8, 0, 0}));
    EXPECT_EQ(pixel(255, 127), (std::vector<uint8_t>{8, 0, 0}));

    EXPECT_EQ(gimp().progress_texts, std::vector<std::string>{"Loading room.blk, please wait..."});
    EXPECT_EQ(gimp().progress_values, std::vector<double>{1.0});
    // Both tiles belong to the same band, so they are joined first and written with a single call
    // 256 pixels wide.
    ASSERT_EQ(gimp().rects_set.size(), 1u);
    EXPECT_EQ(gimp().rects_set[0].width, 256);
    EXPECT_EQ(gimp().rects_set[0].height, 128);
    EXPECT_EQ(gimp().tile_cache, std::vector<gulong>{2 * (256 / 64 + 1)});
}

TEST_F(BackgroundTest, SavedBackgroundLoadsBackPadded)
{
    gint32 image = fake::new_image(300, 200);
    gint32 drawable = fake::add_layer(image, 300, 200, GIMP_RGB_IMAGE, tile_coloured(300, 200));
    std::string file = path("round.blk");
    ASSERT_EQ(save(image, drawable, file).status, GIMP_PDB_SUCCESS);
    Reply r = call(blk_format, "file_blk_load", load_args(file.c_str()));
    ASSERT_EQ(r.status, GIMP_PDB_SUCCESS);
    const fake::Image &im = gimp().images.at(r.values[1].data.d_image);
    EXPECT_EQ(im.width, 384);
    EXPECT_EQ(im.height, 256);
    const std::vector<uint8_t> &loaded = fake::pixels(im.layers.at(0));
    const std::vector<uint8_t> &saved = fake::pixels(drawable);
    // The steps sample the edges without visiting each pixel: y reaches 255, the last row, and x
    // hits 299, the last column of the picture, then 322 in the padding. Exact equality is
    // possible because the colours of tile_coloured are multiples of 8, 4 and 8.
    for (int y = 0; y < 256; y += 51)
        for (int x = 0; x < 384; x += 23) {
            const uint8_t *p = &loaded[((size_t)y * 384 + x) * 3];
            std::vector<uint8_t> want{0, 0, 0};
            if (x < 300 && y < 200)
                want.assign(&saved[((size_t)y * 300 + x) * 3],
                            &saved[((size_t)y * 300 + x) * 3] + 3);
            EXPECT_EQ(std::vector<uint8_t>(p, p + 3), want) << x << "," << y;
        }
}

TEST_F(BackgroundTest, FilesThatCannotBeShownFailAndLeaveNoImage)
{
    std::string short_grid = path("short.blk"), sprite = path("frames.c16");
    std::string narrow = path("narrow.blk"), one = path("one.blk");
    write_background(short_grid, 2, 2, {tile(1), tile(2), tile(3)});
    write_background(one, 2, 1, {tile(1)});
    // The grid and the number of tiles agree here, so the width of the second tile is the sole
    // fault. The message counts tiles from 0 and calls it tile 1.
    write_background(narrow, 2, 1, {tile(1), Frame{64, 128, std::vector<uint16_t>(64 * 128, 1)}});
    write_sprite(sprite, C16_FILE_C16, {tile(1)});
    struct Case {
        std::string file;
        std::string message; /* GIMP's own message names the file */
    };
    // Not static, unlike the other tables, because the names come from path() at run time. The
    // files are written once before the loop; missing.blk is deliberately never created.
    const Case cases[] = {
        {short_grid, "The background holds 3 tiles, but its grid of 2 x 2 tiles needs 4 tiles"},
        {one, "The background holds 1 tile, but its grid of 2 x 1 tiles needs 2 tiles"},
        {narrow, "Tile 1 is 64 x 128 pixels, not 128 x 128"},
        {sprite, "The file is a C16 sprite, not a BLK background"},
        {path("missing.blk"), "Could not open the file for reading: No such file or directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        fake::reset();
        Reply r = call(blk_format, "file_blk_load", load_args(c.file.c_str()));
        EXPECT_EQ(r.status, GIMP_PDB_EXECUTION_ERROR);
        // A failed load still returns two values, here the status and the message.
        EXPECT_EQ(r.count, 2);
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(gimp().images.empty());
    }
}

} // namespace
