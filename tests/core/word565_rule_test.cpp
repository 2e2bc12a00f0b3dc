/* The savers' rule takes RGBA rows several pixels at a time: every value of
 * every channel, in every place of a wide row, against the one 5-6-5 rule. */
#include <gtest/gtest.h>

#include <vector>

#include "spritecore/frames.h"
#include "word565.h"

TEST(Word565Rule, WideRowsMakeTheWordsOfTheRule)
{
    /* Rows of 259 pixels: each channel walks 0..255 while the others take
     * values from a second and third walk, so lanes see every value. */
    const uint32_t width = 259;
    const FrameOptions options;
    for (unsigned channels : {3u, 4u}) {
        for (unsigned turn = 0; turn < 3; turn++) {
            std::vector<uint8_t> row(channels * width);
            std::vector<uint16_t> want(width);
            for (uint32_t x = 0; x < width; x++) {
                uint8_t c[3] = {(uint8_t)(x * 7 + 1), (uint8_t)(x * 13 + 5), (uint8_t)(x * 29)};
                c[turn] = (uint8_t)x;
                for (unsigned k = 0; k < 3; k++)
                    row[channels * x + k] = c[k];
                if (channels == 4)
                    row[4 * x + 3] = 255;
                /* Too dark for a word of its own: transparent by default. */
                want[x] = c16_word_from_rgb(c[0], c[1], c[2]);
            }
            std::vector<uint16_t> words(width);
            frame_words_row(row.data(), channels, width, options, nullptr, words.data());
            EXPECT_EQ(words, want) << channels << " channels, turn " << turn;
        }
    }
}
