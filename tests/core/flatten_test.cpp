#include <gtest/gtest.h>

#include "spritecore/flatten.h"

/* Values GIMP 2.10.34 gave when it flattened an RGBA picture onto its
 * background colour (gimp-image-flatten, then read back): one channel's
 * value, its alpha, the background's value in that channel, the result.
 * The first rows are where linear light computed in doubles is one off,
 * the next where the conversion back is one below its step; 8-bit "over"
 * with rounding gets most of them wrong. */
TEST(Flatten, GivesWhatGimpGave)
{
    static const struct {
        uint8_t value, alpha, background, gimp;
    } cases[] = {
        {140, 25, 0, 45},     {158, 28, 0, 55},     {127, 133, 0, 94},   {198, 171, 1, 166},
        {66, 91, 2, 39},      {203, 229, 2, 194},   {186, 118, 10, 131}, {230, 157, 36, 187},
        {217, 179, 42, 187},  {194, 178, 43, 167},  {241, 196, 70, 217}, {193, 230, 76, 186},
        {185, 40, 118, 131},  {0, 128, 255, 187},   {255, 128, 0, 188},  {128, 128, 128, 128},
        {10, 1, 200, 200},    {250, 254, 3, 250},   {77, 0, 91, 91},     {77, 255, 91, 77},
        {255, 1, 255, 255},   {0, 254, 0, 0},       {33, 66, 99, 87},    {200, 100, 50, 136},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.value << " at alpha " << (int)c.alpha
                                        << " over " << (int)c.background);
        const uint8_t rgba[4] = {c.value, c.value, c.value, c.alpha};
        uint8_t rgb[3] = {1, 2, 3};
        rgba_flatten(rgba, rgb, 1, Colour{c.background, c.background, c.background});
        EXPECT_EQ(rgb[0], c.gimp);
        EXPECT_EQ(rgb[1], c.gimp);
        EXPECT_EQ(rgb[2], c.gimp);
    }
}

/* Channels are flattened each onto its own background channel, pixel after
 * pixel; the default background is GIMP's, white. */
TEST(Flatten, ChannelsAndPixelsApart)
{
    const uint8_t rgba[8] = {140, 0, 186, 25, 255, 255, 255, 0};
    uint8_t rgb[6] = {};
    rgba_flatten(rgba, rgb, 2, Colour{0, 255, 10});
    /* 0 at 25 over 255 is 244 (8-bit "over" makes it 230) */
    EXPECT_EQ(rgb[0], 45);
    EXPECT_EQ(rgb[1], 244);
    EXPECT_EQ(rgb[2], 64);
    EXPECT_EQ(rgb[3], 0);
    EXPECT_EQ(rgb[4], 255);
    EXPECT_EQ(rgb[5], 10);
    rgba_flatten(rgba + 4, rgb, 1, GIMP_DEFAULT_BACKGROUND);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 255);
    EXPECT_EQ(rgb[2], 255);
}
