/* The row conversions, which turn words into bytes through a table and
 * whole-pixel stores, against the one 5-6-5 rule (word565.h). */
#include <gtest/gtest.h>

#include <vector>

#include "image.h"
#include "run.h"
#include "word565.h"

TEST(Word565, EveryWordConvertsByTheRule)
{
    /* Words 0 to 65535 in two lines; an odd width leaves pixels to the
     * byte-by-byte tail of each line. */
    const uint16_t width = 32769, height = 2;
    std::vector<std::vector<uint16_t>> lines(height, std::vector<uint16_t>(width, 0));
    for (uint32_t w = 0; w < 65536; w++)
        lines[w / width][w % width] = (uint16_t)w;
    uint16_t *rows[] = {lines[0].data(), lines[1].data()};
    C16Image *image = c16_image_new_with_pixels(width, height, rows);
    ASSERT_NE(image, nullptr);

    std::vector<uint8_t> rgb(3 * (size_t)width), rgba(4 * (size_t)width);
    for (uint16_t y = 0; y < height; y++) {
        ASSERT_EQ(c16_image_fill_line_nth_as_rgb(image, y, rgb.data()), 1);
        ASSERT_EQ(c16_image_fill_line_nth_as_rgba(image, y, rgba.data()), 1);
        for (uint32_t x = 0; x < width; x++) {
            const uint16_t w = lines[y][x];
            const uint8_t want[3] = {c16_word_red(w), c16_word_green(w), c16_word_blue(w)};
            ASSERT_EQ(0, memcmp(&rgb[3 * x], want, 3)) << std::hex << w;
            ASSERT_EQ(0, memcmp(&rgba[4 * x], want, 3)) << std::hex << w;
            ASSERT_EQ(rgba[4 * x + 3], w != 0 ? 255 : 0) << std::hex << w;
            /* And the bytes give the word back. */
            ASSERT_EQ(c16_word_from_rgb(want[0], want[1], want[2]), w);
            ASSERT_EQ(c16_run_rgb_to_16bit(want), w);
        }
    }
    c16_image_free(image);
}
