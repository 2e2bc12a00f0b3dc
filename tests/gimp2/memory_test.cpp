/* What the plug-ins hold of a frame, and what they do when memory runs out:
 * a band of rows, not the frame, and a reply that says so, not a crash. */
#include "formats.h"
#include "memory_limit.h"
#include "spritecore/frames.h"
#include "support.h"

namespace {

class MemoryTest : public PluginTest {};

/* 2048 x 4096 pixels: 32 MiB as RGBA, 16 MiB of words, in bands of 512
 * rows (4 MiB).  A diagonal of colour over transparent runs, so that every
 * band holds its own rows. */
constexpr int W = 2048, H = 4096;

Frame diagonal()
{
    Frame f{W, H, std::vector<uint16_t>((size_t)W * H, 0)};
    for (int y = 0; y < H; y++)
        f.words[(size_t)y * W + y % W] = (uint16_t)(0x0841 + y);
    return f;
}

TEST_F(MemoryTest, AFrameGoesToItsLayerABandAtATime)
{
    std::string file = path("tall.c16");
    Frame f = diagonal();
    write_sprite(file, C16_FILE_C16, {f});
    fake::MemoryLimit limit(FRAME_BAND_BYTES + 65536);
    Reply r = call(c16_format, "file_c16_load", load_args(file.c_str()));
    ASSERT_EQ(r.status, GIMP_PDB_SUCCESS) << r.message;
    EXPECT_EQ(limit.refused(), 0u);
    EXPECT_LE(limit.largest(), FRAME_BAND_BYTES);

    const uint32_t rows = frame_band_rows(W, H, 4);
    ASSERT_EQ(rows, 512u);
    ASSERT_EQ(gimp().rects_set.size(), (size_t)H / rows);
    for (size_t i = 0; i < gimp().rects_set.size(); i++) {
        EXPECT_EQ(gimp().rects_set[i].y, (int)(i * rows));
        EXPECT_EQ(gimp().rects_set[i].height, (int)rows);
    }
    const fake::Image &im = gimp().images.at(r.values[1].data.d_image);
    const std::vector<uint8_t> &px = fake::pixels(im.layers.at(0));
    size_t wrong = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const uint8_t *p = &px[((size_t)y * W + x) * 4];
            uint16_t word = f.words[(size_t)y * W + x];
            uint16_t got = p[3] == 0 ? 0 : rgb565(p[0], p[1], p[2]);
            wrong += got != word || (p[3] != 0 && p[3] != 255);
        }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(MemoryTest, ALayerIsReadABandAtATimeIntoTheFramesWords)
{
    gint32 image = fake::new_image(W, H);
    std::vector<uint8_t> rgba((size_t)W * H * 4, 0);
    for (int y = 0; y < H; y++) {
        uint8_t *p = &rgba[((size_t)y * W + y % W) * 4];
        p[0] = 200, p[1] = 100, p[2] = 50, p[3] = 255;
    }
    fake::add_layer(image, W, H, GIMP_RGBA_IMAGE, rgba);
    std::string file = path("tall.s16");
    {
        /* The words (2 bytes a pixel) and a band, not the layer's 4. */
        fake::MemoryLimit limit((size_t)W * H * 2 + 65536);
        Reply r = call(s16_format, "file_s16_save",
                       save_args(GIMP_RUN_NONINTERACTIVE, image, -1, file.c_str()));
        ASSERT_EQ(r.status, GIMP_PDB_SUCCESS) << r.message;
        EXPECT_EQ(limit.refused(), 0u);
    }
    std::vector<Frame> back = read_frames(file, C16_FILE_S16);
    ASSERT_EQ(back.size(), 1u);
    ASSERT_EQ(back[0].words.size(), (size_t)W * H);
    EXPECT_EQ(back[0].words[(size_t)4095 * W + 4095 % W], rgb565(200, 100, 50));
    EXPECT_EQ(back[0].words[1], 0);
}

/* Too little memory for a band, or for the words: EXECUTION_ERROR with a
 * reason that names the frame's size, no image and no file left. */
TEST_F(MemoryTest, TooLittleMemoryIsAFailureThatNamesTheSize)
{
    std::string c16 = path("tall.c16"), out = path("out.c16");
    write_sprite(c16, C16_FILE_C16, {diagonal()});
    const std::string says = "Not enough memory for a frame of 2048 x 4096 pixels";
    {
        fake::MemoryLimit limit(FRAME_BAND_BYTES / 2);
        Reply r = call(c16_format, "file_c16_load", load_args(c16.c_str()));
        EXPECT_EQ(r.status, GIMP_PDB_EXECUTION_ERROR);
        EXPECT_EQ(r.message, says);
        EXPECT_GT(limit.refused(), 0u);
    }
    EXPECT_TRUE(gimp().images.empty());

    gint32 image = fake::new_image(W, H);
    fake::add_layer(image, W, H, GIMP_RGBA_IMAGE);
    {
        fake::MemoryLimit limit(FRAME_BAND_BYTES + 65536);
        Reply r = call(c16_format, "file_c16_save",
                       save_args(GIMP_RUN_NONINTERACTIVE, image, -1, out.c_str()));
        EXPECT_EQ(r.status, GIMP_PDB_EXECUTION_ERROR);
        EXPECT_EQ(r.message, says);
    }
    EXPECT_FALSE(file_exists(out));
    /* The working copy went too. */
    EXPECT_EQ(gimp().images.size(), 1u);
}

} // namespace
