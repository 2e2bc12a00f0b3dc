/*
 * Runs the thumbnail procedures on sprite and background files written for the purpose and checks
 * both the reply and the preview's pixels. Each test writes a file through the helpers of
 * support.cpp, calls thumb(), which goes through plugin_run and sorts the reply into a ThumbReply,
 * and follows the returned image id to its layer in fake::state(). The width and height in the
 * reply describe the full-size image, while those of the fake image describe the preview, and the
 * tests keep the two apart. Sprites are expected as RGBA with word 0 transparent, backgrounds as
 * plain RGB.
 */
#include "formats.h"
#include "support.h"

namespace {

/* What a thumbnail procedure answers: status, image, full width and height,
 * layer type and number of layers. */
struct ThumbReply {
    // The defaults stand for no answer: a call that returns nothing leaves an error status and an
    // image id of -1, so it cannot pass for a success.
    GimpPDBStatusType status = GIMP_PDB_CALLING_ERROR;
    int count = 0;
    gint32 image = -1;
    gint32 width = 0, height = 0, type = -1, layers = 0;
    std::string message;
};

ThumbReply thumb(const PluginFormat &format, const std::string &file, gint32 size)
{
    GimpParam args[2] = {};
    args[0].type = GIMP_PDB_STRING;
    args[0].data.d_string = const_cast<gchar *>(file.c_str());
    args[1].type = GIMP_PDB_INT32;
    args[1].data.d_int32 = size;
    gint n = -1;
    GimpParam *values = nullptr;
    // Calls plugin_run directly, because call() keeps two values and a thumbnail reply has six.
    // Arguments are the file name and then the size, as registered.
    plugin_run(&format, format.thumb_name, 2, args, &n, &values);
    ThumbReply r;
    r.count = n;
    if (values == nullptr || n < 1)
        return r;
    r.status = values[0].data.d_status;
    if (n == 2 && values[1].type == GIMP_PDB_STRING)
        r.message = values[1].data.d_string;
    // Six values are the status and the five declared results. With another count the fields keep
    // their defaults, so tests check status before they use image.
    if (n == 6) {
        EXPECT_EQ(values[1].type, GIMP_PDB_IMAGE);
        for (int i = 2; i < 6; i++)
            EXPECT_EQ(values[i].type, GIMP_PDB_INT32);
        r.image = values[1].data.d_image;
        r.width = values[2].data.d_int32;
        r.height = values[3].data.d_int32;
        r.type = values[4].data.d_int32;
        r.layers = values[5].data.d_int32;
    }
    return r;
}

/* A frame whose every pixel has its own 5-6-5 word, none of them 0. */
Frame patterned(int w, int h, int seed)
{
    Frame f{w, h, {}};
    // Steps of 37 keep the words distinct as long as they do not wrap past 65535. The 10 by 20
    // frame with seed 1 runs from 3113 to 3113 + 37 * 199 = 10476.
    for (int i = 0; i < w * h; i++)
        f.words.push_back((uint16_t)(0x0841 + 37 * i + 1000 * seed));
    return f;
}

Frame tile(uint16_t word)
{
    return Frame{128, 128, std::vector<uint16_t>(128 * 128, word)};
}

/* A layer's pixel (x, y), bpp bytes. */
std::vector<uint8_t> pixel(gint32 layer, int x, int y)
{
    const fake::Layer &l = fake::state().layers.at(layer);
    int bpp = fake::bytes_per_pixel(l.type);
    // Offset counted in whole rows, then pixels, then bytes: (63, 63) in a 64-wide RGB layer
    // starts at (63 * 64 + 63) * 3 = 12285.
    const uint8_t *p = &fake::pixels(layer)[((size_t)y * l.width + x) * bpp];
    return std::vector<uint8_t>(p, p + bpp);
}

class ThumbnailTest : public PluginTest {};

} // namespace

TEST_F(ThumbnailTest, SpriteShowsItsFirstFrameAndTellsTheFullSize)
{
    for (const PluginFormat *format : {&c16_format, &s16_format}) {
        SCOPED_TRACE(format->extension);
        // Both formats run in one test, so the state left by the first is cleared before the
        // second.
        fake::reset();
        C16FileType kind = format == &c16_format ? C16_FILE_C16 : C16_FILE_S16;
        std::string file = path(std::string("walk.") + format->extension);
        Frame first = patterned(10, 20, 1);
        first.words[3] = 0; /* one transparent pixel */
        // The widest frame is the second and the tallest is the first, so the full size of 30 by
        // 20 belongs to no single frame; it can only come from taking each maximum over the
        // frames.
        write_sprite(file, kind, {first, patterned(30, 5, 2), patterned(7, 7, 3)});

        ThumbReply r = thumb(*format, file, 128);
        ASSERT_EQ(r.status, GIMP_PDB_SUCCESS) << r.message;
        ASSERT_EQ(r.count, 6);
        EXPECT_EQ(r.width, 30);
        EXPECT_EQ(r.height, 20);
        EXPECT_EQ(r.type, GIMP_RGBA_IMAGE);
        EXPECT_EQ(r.layers, 3);

        const fake::Image &image = gimp().images.at(r.image);
        // The preview has the first frame's own size: 10 by 20 fits within 128 and is not
        // enlarged.
        EXPECT_EQ(image.width, 10);
        EXPECT_EQ(image.height, 20);
        ASSERT_EQ(image.layers.size(), 1u);
        gint32 layer = image.layers[0];
        ASSERT_EQ(gimp().layers.at(layer).type, GIMP_RGBA_IMAGE);
        for (int y = 0; y < 20; y++) {
            for (int x = 0; x < 10; x++) {
                uint16_t w = first.words[(size_t)y * 10 + x];
                // Each channel is moved to the top of its byte with zeros below. The first word,
                // 3113 or 0x0C29, has red 1, green 33 and blue 9, which gives 8, 132 and 72.
                std::vector<uint8_t> want =
                    w == 0 ? std::vector<uint8_t>{0, 0, 0, 0}
                           : std::vector<uint8_t>{(uint8_t)((w >> 8) & 0xF8),
                                                  (uint8_t)((w >> 3) & 0xFC),
                                                  (uint8_t)((w & 0x1F) << 3), 255};
                ASSERT_EQ(pixel(layer, x, y), want) << x << "," << y;
            }
        }
    }
}

/* 3 x 2 tiles of one colour each: every preview pixel inside a tile's area
 * shows that tile's colour, placed column by column. */
TEST_F(ThumbnailTest, BackgroundIsScaledFromItsTiles)
{
    std::string file = path("room.blk");
    // x is the outer loop because tiles are stored column by column: (0,0), (0,1), (1,0) and so
    // on. The colours are multiples of 8, 4 and 8, so rgb565 loses nothing and they can be
    // compared exactly.
    std::vector<Frame> tiles;
    for (int x = 0; x < 3; x++)
        for (int y = 0; y < 2; y++)
            tiles.push_back(tile(rgb565(80 * x + 8, 120 * y + 4, 200)));
    write_background(file, 3, 2, tiles);

    // The longer side becomes the size asked for and the other is rounded down: 256 * 128 / 384 =
    // 85. A size of 1000 stops at the full 384 by 256, and a size of 1 keeps a height of 1 where
    // rounding down would give 0.
    static const struct {
        gint32 size;
        int width, height;
    } cases[] = {{128, 128, 85}, {256, 256, 170}, {384, 384, 256}, {1000, 384, 256}, {1, 1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        ThumbReply r = thumb(blk_format, file, c.size);
        ASSERT_EQ(r.status, GIMP_PDB_SUCCESS) << r.message;
        EXPECT_EQ(r.width, 384);
        EXPECT_EQ(r.height, 256);
        EXPECT_EQ(r.type, GIMP_RGB_IMAGE);
        // The six tiles are joined into one picture, so the background counts as a single layer.
        EXPECT_EQ(r.layers, 1);
        const fake::Image &image = gimp().images.at(r.image);
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        ASSERT_EQ(image.layers.size(), 1u);
        gint32 layer = image.layers[0];
        EXPECT_EQ(gimp().layers.at(layer).type, GIMP_RGB_IMAGE);
        // A single pixel covers all six tiles, so it has no one tile's colour to compare with.
        if (c.size == 1)
            continue;
        for (int x = 0; x < 3; x++) {
            for (int y = 0; y < 2; y++) {
                /* the middle of the tile's area */
                int px = (int)((x * 128 + 64) * (long)c.width / 384);
                // For tile 2,1 at size 128 this gives px = 320 * 128 / 384 = 106 and py = 192 * 85
                // / 256 = 63. Sampling the middle stays clear of the edges, where one preview
                // pixel may cover two tiles.
                int py = (int)((y * 128 + 64) * (long)c.height / 256);
                std::vector<uint8_t> colour = {(uint8_t)(80 * x + 8), (uint8_t)(120 * y + 4), 200};
                EXPECT_EQ(pixel(layer, px, py), colour) << "tile " << x << "," << y;
            }
        }
    }
}

/* Each preview pixel is the average of what it covers: black and white
 * columns side by side give grey. */
TEST_F(ThumbnailTest, BackgroundPixelsAverageWhatTheyCover)
{
    // The width of 128 is even, so each row starts with white again and the alternation forms
    // columns. At size 64 a preview pixel covers two by two source pixels, two of them white and
    // two black.
    Frame stripes{128, 128, {}};
    for (int i = 0; i < 128 * 128; i++)
        stripes.words.push_back(i % 2 == 0 ? 0xFFFF : 0x0000);
    write_background(path("stripes.blk"), 1, 1, {stripes});
    ThumbReply r = thumb(blk_format, path("stripes.blk"), 64);
    ASSERT_EQ(r.status, GIMP_PDB_SUCCESS) << r.message;
    gint32 layer = gimp().images.at(r.image).layers[0];
    /* (248 + 0) / 2, (252 + 0) / 2, (248 + 0) / 2 */
    EXPECT_EQ(pixel(layer, 0, 0), (std::vector<uint8_t>{124, 126, 124}));
    // The last pixel covers source columns and rows 126 and 127, so this also checks the averaging
    // at the far edge.
    EXPECT_EQ(pixel(layer, 63, 63), (std::vector<uint8_t>{124, 126, 124}));
}

TEST_F(ThumbnailTest, FilesThatCannotBeReadGiveAnError)
{
    // The grid promises two tiles but the file holds one, so this file exists and still has to be
    // refused.
    write_background(path("short.blk"), 2, 1, {tile(0x1234)});
    static const struct {
        const PluginFormat *format;
        const char *file;
    } cases[] = {{&c16_format, "missing.c16"}, {&s16_format, "missing.s16"},
                 {&blk_format, "missing.blk"}, {&blk_format, "short.blk"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        ThumbReply r = thumb(*c.format, path(c.file), 128);
        EXPECT_EQ(r.status, GIMP_PDB_EXECUTION_ERROR);
        EXPECT_EQ(r.count, 2);
        EXPECT_FALSE(r.message.empty());
    }
    // There is no reset between the cases, so this covers all four calls: an image made before the
    // failure was found must have been deleted again.
    EXPECT_TRUE(gimp().images.empty() ||
                gimp().images.size() == gimp().deleted_images.size());
}

/* 5-5-5 files preview in their true colours, as they open: 0x7C00 is pure
 * red in 5-5-5, 0x03E0 pure green. */
TEST_F(ThumbnailTest, FiveFiveFiveFilesShowTheirTrueColours)
{
    write_555(path("old.s16"), C16_FILE_S16, 0, Frame{2, 1, {0x7C00, 0x8000}});
    ThumbReply r = thumb(s16_format, path("old.s16"), 128);
    ASSERT_EQ(r.status, GIMP_PDB_SUCCESS) << r.message;
    gint32 layer = gimp().images.at(r.image).layers[0];
    EXPECT_EQ(pixel(layer, 0, 0), (std::vector<uint8_t>{248, 0, 0, 255}));
    // The 5-5-5 black with bit 15 set stays opaque by way of green 4, as in load_555_test.cpp.
    EXPECT_EQ(pixel(layer, 1, 0), (std::vector<uint8_t>{0, 4, 0, 255}));

    write_555(path("old.blk"), C16_FILE_BLK, 0, tile(0x03E0), 1, 1);
    r = thumb(blk_format, path("old.blk"), 64);
    ASSERT_EQ(r.status, GIMP_PDB_SUCCESS) << r.message;
    // Green 31 of five bits comes out as 248, not the 252 of a full six-bit green, and averaging
    // equal pixels leaves it so.
    EXPECT_EQ(pixel(gimp().images.at(r.image).layers[0], 10, 10),
              (std::vector<uint8_t>{0, 248, 0}));
}

/* A frame larger than the size asked for comes scaled down to it, as the
 * background does, never at its full size. */
TEST_F(ThumbnailTest, ALargeFrameIsScaledToTheSizeAsked)
{
    std::string file = path("big.c16");
    // Red fills the top left quarter, 256 by 128, and the rest stays at word 0, transparent.
    // Scaling by 8 turns that quarter into exactly 32 by 16 preview pixels, so none of them mixes
    // red with transparent.
    Frame big{512, 256, std::vector<uint16_t>(512 * 256, 0)};
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 256; x++)
            big.words[(size_t)y * 512 + x] = rgb565(248, 0, 0);
    write_sprite(file, C16_FILE_C16, {big});
    ThumbReply r = thumb(c16_format, file, 64);
    ASSERT_EQ(r.status, GIMP_PDB_SUCCESS) << r.message;
    // The reply still gives the frame's full size although the image below is scaled.
    EXPECT_EQ(r.width, 512);
    EXPECT_EQ(r.height, 256);
    const fake::Image &image = gimp().images.at(r.image);
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 32);
    gint32 layer = image.layers.at(0);
    EXPECT_EQ(pixel(layer, 0, 0), (std::vector<uint8_t>{248, 0, 0, 255}));
    // The last red pixel of the quarter; the two checks after it take the first pixel to its right
    // and the first row below, so a shift of one pixel in either direction would show.
    EXPECT_EQ(pixel(layer, 31, 15), (std::vector<uint8_t>{248, 0, 0, 255}));
    EXPECT_EQ(pixel(layer, 32, 15), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(layer, 0, 16), (std::vector<uint8_t>{0, 0, 0, 0}));
}
