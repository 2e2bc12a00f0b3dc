/*
 * Checks the runs a sprite row is cut into: turning RGB into 16-bit words, cutting the longest run
 * of one kind from the start of a row, packing a run into a tag, reading and changing its fields,
 * and releasing it. Small helpers flatten pixel lists into byte rows, copy a run's words out for
 * comparison and allocate arrays that a run can take over. The tests share the global c16_ERR;
 * many set it to a stale code before a call, so that the value found afterwards must come from
 * that call. Refused calls are also held to their exact log line, caught from stderr.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "general.h"
#include "run.h"
#include "support/log_lines.h"

namespace {

// One pixel as three 8-bit channels, so the case tables can list colours rather than loose bytes.
struct Rgb {
    uint8_t r, g, b;
};

// Lays the pixels out as the bare row c16_run_new_from_rgb reads, three bytes each in r, g, b
// order: {255,0,0}, {1,2,3} becomes 255, 0, 0, 1, 2, 3.
std::vector<uint8_t> bytes_of(const std::vector<Rgb> &pixels)
{
    std::vector<uint8_t> out;
    for (const Rgb &p : pixels) {
        out.push_back(p.r);
        out.push_back(p.g);
        out.push_back(p.b);
    }
    return out;
}

// Copies length words out of the run, so the length must not exceed the array behind it. A run
// without an array gives an empty list, which is what the transparent cases expect.
std::vector<uint16_t> pixels_of(C16Run *run)
{
    if (run->pixels == nullptr)
        return {};
    return std::vector<uint16_t>(run->pixels, run->pixels + run->length);
}

/* A heap array the run can adopt. */
uint16_t *heap_words(const std::vector<uint16_t> &words)
{
    // The extra byte keeps the request above zero for an empty list, where malloc might return
    // null. The array passes to the run that adopts it, unless that run is released with
    // c16_run_free_wo_data.
    uint16_t *p = static_cast<uint16_t *>(malloc(words.size() * sizeof *p + 1));
    std::memcpy(p, words.data(), words.size() * sizeof *p);
    return p;
}

} // namespace

// Each word holds the top 5 bits of red, the top 6 of green and the top 5 of blue; the rest is
// dropped, not rounded. For {0x13, 0x37, 0xC9} these are 2, 13 and 25, and 0x1000 + 0x01A0 +
// 0x0019 gives 0x11B9. {7, 3, 7} lies just below the first step of each channel and becomes 0.
TEST(RunRgbTo16bit, TruncatesEachChannel)
{
    static const struct {
        Rgb in;
        uint16_t word;
    } cases[] = {
        {{255, 255, 255}, 0xFFFF}, {{255, 0, 0}, 0xF800}, {{0, 255, 0}, 0x07E0},
        {{0, 0, 255}, 0x001F},     {{128, 128, 128}, 0x8410}, {{8, 0, 0}, 0x0800},
        {{0, 4, 0}, 0x0020},       {{0, 0, 8}, 0x0001},   {{7, 3, 7}, 0x0000},
        {{1, 2, 3}, 0x0000},       {{0x13, 0x37, 0xC9}, 0x11B9},
    };
    for (const auto &c : cases) {
        // The casts make the channels print as numbers, since a uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(testing::Message() << int(c.in.r) << "," << int(c.in.g) << ","
                                        << int(c.in.b));
        const uint8_t rgb[3] = {c.in.r, c.in.g, c.in.b};
        // A stale error, so that finding C16_ERR_NONE afterwards proves the call cleared it.
        c16_ERR = C16_ERR_RANGE;
        EXPECT_EQ(c16_run_rgb_to_16bit(rgb), c.word);
        EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    }
}

// The kind is decided by the converted word, not by the RGB bytes: D is not black, but {1, 2, 3}
// truncates to 0 and counts as transparent beside K. A run ends at the first pixel of the other
// kind or at maxlen, whichever comes first, so {R, G, K} gives 2 pixels with maxlen 3 and 1 pixel
// with maxlen 1.
TEST(RunNewFromRgb, CutsTheLongestRunAtTheStart)
{
    static const Rgb K = {0, 0, 0}, D = {1, 2, 3}, R = {255, 0, 0}, G = {0, 255, 0},
                     B = {0, 0, 255};
    static const struct {
        const char *name;
        std::vector<Rgb> row;
        uint16_t maxlen;
        uint16_t type;
        uint16_t length;
        std::vector<uint16_t> pixels;
    } cases[] = {
        {"dark pixels are transparent", {K, D, R}, 3, C16_RUN_TRANSPARENT, 2, {}},
        {"colour up to the row's end", {R}, 1, C16_RUN_COLOUR, 1, {0xF800}},
        {"colour stops before black", {R, G, K}, 3, C16_RUN_COLOUR, 2, {0xF800, 0x07E0}},
        {"colour stops at maxlen", {R, G, K}, 1, C16_RUN_COLOUR, 1, {0xF800}},
        {"colour fills maxlen", {R, G, B, R}, 3, C16_RUN_COLOUR, 3, {0xF800, 0x07E0, 0x001F}},
        {"transparent stops at maxlen", {K, K, K, K}, 3, C16_RUN_TRANSPARENT, 3, {}},
        {"transparent stops before colour", {D, {7, 3, 7}, {0, 4, 0}}, 3, C16_RUN_TRANSPARENT, 2,
         {}},
        {"one transparent pixel", {K, R}, 2, C16_RUN_TRANSPARENT, 1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> row = bytes_of(c.row);
        c16_ERR = C16_ERR_RANGE;
        C16Run *run = c16_run_new_from_rgb(row.data(), c.maxlen);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(c16_ERR, C16_ERR_NONE);
        EXPECT_EQ(run->type, c.type);
        EXPECT_EQ(run->length, c.length);
        // A transparent run must have no array at all; its length says everything.
        if (c.type == C16_RUN_TRANSPARENT) {
            EXPECT_EQ(run->pixels, nullptr);
        }
        EXPECT_EQ(pixels_of(run), c.pixels);
        c16_run_free(run);
    }
}

// Walks one row the way a caller would, starting each run where the last one stopped: two colour
// words, one transparent, then the final word.
TEST(RunNewFromPixels, CutsTheLongestRunAndCopiesItsWords)
{
    uint16_t row[] = {0x1234, 0x0001, 0, 0x5678};
    C16Run *colour = c16_run_new_from_pixels(row, 4);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    EXPECT_EQ(colour->type, C16_RUN_COLOUR);
    // Changing the row after the cut shows that the run holds its own copy of the words.
    row[0] = 0x4321;
    EXPECT_EQ(pixels_of(colour), (std::vector<uint16_t>{0x1234, 0x0001}));

    C16Run *transparent = c16_run_new_from_pixels(row + 2, 2);
    ASSERT_NE(transparent, nullptr);
    EXPECT_EQ(transparent->type, C16_RUN_TRANSPARENT);
    EXPECT_EQ(transparent->length, 1);
    EXPECT_EQ(transparent->pixels, nullptr);

    C16Run *last = c16_run_new_from_pixels(row + 3, 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(pixels_of(last), std::vector<uint16_t>{0x5678});

    // All ten words are 0 but only 4 are offered, so the length has to come from n and not from
    // the data.
    const uint16_t zeros[10] = {};
    C16Run *limited = c16_run_new_from_pixels(zeros, 4);
    ASSERT_NE(limited, nullptr);
    EXPECT_EQ(limited->type, C16_RUN_TRANSPARENT);
    EXPECT_EQ(limited->length, 4);

    c16_run_free(colour);
    c16_run_free(transparent);
    c16_run_free(last);
    c16_run_free(limited);
}

/* The colour run stops at the first 0 word wherever it lies: every stop
 * position within and after the words tested together, at every start. */
TEST(RunNewFromPixels, StopsAtTheFirstZeroWordAnywhere)
{
    // Longer than the largest n, so nonzero words lie beyond the end of the offered row and a scan
    // that ran past n would report too great a length.
    std::vector<uint16_t> words(64);
    for (unsigned n = 1; n <= 40; n++) {
        // Starts at 1 because a 0 in the first word would make the run transparent. When zero
        // equals n no word is cleared, and the run has to stop at n.
        for (unsigned zero = 1; zero <= n; zero++) {
            for (unsigned i = 0; i < words.size(); i++)
                words[i] = (uint16_t)(0x8000 | (i + 1));
            if (zero < n)
                words[zero] = 0;
            C16Run *run = c16_run_new_from_pixels(words.data(), (uint16_t)n);
            ASSERT_NE(run, nullptr);
            ASSERT_EQ(run->length, zero) << "n " << n << ", zero at " << zero;
            // Each word carries its position, so the last one copied can be checked too. With n 5
            // and zero 3 the words are 0x8001, 0x8002, 0x8003, 0, and the run has length 3 and
            // ends in 0x8003.
            ASSERT_EQ(run->pixels[zero - 1], (uint16_t)(0x8000 | zero));
            c16_run_free(run);
        }
    }
}

/* Clear runs too stop at the first word of the other kind wherever it lies:
 * on rows of random stretches of both kinds, every run cut from every start
 * is what a plain scan word by word finds. */
TEST(RunNewFromPixels, EitherKindStopsWhereAPlainScanStops)
{
    std::vector<uint16_t> words(300);
    // A fixed seed gives the same rows on every run, so the row and start in a failure message can
    // be reproduced.
    unsigned state = 12345;
    // A linear congruential generator on unsigned arithmetic, where wrapping is well defined. Its
    // users shift away the low 16 bits, which repeat after short periods.
    auto next = [&state]() { return state = state * 1103515245u + 12345u; };
    for (int row = 0; row < 20; row++) {
        for (size_t i = 0; i < words.size();) {
            // Stretches are 1 to 40 words long, but neighbours may be of the same kind and join
            // up, so runs longer than 40 occur as well.
            size_t stretch = 1 + (next() >> 16) % 40;
            bool clear = (next() >> 16) % 2 == 0;
            // Adding 1 to a remainder of 0 to 65534 gives 1 to 65535, so a colour word is never 0
            // and still fits 16 bits.
            for (; stretch > 0 && i < words.size(); stretch--, i++)
                words[i] = clear ? 0 : (uint16_t)(1 + (next() >> 16) % 0xFFFF);
        }
        // Every index serves as a start, so runs are cut from the middle of a stretch as well as
        // from its edge.
        for (size_t start = 0; start < words.size(); start++) {
            // The plain scan begins with len 1, because the first word only sets the kind the
            // others are compared with.
            size_t n = words.size() - start, len = 1;
            while (len < n && (words[start + len] == 0) == (words[start] == 0))
                len++;
            C16Run *run = c16_run_new_from_pixels(words.data() + start, (uint16_t)n);
            ASSERT_NE(run, nullptr);
            ASSERT_EQ(run->type, words[start] == 0 ? C16_RUN_TRANSPARENT : C16_RUN_COLOUR);
            ASSERT_EQ(run->length, len) << "row " << row << ", start " << start;
            c16_run_free(run);
        }
    }
}

// A tag has 15 bits for the length, at most 32767, while the length field is 16 bits wide. Cutting
// must keep all 40000 pixels of either kind; fitting them into tags is not its concern.
TEST(RunNew, LongerRunsThanATagHoldsAreKept)
{
    std::vector<uint16_t> words(40000, 0x0841);
    C16Run *run = c16_run_new_from_pixels(words.data(), 40000);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->length, 40000);
    EXPECT_EQ(run->pixels[39999], 0x0841);
    c16_run_free(run);

    // Three bytes a pixel, so this row is 120000 bytes long.
    std::vector<uint8_t> black(3 * 40000, 0);
    run = c16_run_new_from_rgb(black.data(), 40000);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->length, 40000);
    c16_run_free(run);
}

TEST(RunNew, EmptyRunsAndAdoptedData)
{
    c16_ERR = C16_ERR_IO;
    C16Run *empty = c16_run_new();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    EXPECT_EQ(empty->type, C16_RUN_TRANSPARENT);
    EXPECT_EQ(empty->length, 0);
    EXPECT_EQ(empty->pixels, nullptr);
    c16_run_free(empty);

    // The array holds zero words in a colour run on purpose: adopted data is taken as it stands,
    // neither scanned nor cut.
    uint16_t *words = heap_words({0, 7, 0});
    c16_ERR = C16_ERR_IO;
    C16Run *adopted = c16_run_new_with_data(C16_RUN_COLOUR, 3, words);
    ASSERT_NE(adopted, nullptr);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    // The same pointer, not equal contents, shows that the array was adopted and not copied. From
    // here on c16_run_free releases it.
    EXPECT_EQ(adopted->pixels, words);
    EXPECT_EQ(adopted->length, 3);
    EXPECT_EQ(adopted->type, C16_RUN_COLOUR);
    c16_run_free(adopted); /* the sanitizer build sees words released here */
}

// Both constructors test the pointer before the count: with a null row and a count of 0 the code
// is C16_ERR_NULL_ARG, not C16_ERR_EMPTY.
TEST(RunNew, RefusesMissingOrEmptyRows)
{
    const uint8_t rgb[3] = {255, 255, 255};
    const uint16_t word = 0xFFFF;
    // Not static, unlike the other tables, because some of the lambdas refer to the local rgb and
    // word.
    const struct {
        const char *name;
        std::function<C16Run *()> make;
        int32_t code;
        const char *func;
        const char *cond;
    } cases[] = {
        {"no RGB row", [] { return c16_run_new_from_rgb(nullptr, 3); }, C16_ERR_NULL_ARG,
         "c16_run_new_from_rgb", "rgb != NULL"},
        {"no RGB row tested before maxlen", [] { return c16_run_new_from_rgb(nullptr, 0); },
         C16_ERR_NULL_ARG, "c16_run_new_from_rgb", "rgb != NULL"},
        {"no RGB pixel", [&] { return c16_run_new_from_rgb(rgb, 0); }, C16_ERR_EMPTY,
         "c16_run_new_from_rgb", "maxlen > 0"},
        {"no pixel row", [] { return c16_run_new_from_pixels(nullptr, 4); }, C16_ERR_NULL_ARG,
         "c16_run_new_from_pixels", "pixels != NULL"},
        {"no pixel row tested before n", [] { return c16_run_new_from_pixels(nullptr, 0); },
         C16_ERR_NULL_ARG, "c16_run_new_from_pixels", "pixels != NULL"},
        {"no pixel word", [&] { return c16_run_new_from_pixels(&word, 0); }, C16_ERR_EMPTY,
         "c16_run_new_from_pixels", "n > 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c16_ERR = C16_ERR_NONE;
        // A non-null marker that is never dereferenced, so a null afterwards must have come from
        // the call.
        C16Run *run = reinterpret_cast<C16Run *>(1);
        // The whole of stderr is compared, so a second message would fail the test as well.
        EXPECT_EQ(stderr_of([&] { run = c.make(); }), critical_line("run.cpp", c.func, c.cond));
        EXPECT_EQ(run, nullptr);
        EXPECT_EQ(c16_ERR, c.code);
    }
}

// Every accessor has to log its own name, set C16_ERR_NULL_ARG and, if it returns something,
// return 0 or null. The setters return nothing, so their lambdas supply the 0 and all cases share
// one check.
TEST(RunAccessors, RefuseANullRun)
{
    static const struct {
        const char *func;
        std::function<long()> call;
    } cases[] = {
        {"c16_run_get_type", [] { return long(c16_run_get_type(nullptr)); }},
        {"c16_run_set_type", [] { c16_run_set_type(nullptr, 1); return 0L; }},
        {"c16_run_get_length", [] { return long(c16_run_get_length(nullptr)); }},
        {"c16_run_set_length", [] { c16_run_set_length(nullptr, 1); return 0L; }},
        {"c16_run_get_tag", [] { return long(c16_run_get_tag(nullptr)); }},
        {"c16_run_set_tag", [] { c16_run_set_tag(nullptr, 3); return 0L; }},
        {"c16_run_get_pixels", [] { return long(c16_run_get_pixels(nullptr) != nullptr); }},
        {"c16_run_set_pixels", [] { c16_run_set_pixels(nullptr, nullptr); return 0L; }},
        {"c16_run_get_pixel_nth", [] { return long(c16_run_get_pixel_nth(nullptr, 0)); }},
        {"c16_run_set_pixel_nth", [] { c16_run_set_pixel_nth(nullptr, 0, 1); return 0L; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.func);
        c16_ERR = C16_ERR_NONE;
        // Starts at -1 so that the expected 0 cannot be a leftover.
        long result = -1;
        EXPECT_EQ(stderr_of([&] { result = c.call(); }),
                  critical_line("run.cpp", c.func, "self != NULL"));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    }
}

TEST(RunAccessors, SettersStoreAnyValueAndReportSuccess)
{
    C16Run *run = c16_run_new();
    uint16_t *words = heap_words({1, 2});
    c16_ERR = C16_ERR_IO;
    // The setter stores 7 without checking it against the run types; keeping type, length and
    // array consistent is up to the caller.
    c16_run_set_type(run, 7);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    c16_ERR = C16_ERR_IO;
    // The length is accepted while the run still has no array, so until the words are attached the
    // two fields disagree.
    c16_run_set_length(run, 2);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    c16_ERR = C16_ERR_IO;
    // Hands the array over to the run, and c16_run_free at the end releases both.
    c16_run_set_pixels(run, words);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    c16_ERR = C16_ERR_IO;
    EXPECT_EQ(c16_run_get_type(run), 7);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    c16_ERR = C16_ERR_IO;
    EXPECT_EQ(c16_run_get_length(run), 2);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    c16_ERR = C16_ERR_IO;
    EXPECT_EQ(c16_run_get_pixels(run), words);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    c16_run_free(run);
}

// The tag is the length shifted left by one, with the low bit set for colour: 5 gives 10, so
// 0x000B for colour and 0x000A for transparent. At 32768 the shift pushes the only set bit out of
// the 16, and the tag equals that of an empty run.
TEST(RunTag, PacksLengthAndType)
{
    static const struct {
        uint16_t type;
        uint16_t length;
        uint16_t tag;
    } cases[] = {
        {C16_RUN_COLOUR, 5, 0x000B},      {C16_RUN_TRANSPARENT, 5, 0x000A},
        {C16_RUN_COLOUR, 1, 0x0003},      {C16_RUN_TRANSPARENT, 1, 0x0002},
        {C16_RUN_COLOUR, 32767, 0xFFFF},  {C16_RUN_TRANSPARENT, 32767, 0xFFFE},
        {C16_RUN_COLOUR, 32768, 0x0001},  {C16_RUN_TRANSPARENT, 32768, 0x0000},
        {C16_RUN_COLOUR, 0, 0x0001},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " length " << c.length);
        // The colour cases have no array either, as the tag is built from type and length alone.
        C16Run *run = c16_run_new_with_data(c.type, c.length, nullptr);
        c16_ERR = C16_ERR_IO;
        EXPECT_EQ(c16_run_get_tag(run), c.tag);
        EXPECT_EQ(c16_ERR, C16_ERR_NONE);
        c16_run_free(run);
    }
}

// Undoes the packing: 0x000B has its low bit set, so it is a colour run, and 0x000B >> 1 is 5.
TEST(RunTag, SettingATagSetsTypeAndLengthOnly)
{
    static const struct {
        uint16_t tag;
        uint16_t type;
        uint16_t length;
    } cases[] = {
        {0x000B, C16_RUN_COLOUR, 5},
        {0x000A, C16_RUN_TRANSPARENT, 5},
        {0xFFFF, C16_RUN_COLOUR, 32767},
        {0x0000, C16_RUN_TRANSPARENT, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        C16Run *run = c16_run_new();
        c16_ERR = C16_ERR_IO;
        c16_run_set_tag(run, c.tag);
        EXPECT_EQ(c16_ERR, C16_ERR_NONE);
        EXPECT_EQ(run->type, c.type);
        EXPECT_EQ(run->length, c.length);
        // Even a colour tag allocates nothing, so the words have to be attached separately before
        // pixels can be read.
        EXPECT_EQ(run->pixels, nullptr);
        // Packing the fields again must give the same tag, so no bit is lost on the way in.
        EXPECT_EQ(c16_run_get_tag(run), c.tag);
        c16_run_free(run);
    }
}

// With three words the valid indexes are 0 to 2, and index 3 is the first to be refused.
TEST(RunPixelNth, IndexesUpToTheLength)
{
    C16Run *run = c16_run_new_with_data(C16_RUN_COLOUR, 3, heap_words({10, 20, 30}));
    c16_ERR = C16_ERR_IO;
    EXPECT_EQ(c16_run_get_pixel_nth(run, 2), 30);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    c16_ERR = C16_ERR_IO;
    c16_run_set_pixel_nth(run, 0, 11);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    EXPECT_EQ(pixels_of(run), (std::vector<uint16_t>{11, 20, 30}));

    // Starts at 1 so that the 0 returned by a refused read can be told from an untouched variable.
    uint16_t got = 1;
    EXPECT_EQ(stderr_of([&] { got = c16_run_get_pixel_nth(run, 3); }),
              critical_line("run.cpp", "c16_run_get_pixel_nth",
                            "index < c16_run_get_length(self)"));
    EXPECT_EQ(got, 0);
    EXPECT_EQ(c16_ERR, C16_ERR_RANGE);
    EXPECT_EQ(stderr_of([&] { c16_run_set_pixel_nth(run, 3, 99); }),
              critical_line("run.cpp", "c16_run_set_pixel_nth",
                            "index < c16_run_get_length(self)"));
    EXPECT_EQ(c16_ERR, C16_ERR_RANGE);
    // The refused write of 99 must not have changed any word.
    EXPECT_EQ(pixels_of(run), (std::vector<uint16_t>{11, 20, 30}));
    c16_run_free(run);
}

TEST(RunPixelNth, RunsWithoutPixelsAreRefused)
{
    /* In range by length, but a transparent run carries no words. */
    C16Run *run = c16_run_new_with_data(C16_RUN_TRANSPARENT, 4, nullptr);
    uint16_t got = 1;
    EXPECT_EQ(stderr_of([&] { got = c16_run_get_pixel_nth(run, 0); }),
              critical_line("run.cpp", "c16_run_get_pixel_nth",
                            "c16_run_get_pixels(self) != NULL"));
    EXPECT_EQ(got, 0);
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    // Index 3 is the last one within length 4, so only the missing array can be the reason for the
    // refusal.
    EXPECT_EQ(stderr_of([&] { c16_run_set_pixel_nth(run, 3, 5); }),
              critical_line("run.cpp", "c16_run_set_pixel_nth",
                            "c16_run_get_pixels(self) != NULL"));
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    EXPECT_EQ(run->pixels, nullptr);
    c16_run_free(run);

    /* The range is still tested first. */
    C16Run *empty = c16_run_new();
    // A new run fails both conditions, having length 0 and no array, so the logged condition shows
    // which is tested first.
    EXPECT_EQ(stderr_of([&] { c16_run_get_pixel_nth(empty, 0); }),
              critical_line("run.cpp", "c16_run_get_pixel_nth",
                            "index < c16_run_get_length(self)"));
    EXPECT_EQ(c16_ERR, C16_ERR_RANGE);
    c16_run_free(empty);
}

// The releases differ in what they do to c16_ERR. Releasing null leaves it alone in both
// functions, c16_run_free_wo_data leaves it alone for a real run too, and c16_run_free of a real
// run resets it to C16_ERR_NONE. A caller who wants to report an earlier error must read the code
// before that last kind of call.
TEST(RunFree, WhatTheReleasesLeaveInTheErrorCode)
{
    // The whole sequence runs under one capture compared with an empty string: releasing null is
    // allowed silently, unlike the accessors, which log it.
    EXPECT_EQ(stderr_of([] {
                  c16_ERR = C16_ERR_RANGE;
                  c16_run_free(nullptr);
                  EXPECT_EQ(c16_ERR, C16_ERR_RANGE);
                  c16_run_free_wo_data(nullptr);
                  EXPECT_EQ(c16_ERR, C16_ERR_RANGE);

                  uint16_t *words = heap_words({1});
                  C16Run *run = c16_run_new_with_data(C16_RUN_COLOUR, 1, words);
                  c16_ERR = C16_ERR_RANGE;
                  // Releases the run but not its words, which therefore need the separate free
                  // below.
                  c16_run_free_wo_data(run);
                  EXPECT_EQ(c16_ERR, C16_ERR_RANGE);
                  free(words); /* still ours: the sanitizer build sees no double free */

                  run = c16_run_new_with_data(C16_RUN_COLOUR, 1, heap_words({1}));
                  c16_ERR = C16_ERR_RANGE;
                  c16_run_free(run);
                  EXPECT_EQ(c16_ERR, C16_ERR_NONE);
              }),
              "");
}
