/*
 * Checks how an image is built from RGB bytes or 16-bit words, how it is handed back as RGB, RGBA
 * or word rows, and what its calls report on bad input. Expected lines are written as RunShape
 * values; lines_of turns a real image into the same shapes for comparison, while image_of goes the
 * other way and can also build images that are deliberately broken. Conversion results are plain
 * heap rows, which take_rows copies and frees. The error code c16_ERR is shared state that
 * outlives each call, so a test that checks for success first sets it to some failure value. Fatal
 * checks run in death tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "general.h"
#include "image.h"
#include "run.h"
#include "support/log_lines.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// DARK holds the largest bytes that still vanish in a 5-6-5 word: 7 >> 3, 3 >> 2 and 7 >> 3 are
// all 0. The full bytes give 0xF800, 0x07E0, 0x001F and 0xFFFF.
const Rgb RED = {255, 0, 0}, GREEN = {0, 255, 0}, BLUE = {0, 0, 255}, BLACK = {0, 0, 0},
          DARK = {7, 3, 7}, WHITE = {255, 255, 255};

/* A run as the tests describe it: type, length, and the words of a colour run. */
struct RunShape {
    // Kept as a raw number, not limited to the two known types, so that a test can describe a run
    // of type 2.
    uint16_t type;
    uint16_t length;
    // Empty for a clear run, and also for a colour run whose record has no words. The length is
    // stored separately, so the two may disagree on purpose.
    std::vector<uint16_t> pixels;

    bool operator==(const RunShape &o) const
    {
        return type == o.type && length == o.length && pixels == o.pixels;
    }
};

// GoogleTest finds this operator when a comparison fails and prints shapes such as "colour 2 f800
// f800" or "clear 3" instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const RunShape &r)
{
    os << (r.type == C16_RUN_COLOUR ? "colour " : r.type == C16_RUN_TRANSPARENT ? "clear " : "?")
       << r.length;
    // Only the words are in hex; the stream goes back to decimal after each one, or the length of
    // the next shape printed would come out in hex.
    for (uint16_t w : r.pixels)
        os << " " << std::hex << w << std::dec;
    return os;
}

// The length follows from the number of words, so a shape made here is consistent. Shapes with a
// length that doesn't match have to be written out with braces.
RunShape C(std::vector<uint16_t> words)
{
    return {C16_RUN_COLOUR, uint16_t(words.size()), words};
}

RunShape T(uint16_t length)
{
    return {C16_RUN_TRANSPARENT, length, {}};
}

/* RGB rows the test owns; ptrs() is what the library reads. */
struct RgbRows {
    std::vector<std::vector<uint8_t>> rows;
    // These point into the buffers of rows, so a copied RgbRows would still refer to the original,
    // and the object must outlive each call that reads through ptrs().
    std::vector<uint8_t *> pointers;

    explicit RgbRows(const std::vector<std::vector<Rgb>> &lines)
    {
        for (const auto &line : lines) {
            std::vector<uint8_t> row;
            for (const Rgb &p : line) {
                row.push_back(p.r);
                row.push_back(p.g);
                row.push_back(p.b);
            }
            rows.push_back(row);
        }
        // Runs after the rows are stored because push_back copies: the local row's buffer is gone
        // at the end of its iteration, and a pointer to it would dangle.
        for (auto &row : rows)
            pointers.push_back(row.data());
    }
    uint8_t **ptrs() { return pointers.data(); }
};

/* The lines as the accessors give them, which makes the records of an
 * image that keeps words. */
std::vector<std::vector<RunShape>> lines_of(C16Image *image)
{
    // Copies everything by value, so a result stays valid after the image is changed or freed.
    // Both arrays must be present unless the height is 0, as they are indexed without a check.
    std::vector<std::vector<RunShape>> out;
    const uint16_t *nums = c16_image_get_run_nums(image);
    C16Run ***runs = c16_image_get_lines_as_runs(image);
    for (uint16_t i = 0; i < image->height; i++) {
        std::vector<RunShape> line;
        for (uint16_t j = 0; j < nums[i]; j++) {
            C16Run *run = runs[i][j];
            RunShape shape{run->type, run->length, {}};
            // A run without words leaves the list empty whatever its type. For a run with words,
            // length elements are read, so the record's length must match its buffer.
            if (run->pixels != nullptr)
                shape.pixels.assign(run->pixels, run->pixels + run->length);
            line.push_back(shape);
        }
        out.push_back(line);
    }
    return out;
}

/* An image assembled run by run, as the reader does it. */
C16Image *image_of(uint16_t width, const std::vector<std::vector<RunShape>> &lines)
{
    // Nothing is checked here: run lengths may add up to more or less than the width and types may
    // be unknown, which is what several tests need. The returned image takes over the arrays, runs
    // and words, so they come from the C allocator.
    uint16_t height = uint16_t(lines.size());
    // One spare element keeps the request above zero bytes, for which calloc may return null; an
    // image of no lines would then look like one whose arrays are missing.
    uint16_t *nums = static_cast<uint16_t *>(calloc(height + 1, sizeof *nums));
    C16Run ***runs = static_cast<C16Run ***>(calloc(height + 1, sizeof *runs));
    for (uint16_t i = 0; i < height; i++) {
        nums[i] = uint16_t(lines[i].size());
        runs[i] = static_cast<C16Run **>(calloc(lines[i].size() + 1, sizeof **runs));
        for (size_t j = 0; j < lines[i].size(); j++) {
            const RunShape &s = lines[i][j];
            // Stays null for a shape without words, also when its type is colour and its length is
            // not 0.
            uint16_t *words = nullptr;
            if (!s.pixels.empty()) {
                words = static_cast<uint16_t *>(malloc(s.pixels.size() * sizeof *words));
                std::memcpy(words, s.pixels.data(), s.pixels.size() * sizeof *words);
            }
            runs[i][j] = c16_run_new_with_data(s.type, s.length, words);
        }
    }
    return c16_image_new_with_runs(width, height, nums, runs);
}

// Takes ownership of a conversion result: copies each row, frees it, then frees the pointer array.
// The length counts elements of T and not pixels, so 3 pixels are 12 for RGBA, 9 for RGB and 3 for
// words. A null result with a height above 0 would be dereferenced, so failures must be caught
// before this call.
template <typename T> std::vector<std::vector<T>> take_rows(T **rows, size_t height, size_t len)
{
    std::vector<std::vector<T>> out;
    for (size_t i = 0; i < height; i++) {
        out.emplace_back(rows[i], rows[i] + len);
        free(rows[i]);
    }
    free(rows);
    return out;
}

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint16_t>;

} // namespace

TEST(ImageFromRgb, CutsRunsWhereTheWordTurnsZeroOrNonZero)
{
    // The cut depends on the converted word and not on the bytes. In the near-black case {7, 3, 7}
    // and {1, 2, 3} both become 0 and share one clear run of 2, while {8, 0, 0} gives 8 >> 3 = 1,
    // shifted left by 11 to 0x0800, and starts a colour run.
    const struct {
        const char *name;
        std::vector<std::vector<Rgb>> rows;
        std::vector<std::vector<RunShape>> lines;
    } cases[] = {
        {"colour then black", {{RED, BLACK, BLACK}}, {{C({0xF800}), T(2)}}},
        {"red red black green", {{RED, RED, BLACK, GREEN}}, {{C({0xF800, 0xF800}), T(1), C({0x07E0})}}},
        {"four colours", {{RED, GREEN, BLUE, WHITE}}, {{C({0xF800, 0x07E0, 0x001F, 0xFFFF})}}},
        {"near-black is transparent", {{DARK, {1, 2, 3}, {8, 0, 0}}}, {{T(2), C({0x0800})}}},
        {"one pixel", {{BLACK}}, {{T(1)}}},
        {"no run crosses a line", {{RED, RED}, {RED, BLACK}, {BLACK, BLACK}},
         {{C({0xF800, 0xF800})}, {C({0xF800}), T(1)}, {T(2)}}},
        {"run at either end", {{BLACK, WHITE, WHITE, BLACK}}, {{T(1), C({0xFFFF, 0xFFFF}), T(1)}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RgbRows rows(c.rows);
        uint16_t width = uint16_t(c.rows[0].size());
        // A stale error is planted so that C16_ERR_NONE afterwards proves the call set the code
        // itself and didn't just leave an earlier success in place.
        c16_ERR = C16_ERR_IO;
        C16Image *image;
        EXPECT_EQ(stderr_of([&] { image = c16_image_new_with_rgb(width, uint16_t(c.rows.size()), rows.ptrs()); }), "");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(c16_ERR, C16_ERR_NONE);
        EXPECT_EQ(image->width, width);
        EXPECT_EQ(lines_of(image), c.lines);
        c16_image_free(image);
    }
}

TEST(ImageFromPixels, CutsRunsAtZeroWords)
{
    const struct {
        const char *name;
        std::vector<Words> rows;
        std::vector<std::vector<RunShape>> lines;
    } cases[] = {
        {"mixed", {{0x1234, 0x0001, 0, 0x5678}}, {{C({0x1234, 0x0001}), T(1), C({0x5678})}}},
        {"all clear", {{0, 0, 0}}, {{T(3)}}},
        {"two lines", {{0, 5}, {5, 0}}, {{T(1), C({5})}, {C({5}), T(1)}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A copy that can be written to: the table is const, while the library takes non-const row
        // pointers and the test alters a word below.
        std::vector<Words> rows = c.rows;
        std::vector<uint16_t *> ptrs;
        for (auto &r : rows)
            ptrs.push_back(r.data());
        // The row pointers carry no sizes, so width and height have to be set before the lines are
        // converted.
        C16Image *image = c16_image_new();
        c16_image_set_width(image, uint16_t(rows[0].size()));
        c16_image_set_height(image, uint16_t(rows.size()));
        c16_ERR = C16_ERR_IO;
        EXPECT_EQ(stderr_of([&] { c16_image_set_lines_as_pixels(image, ptrs.data()); }), "");
        EXPECT_EQ(c16_ERR, C16_ERR_NONE);
        EXPECT_EQ(lines_of(image), c.lines);
        // Flipping all bits is sure to change the word, and turns a leading 0 into 0xFFFF. An
        // image still reading the caller's row would then show different words or runs.
        rows[0][0] ^= 0xFFFF; /* the image keeps nothing of the rows */
        EXPECT_EQ(lines_of(image), c.lines);
        c16_image_free(image);
    }
}

/* A new image from pixel words has the lines that setting them gives, and
 * that its RGB bytes give; a missing row fails and leaves nothing behind. */
TEST(ImageFromPixels, ANewImageCutsTheSameLines)
{
    const uint16_t width = 37, height = 5;
    std::vector<Words> rows(height, Words(width));
    std::vector<std::vector<uint8_t>> rgb(height);
    // A fixed seed and unsigned arithmetic that wraps around make the same image on each run, so a
    // failure can be repeated.
    unsigned state = 7;
    for (uint16_t y = 0; y < height; y++) {
        for (uint16_t x = 0; x < width; x++) {
            state = state * 1103515245u + 12345u;
            /* Stretches of clear and coloured words, truncated RGB bytes. */
            uint16_t w = (x / 4 + y) % 3 == 0 ? 0 : (uint16_t)(1 + (state >> 16) % 0xFFFF);
            rows[y][x] = w;
            // Each channel goes to the top of its byte with the low bits 0, so no bit of the word
            // is lost. For example 0x8410 gives 128, 128, 128, and these convert back to 0x8410.
            rgb[y].push_back((uint8_t)((w >> 8) & 0xF8));
            rgb[y].push_back((uint8_t)((w >> 3) & 0xFC));
            rgb[y].push_back((uint8_t)((w & 0x1F) << 3));
        }
    }
    std::vector<uint16_t *> ptrs;
    std::vector<uint8_t *> rgb_ptrs;
    for (uint16_t y = 0; y < height; y++) {
        ptrs.push_back(rows[y].data());
        rgb_ptrs.push_back(rgb[y].data());
    }
    // Two reference images of the same picture, one made with the setters and one from RGB bytes.
    // The error code is planted only after both are done, so that it speaks for the third call
    // alone.
    C16Image *set = c16_image_new();
    c16_image_set_width(set, width);
    c16_image_set_height(set, height);
    c16_image_set_lines_as_pixels(set, ptrs.data());
    C16Image *from_rgb = c16_image_new_with_rgb(width, height, rgb_ptrs.data());
    c16_ERR = C16_ERR_IO;
    C16Image *made = nullptr;
    EXPECT_EQ(stderr_of([&] { made = c16_image_new_with_pixels(width, height, ptrs.data()); }),
              "");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    EXPECT_EQ(made->width, width);
    EXPECT_EQ(made->height, height);
    EXPECT_EQ(lines_of(made), lines_of(set));
    EXPECT_EQ(lines_of(made), lines_of(from_rgb));
    c16_image_free(made);
    c16_image_free(set);
    c16_image_free(from_rgb);

    // The first row is good, so the failure comes when one line has already been cut and there is
    // something to release.
    std::vector<uint16_t *> second_missing = {rows[0].data(), nullptr};
    // A pointer that is not null, never dereferenced, shows that the null checked below was
    // returned by the call and was not there before.
    made = reinterpret_cast<C16Image *>(1);
    EXPECT_EQ(stderr_of([&] { made = c16_image_new_with_pixels(width, 2, second_missing.data()); }),
              critical_line("run.cpp", "c16_run_new_from_pixels", "pixels != NULL"));
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
}

TEST(ImageToRows, AllThreeFormsOfOneImage)
{
    // Red comes back as 248 and not 255, since five bits are kept: 255 >> 3 = 31 and 31 << 3 =
    // 248. The clear pixels differ from black only in RGBA, where their alpha is 0 against 255 for
    // colour.
    RgbRows rows({{RED, BLACK, BLACK}});
    C16Image *image = c16_image_new_with_rgb(3, 1, rows.ptrs());
    ASSERT_NE(image, nullptr);

    c16_ERR = C16_ERR_IO;
    auto rgba = take_rows(c16_image_get_lines_as_rgba(image), 1, 12);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    EXPECT_EQ(rgba[0], (Bytes{248, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0}));

    c16_ERR = C16_ERR_IO;
    auto rgb = take_rows(c16_image_get_lines_as_rgb(image), 1, 9);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    EXPECT_EQ(rgb[0], (Bytes{248, 0, 0, 0, 0, 0, 0, 0, 0}));

    c16_ERR = C16_ERR_IO;
    auto pixels = take_rows(c16_image_get_lines_as_pixels(image), 1, 3);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    EXPECT_EQ(pixels[0], (Words{0xF800, 0, 0}));
    c16_image_free(image);
}

TEST(ImageToRows, WordsBecomeBytesWithTheirLowBitsClear)
{
    // Five-bit channels are shifted left by 3 and the six-bit green by 2, with no rounding up, so
    // 0xFFFF gives 248, 252, 248. In 0x0821 each channel is 1, which gives 8, 4, 8.
    static const struct {
        uint16_t word;
        Bytes rgba;
    } cases[] = {
        {0xFFFF, {248, 252, 248, 255}}, {0xF800, {248, 0, 0, 255}}, {0x07E0, {0, 252, 0, 255}},
        {0x001F, {0, 0, 248, 255}},     {0x8410, {128, 128, 128, 255}}, {0x0821, {8, 4, 8, 255}},
        /* A colour run read from a file may hold the word 0: opaque black. */
        {0x0000, {0, 0, 0, 255}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        // Built from a run directly because the conversions from rows would turn the word 0 into a
        // clear run, and the opaque black case could not be set up.
        C16Image *image = image_of(1, {{C({c.word})}});
        auto rgba = take_rows(c16_image_get_lines_as_rgba(image), 1, 4);
        EXPECT_EQ(rgba[0], c.rgba);
        auto rgb = take_rows(c16_image_get_lines_as_rgb(image), 1, 3);
        // RGB must be the RGBA result without its alpha byte, so one table serves both forms.
        EXPECT_EQ(rgb[0], Bytes(c.rgba.begin(), c.rgba.begin() + 3));
        auto pixels = take_rows(c16_image_get_lines_as_pixels(image), 1, 1);
        EXPECT_EQ(pixels[0], Words{c.word});
        /* and the bytes convert back to the same word */
        EXPECT_EQ(c16_run_rgb_to_16bit(rgb[0].data()), c.word);
        c16_image_free(image);
    }
}

TEST(ImageToRows, DarkPixelsComeBackClear)
{
    // The bytes 7, 3, 7 do not survive: the pixel became part of a clear run, so it returns as
    // four zeros, alpha included.
    RgbRows rows({{WHITE, DARK}});
    C16Image *image = c16_image_new_with_rgb(2, 1, rows.ptrs());
    auto rgba = take_rows(c16_image_get_lines_as_rgba(image), 1, 8);
    EXPECT_EQ(rgba[0], (Bytes{248, 252, 248, 255, 0, 0, 0, 0}));
    c16_image_free(image);
}

TEST(ImageToRows, EveryCallReturnsFreshRows)
{
    RgbRows rows({{RED, GREEN}, {BLACK, BLUE}});
    C16Image *image = c16_image_new_with_rgb(2, 2, rows.ptrs());
    // Both results are held at once, before either is freed; otherwise the allocator could hand
    // out the same address again and the comparison would prove nothing.
    uint8_t **a = c16_image_get_lines_as_rgba(image);
    uint8_t **b = c16_image_get_lines_as_rgba(image);
    // Stops the test if the arrays are the same, because the two take_rows calls below would then
    // free the same memory twice.
    ASSERT_NE(a, b);
    EXPECT_NE(a[0], b[0]);
    EXPECT_NE(a[1], b[1]);
    auto first = take_rows(a, 2, 8);
    auto second = take_rows(b, 2, 8);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first[1], (Bytes{0, 0, 0, 0, 0, 0, 248, 255}));
    c16_image_free(image);
}

TEST(ImageToRows, RoundTripsThroughEveryForm)
{
    /* Pseudo-random 5-6-5 words with stretches of zeros, several lines. */
    const uint16_t width = 37, height = 5;
    std::vector<Words> rows(height, Words(width));
    uint32_t state = 12345;
    for (auto &row : rows)
        for (auto &w : row) {
            // The multiplication wraps modulo 2^32, which is well defined for this unsigned type
            // and gives the same words each time.
            state = state * 1103515245u + 12345u;
            // The top four bits range from 0 to 15, so 5 values in 16 make a clear pixel.
            // Otherwise bits 8 to 23 form the word; if that happens to be 0 the pixel is simply
            // clear as well.
            w = (state >> 28) < 5 ? 0 : uint16_t(state >> 8);
        }
    std::vector<uint16_t *> ptrs;
    for (auto &r : rows)
        ptrs.push_back(r.data());
    C16Image *from_pixels = c16_image_new();
    c16_image_set_width(from_pixels, width);
    c16_image_set_height(from_pixels, height);
    c16_image_set_lines_as_pixels(from_pixels, ptrs.data());

    uint8_t **rgb = c16_image_get_lines_as_rgb(from_pixels);
    C16Image *from_rgb = c16_image_new_with_rgb(width, height, rgb);
    // Called only to free the rows, 3 * 37 = 111 bytes each. Doing it before the comparisons also
    // shows that the new image doesn't depend on them.
    take_rows(rgb, height, 3 * width);
    ASSERT_NE(from_rgb, nullptr);
    EXPECT_EQ(lines_of(from_rgb), lines_of(from_pixels));
    // Ends the circle from words to runs, RGB, runs and words again. Equality is exact because the
    // starting values are already 5-6-5 words, with no low bits to lose.
    EXPECT_EQ(take_rows(c16_image_get_lines_as_pixels(from_rgb), height, width), rows);
    c16_image_free(from_pixels);
    c16_image_free(from_rgb);
}

TEST(ImageFromRows, LinesLongerThanATagHoldAreOneRun)
{
    // 40000 fits in the uint16_t length but needs all sixteen bits; a length passed through a
    // signed 16-bit value, or kept in fewer bits, would come out wrong or force a split.
    const uint16_t width = 40000;
    RgbRows rows({std::vector<Rgb>(width, BLUE)});
    C16Image *image = c16_image_new_with_rgb(width, 1, rows.ptrs());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(c16_image_get_run_num_nth(image, 0), 1);
    EXPECT_EQ(c16_image_get_line_nth_runs(image, 0)[0]->length, width);
    c16_image_free(image);
}

TEST(ImageSizes, WidthZeroGivesEmptyLines)
{
    std::vector<uint8_t *> rows = {nullptr, nullptr}; /* rows of no pixels are never read */
    C16Image *image;
    // Width 0 is a warning and not an error: the image is made, the code is C16_ERR_NONE, and each
    // line exists with no runs.
    EXPECT_EQ(stderr_of([&] { image = c16_image_new_with_rgb(0, 2, rows.data()); }),
              warning_line("Image has width 0!"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    EXPECT_EQ(lines_of(image), (std::vector<std::vector<RunShape>>{{}, {}}));

    uint8_t **rgb;
    EXPECT_EQ(stderr_of([&] { rgb = c16_image_get_lines_as_rgb(image); }),
              warning_line("Image has width 0!"));
    // An empty result is still an array of two allocated rows, so callers can free it like any
    // other and can tell it from the null that means failure.
    ASSERT_NE(rgb, nullptr);
    ASSERT_NE(rgb[0], nullptr);
    ASSERT_NE(rgb[1], nullptr);
    take_rows(rgb, 2, 0);
    uint16_t **pixels;
    // The word form gives the same empty rows without a warning, unlike the RGB form just above.
    EXPECT_EQ(stderr_of([&] { pixels = c16_image_get_lines_as_pixels(image); }), "");
    ASSERT_NE(pixels, nullptr);
    take_rows(pixels, 2, 0);
    c16_image_free(image);
}

TEST(ImageSizes, HeightZeroGivesAnEmptyArray)
{
    C16Image *image;
    // With no lines to read, a null row array is accepted here, while the same null with a height
    // of 1 is refused.
    EXPECT_EQ(stderr_of([&] { image = c16_image_new_with_rgb(4, 0, nullptr); }),
              warning_line("Image has height 0!"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);

    // The conversions' warning has no exclamation mark, unlike the one given when the image is
    // made, and the word form logs nothing. The texts are compared exactly, so these differences
    // matter to callers and tests alike.
    const struct {
        const char *name;
        std::function<void *()> convert;
        std::string log;
    } cases[] = {
        {"rgb", [&] { return (void *)c16_image_get_lines_as_rgb(image); },
         warning_line("Image has height 0")},
        {"rgba", [&] { return (void *)c16_image_get_lines_as_rgba(image); },
         warning_line("Image has height 0")},
        {"pixels", [&] { return (void *)c16_image_get_lines_as_pixels(image); }, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        void *rows = nullptr;
        c16_ERR = C16_ERR_IO;
        EXPECT_EQ(stderr_of([&] { rows = c.convert(); }), c.log);
        EXPECT_NE(rows, nullptr);
        EXPECT_EQ(c16_ERR, C16_ERR_NONE);
        // With height 0 there are no rows to release, only the pointer array, so take_rows isn't
        // needed.
        free(rows);
    }
    // The two warnings are separate and the one for the width comes first. The release sits inside
    // the capture too, so it must not log anything.
    EXPECT_EQ(stderr_of([&] {
                  C16Image *both = c16_image_new_with_rgb(0, 0, nullptr);
                  c16_image_free(both);
              }),
              warning_line("Image has width 0!") + warning_line("Image has height 0!"));
    c16_image_free(image);
}

TEST(ImageFromRows, AMissingRowFailsAndLeavesNothingBehind)
{
    RgbRows good({{RED, BLACK}, {RED, BLACK}});
    const struct {
        const char *name;
        std::vector<uint8_t *> rows;
    } cases[] = {
        {"first row", {nullptr, good.pointers[1]}},
        {"second row", {good.pointers[0], nullptr}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t *> rows = c.rows;
        C16Image *image = reinterpret_cast<C16Image *>(1);
        c16_ERR = C16_ERR_NONE;
        EXPECT_EQ(stderr_of([&] { image = c16_image_new_with_rgb(2, 2, rows.data()); }),
                  critical_line("run.cpp", "c16_run_new_from_rgb", "rgb != NULL"));
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    }

    /* On an existing image the conversion gives up and keeps the old lines. */
    C16Image *image = c16_image_new_with_rgb(2, 2, good.ptrs());
    // The addresses are remembered because keeping the old lines means keeping the very same
    // arrays, not equal copies. Callers may go on using pointers they fetched before a failed
    // conversion.
    uint16_t *nums = c16_image_get_run_nums(image);
    C16Run ***runs = c16_image_get_lines_as_runs(image);
    // The good first row makes the conversion build a new line before it fails, so a version that
    // replaced lines one at a time would be noticed.
    std::vector<uint8_t *> bad = {good.pointers[0], nullptr};
    stderr_of([&] { c16_image_set_lines_as_rgb(image, bad.data()); });
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    EXPECT_EQ(image->run_nums, nums);
    EXPECT_EQ(image->runs, runs);

    std::vector<uint16_t *> no_pixels = {nullptr, nullptr};
    EXPECT_EQ(stderr_of([&] { c16_image_set_lines_as_pixels(image, no_pixels.data()); }),
              critical_line("run.cpp", "c16_run_new_from_pixels", "pixels != NULL"));
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    EXPECT_EQ(image->runs, runs);
    c16_image_free(image);
}

TEST(ImageFromRows, NoRowArrayAtAllIsRefused)
{
    C16Image *image = c16_image_new();
    c16_image_set_width(image, 2);
    c16_image_set_height(image, 1);
    // A missing array is caught in the image code itself, before any row is looked at; a missing
    // row inside an array is reported by the run code instead.
    EXPECT_EQ(stderr_of([&] { c16_image_set_lines_as_rgb(image, nullptr); }),
              critical_line("image.cpp", "c16_image_set_lines_as_rgb", "lines != NULL"));
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    EXPECT_EQ(stderr_of([&] { c16_image_set_lines_as_pixels(image, nullptr); }),
              critical_line("image.cpp", "c16_image_set_lines_as_pixels", "lines != NULL"));
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    EXPECT_EQ(image->runs, nullptr);
    // The message names the setter even though the constructor was called, which shows that the
    // constructor hands its rows to that setter and returns null when it fails.
    EXPECT_EQ(stderr_of([] { EXPECT_EQ(c16_image_new_with_rgb(2, 1, nullptr), nullptr); }),
              critical_line("image.cpp", "c16_image_set_lines_as_rgb", "lines != NULL"));
    c16_image_free(image);
}

TEST(ImageToRows, AnEmptyRunSlotFailsTheRgbForms)
{
    C16Image *image = image_of(2, {{T(1), C({1})}, {T(2)}});
    c16_run_free(image->runs[1][0]);
    image->runs[1][0] = nullptr;
    const struct {
        const char *name;
        std::function<uint8_t **()> convert;
    } cases[] = {
        {"rgb", [&] { return c16_image_get_lines_as_rgb(image); }},
        {"rgba", [&] { return c16_image_get_lines_as_rgba(image); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t **rows = reinterpret_cast<uint8_t **>(1);
        EXPECT_EQ(stderr_of([&] { rows = c.convert(); }),
                  critical_line("run.cpp", "c16_run_get_pixels", "self != NULL"));
        EXPECT_EQ(rows, nullptr); /* and the rows of line 0 were released */
        EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    }
    /* A line that claims runs but has no run array fails the same way. */
    image->run_nums[1] = 0;
    c16_run_free(image->runs[0][0]);
    c16_run_free(image->runs[0][1]);
    free(image->runs[0]);
    image->runs[0] = nullptr;
    EXPECT_EQ(stderr_of([&] { EXPECT_EQ(c16_image_get_lines_as_rgb(image), nullptr); }),
              critical_line("run.cpp", "c16_run_get_pixels", "self != NULL"));
    image->run_nums[0] = 0;
    c16_image_free(image);
}

TEST(ImageToRows, ImagesWithoutLinesAreRefused)
{
    /* Sizes set, lines never stored: what a reader that gave up leaves. */
    C16Image *image = c16_image_new();
    c16_image_set_width(image, 5);
    c16_image_set_height(image, 3);
    // The RGB forms go through the indexed accessors and the message names the one that failed;
    // the word form tests the arrays itself, so its message names the conversion.
    EXPECT_EQ(stderr_of([&] { EXPECT_EQ(c16_image_get_lines_as_rgba(image), nullptr); }),
              critical_line("image.cpp", "c16_image_get_run_num_nth",
                            "c16_image_get_run_nums(self) != NULL"));
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    EXPECT_EQ(stderr_of([&] { EXPECT_EQ(c16_image_get_lines_as_pixels(image), nullptr); }),
              critical_line("image.cpp", "c16_image_get_lines_as_pixels", "run_nums != NULL"));
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    // Three zero counts, one per line, which the image then owns. Now the line table is the
    // missing part, and it is refused even though no line claims a run.
    uint16_t *nums = static_cast<uint16_t *>(calloc(3, sizeof *nums));
    c16_image_set_run_nums(image, nums);
    EXPECT_EQ(stderr_of([&] { EXPECT_EQ(c16_image_get_lines_as_rgb(image), nullptr); }),
              critical_line("image.cpp", "c16_image_get_line_nth_runs",
                            "c16_image_get_lines_as_runs(self) != NULL"));
    EXPECT_EQ(stderr_of([&] { EXPECT_EQ(c16_image_get_lines_as_pixels(image), nullptr); }),
              critical_line("image.cpp", "c16_image_get_lines_as_pixels", "runs != NULL"));
    c16_image_free(image);
}

/* Leaves a freed block of size bytes full of non-zero bytes, which the next
 * allocation of that size usually gets (the sanitizer build fills every new
 * block anyway), so that bytes a conversion forgets to write show up. */
static void dirty_heap(size_t size)
{
    void *p = malloc(size);
    std::memset(p, 0xAA, size);
    free(p);
}

TEST(ImageToRows, ShortLinesAreClearAtTheirEndInRgbForms)
{
    /* Runs cover 2 of 20 pixels; no image the library builds looks like this. */
    C16Image *image = image_of(20, {{C({0xFFFF}), T(1)}});
    Bytes rgba_expected(80, 0), rgb_expected(60, 0);
    // The one white pixel is written in by hand and all else stays 0: the clear pixel as well as
    // the 18 pixels no run reaches. Only RGBA has a fourth byte, the 255.
    rgba_expected[0] = rgb_expected[0] = 248;
    rgba_expected[1] = rgb_expected[1] = 252;
    rgba_expected[2] = rgb_expected[2] = 248;
    rgba_expected[3] = 255;
    // The size must equal that of the row allocated next, 20 pixels of 4 bytes here and of 3 bytes
    // below, or the dirty block is unlikely to be reused.
    dirty_heap(80);
    auto rgba = take_rows(c16_image_get_lines_as_rgba(image), 1, 80);
    EXPECT_EQ(rgba[0], rgba_expected);
    dirty_heap(60);
    auto rgb = take_rows(c16_image_get_lines_as_rgb(image), 1, 60);
    EXPECT_EQ(rgb[0], rgb_expected);
    c16_image_free(image);
}

TEST(ImageAccessors, RefuseANullImage)
{
    // Each call is reduced to a long so that one loop can check them all: pointer getters give 1
    // for a pointer that isn't null, and setters return a fixed 0. The name must match the
    // function called, as it is part of the expected message.
    static const struct {
        const char *func;
        std::function<long()> call;
    } cases[] = {
        {"c16_image_get_width", [] { return long(c16_image_get_width(nullptr)); }},
        {"c16_image_set_width", [] { c16_image_set_width(nullptr, 1); return 0L; }},
        {"c16_image_get_height", [] { return long(c16_image_get_height(nullptr)); }},
        {"c16_image_set_height", [] { c16_image_set_height(nullptr, 1); return 0L; }},
        {"c16_image_get_run_nums", [] { return long(c16_image_get_run_nums(nullptr) != nullptr); }},
        {"c16_image_set_run_nums", [] { c16_image_set_run_nums(nullptr, nullptr); return 0L; }},
        {"c16_image_get_run_num_nth", [] { return long(c16_image_get_run_num_nth(nullptr, 0)); }},
        {"c16_image_set_run_num_nth", [] { c16_image_set_run_num_nth(nullptr, 0, 1); return 0L; }},
        {"c16_image_get_lines_as_runs",
         [] { return long(c16_image_get_lines_as_runs(nullptr) != nullptr); }},
        {"c16_image_set_lines_as_runs",
         [] { c16_image_set_lines_as_runs(nullptr, nullptr); return 0L; }},
        {"c16_image_get_line_nth_runs",
         [] { return long(c16_image_get_line_nth_runs(nullptr, 0) != nullptr); }},
        {"c16_image_set_line_nth_runs",
         [] { c16_image_set_line_nth_runs(nullptr, 0, nullptr); return 0L; }},
        {"c16_image_get_lines_as_rgb",
         [] { return long(c16_image_get_lines_as_rgb(nullptr) != nullptr); }},
        {"c16_image_get_lines_as_rgba",
         [] { return long(c16_image_get_lines_as_rgba(nullptr) != nullptr); }},
        {"c16_image_get_lines_as_pixels",
         [] { return long(c16_image_get_lines_as_pixels(nullptr) != nullptr); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.func);
        c16_ERR = C16_ERR_NONE;
        // Starts at a value that no entry returns on refusal, so a 0 shows that the call was made
        // and came back with 0 or null.
        long result = -1;
        EXPECT_EQ(stderr_of([&] { result = c.call(); }),
                  critical_line("image.cpp", c.func, "self != NULL"));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    }
}

TEST(ImageAccessors, IndexedOnesStopAtTheHeight)
{
    C16Image *image = image_of(1, {{T(1)}, {C({9})}});
    // Read straight from the record, so that the accessor is compared with something it did not
    // produce itself.
    C16Run **line1 = image->runs[1];

    c16_ERR = C16_ERR_IO;
    EXPECT_EQ(c16_image_get_run_num_nth(image, 1), 1);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    c16_ERR = C16_ERR_IO;
    EXPECT_EQ(c16_image_get_line_nth_runs(image, 1), line1);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);

    // With a height of 2 the valid indexes are 0 and 1. Index 2 is the first one outside and 65535
    // the largest a uint16_t can hold; both give C16_ERR_RANGE, not the null argument code.
    const struct {
        const char *func;
        std::function<long()> call;
    } cases[] = {
        {"c16_image_get_run_num_nth", [&] { return long(c16_image_get_run_num_nth(image, 2)); }},
        {"c16_image_set_run_num_nth",
         [&] { c16_image_set_run_num_nth(image, 2, 7); return 0L; }},
        {"c16_image_get_line_nth_runs",
         [&] { return long(c16_image_get_line_nth_runs(image, 2) != nullptr); }},
        {"c16_image_set_line_nth_runs",
         [&] { c16_image_set_line_nth_runs(image, 2, nullptr); return 0L; }},
        {"c16_image_get_line_nth_runs",
         [&] { return long(c16_image_get_line_nth_runs(image, 65535) != nullptr); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.func);
        long result = -1;
        EXPECT_EQ(stderr_of([&] { result = c.call(); }),
                  critical_line("image.cpp", c.func, "index < c16_image_get_height(self)"));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(c16_ERR, C16_ERR_RANGE);
    }
    // The refused setters must not have changed either line.
    EXPECT_EQ(lines_of(image), (std::vector<std::vector<RunShape>>{{T(1)}, {C({9})}}));

    // The values written are those already stored, so success can be checked while the image stays
    // consistent for the release at the end.
    c16_ERR = C16_ERR_IO;
    c16_image_set_run_num_nth(image, 0, 1);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    c16_ERR = C16_ERR_IO;
    c16_image_set_line_nth_runs(image, 1, line1);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    c16_image_free(image);
}

TEST(ImageAccessors, IndexedOnesRefuseMissingArrays)
{
    // The indexes used below are under the height of 2, so the range check passes and the missing
    // array is what gets reported.
    C16Image *image = c16_image_new_with_runs(3, 2, nullptr, nullptr);
    const struct {
        const char *func;
        const char *cond;
        std::function<long()> call;
    } cases[] = {
        {"c16_image_get_run_num_nth", "c16_image_get_run_nums(self) != NULL",
         [&] { return long(c16_image_get_run_num_nth(image, 1)); }},
        {"c16_image_set_run_num_nth", "c16_image_get_run_nums(self) != NULL",
         [&] { c16_image_set_run_num_nth(image, 0, 1); return 0L; }},
        {"c16_image_get_line_nth_runs", "c16_image_get_lines_as_runs(self) != NULL",
         [&] { return long(c16_image_get_line_nth_runs(image, 0) != nullptr); }},
        {"c16_image_set_line_nth_runs", "c16_image_get_lines_as_runs(self) != NULL",
         [&] { c16_image_set_line_nth_runs(image, 1, nullptr); return 0L; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.func);
        long result = -1;
        EXPECT_EQ(stderr_of([&] { result = c.call(); }),
                  critical_line("image.cpp", c.func, c.cond));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    }
    c16_image_free(image);
}

TEST(ImageAccessors, SettersAndGettersReportSuccess)
{
    C16Image *image = c16_image_new();
    EXPECT_EQ(image->width, 0);
    EXPECT_EQ(image->height, 0);
    EXPECT_EQ(image->run_nums, nullptr);
    EXPECT_EQ(image->runs, nullptr);
    // Zeroed single elements agree with the height of 1 set below: one line, no runs, no run
    // array. Once set, both blocks belong to the image and go with it.
    uint16_t *nums = static_cast<uint16_t *>(calloc(1, sizeof *nums));
    C16Run ***runs = static_cast<C16Run ***>(calloc(1, sizeof *runs));
    // The order matters: the getters at the end read what the setters before them stored. 65535
    // checks that the largest width is kept whole.
    const std::function<void()> steps[] = {
        [&] { c16_image_set_width(image, 65535); },
        [&] { c16_image_set_height(image, 1); },
        [&] { c16_image_set_run_nums(image, nums); },
        [&] { c16_image_set_lines_as_runs(image, runs); },
        [&] { EXPECT_EQ(c16_image_get_width(image), 65535); },
        [&] { EXPECT_EQ(c16_image_get_height(image), 1); },
        [&] { EXPECT_EQ(c16_image_get_run_nums(image), nums); },
        [&] { EXPECT_EQ(c16_image_get_lines_as_runs(image), runs); },
    };
    for (const auto &step : steps) {
        // Planted again before each step, so one call that leaves the code alone can't hide behind
        // the success of the one before.
        c16_ERR = C16_ERR_IO;
        step();
        EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    }
    c16_image_free(image);
}

TEST(ImageFree, WhatTheReleasesLeaveInTheErrorCode)
{
    EXPECT_EQ(stderr_of([] {
                  // Releasing null does nothing and leaves the error code as it was, so cleanup on
                  // a failure path doesn't wipe out the reason. Releasing a real image with
                  // c16_image_free resets it to C16_ERR_NONE.
                  c16_ERR = C16_ERR_RANGE;
                  c16_image_free(nullptr);
                  EXPECT_EQ(c16_ERR, C16_ERR_RANGE);
                  c16_image_free_wo_data(nullptr);
                  EXPECT_EQ(c16_ERR, C16_ERR_RANGE);

                  c16_image_free(c16_image_new());
                  EXPECT_EQ(c16_ERR, C16_ERR_NONE);

                  /* Sizes but no lines: only the record to release. */
                  C16Image *bare = c16_image_new_with_runs(5, 3, nullptr, nullptr);
                  c16_ERR = C16_ERR_RANGE;
                  c16_image_free(bare);
                  EXPECT_EQ(c16_ERR, C16_ERR_NONE);

                  /* Counts but no line table. */
                  uint16_t *nums = static_cast<uint16_t *>(calloc(3, sizeof *nums));
                  c16_image_free(c16_image_new_with_runs(5, 3, nums, nullptr));

                  C16Image *full = image_of(2, {{C({1, 2})}, {T(1), C({3})}});
                  // The arrays are noted first because the record that points to them is gone
                  // after the next release, and they would leak otherwise.
                  uint16_t *kept_nums = full->run_nums;
                  C16Run ***kept_runs = full->runs;
                  c16_ERR = C16_ERR_RANGE;
                  // Frees the record only, leaving the arrays, runs and words to the caller, and
                  // unlike c16_image_free it doesn't touch the error code.
                  c16_image_free_wo_data(full);
                  EXPECT_EQ(c16_ERR, C16_ERR_RANGE);
                  /* still ours: release them through an image again */
                  c16_image_free(c16_image_new_with_runs(2, 2, kept_nums, kept_runs));
                  EXPECT_EQ(c16_ERR, C16_ERR_NONE);
              }),
              "");
}

/* Fatal checks end the process with status 1 and an ERROR line. */

TEST(ImageDeathTest, ConversionsFromRowsNeedAnImage)
{
    RgbRows rows({{RED}});
    // A null image is fatal in these two setters, whereas the accessors log it and return. The
    // statement runs in a child process, so the test itself goes on.
    EXPECT_EXIT(c16_image_set_lines_as_rgb(nullptr, rows.ptrs()), testing::ExitedWithCode(1),
                fatal_regex("image.cpp", "c16_image_set_lines_as_rgb", "self != NULL"));
    uint16_t word = 1;
    uint16_t *pixels[] = {&word};
    EXPECT_EXIT(c16_image_set_lines_as_pixels(nullptr, pixels), testing::ExitedWithCode(1),
                fatal_regex("image.cpp", "c16_image_set_lines_as_pixels", "self != NULL"));
}

TEST(ImageDeathTest, RunsPastTheRowEndStopBeforeWriting)
{
    /* 3 pixels of runs on a line 2 wide; the sanitizer build would report
     * a write past the row before any exit if the check came late. */
    const struct {
        const char *func;
        std::function<void()> convert;
    } cases[] = {
        {"c16_image_get_lines_as_rgb",
         [] { c16_image_get_lines_as_rgb(image_of(2, {{C({1}), C({2, 3})}})); }},
        {"c16_image_get_lines_as_rgba",
         [] { c16_image_get_lines_as_rgba(image_of(2, {{T(1), T(2)}})); }},
        {"c16_image_get_lines_as_pixels",
         [] { c16_image_get_lines_as_pixels(image_of(2, {{C({1}), C({2, 3})}})); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.func);
        EXPECT_EXIT(c.convert(), testing::ExitedWithCode(1),
                    fatal_regex("image.cpp", c.func, "offs <= width"));
    }
}

TEST(ImageDeathTest, PixelRowsNeedFullLines)
{
    EXPECT_EXIT(c16_image_get_lines_as_pixels(image_of(3, {{T(3)}, {C({1, 2})}})),
                testing::ExitedWithCode(1),
                fatal_regex("image.cpp", "c16_image_get_lines_as_pixels", "offs == width"));
}

TEST(ImageDeathTest, UnknownRunTypesAreNeverReached)
{
    // Type 2 is neither colour nor clear, and has to be written with braces since C and T can't
    // make it. Its length of 1 fits the width, so the length check is not what stops the
    // conversion.
    const struct {
        const char *func;
        std::function<void()> convert;
    } cases[] = {
        {"c16_image_get_lines_as_rgb",
         [] { c16_image_get_lines_as_rgb(image_of(1, {{{2, 1, {}}}})); }},
        {"c16_image_get_lines_as_rgba",
         [] { c16_image_get_lines_as_rgba(image_of(1, {{{2, 1, {}}}})); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.func);
        EXPECT_EXIT(c.convert(), testing::ExitedWithCode(1), unreachable_regex("image.cpp", c.func));
    }
}

TEST(ImageDeathTest, ColourRunsWithoutWordsAreBroken)
{
    // A length of 2 with an empty word list makes image_of store a null pointer. The length fits
    // the width exactly, so the missing words are the only thing wrong, and all three forms must
    // stop before reading them.
    const struct {
        const char *func;
        std::function<void()> convert;
    } cases[] = {
        {"c16_image_get_lines_as_rgb",
         [] { c16_image_get_lines_as_rgb(image_of(2, {{{C16_RUN_COLOUR, 2, {}}}})); }},
        {"c16_image_get_lines_as_rgba",
         [] { c16_image_get_lines_as_rgba(image_of(2, {{{C16_RUN_COLOUR, 2, {}}}})); }},
        {"c16_image_get_lines_as_pixels",
         [] { c16_image_get_lines_as_pixels(image_of(2, {{{C16_RUN_COLOUR, 2, {}}}})); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.func);
        EXPECT_EXIT(c.convert(), testing::ExitedWithCode(1),
                    fatal_regex("image.cpp", c.func, "pixels != NULL"));
    }
}
