/*
 * Checks what the sprite reader makes of whole, cut, damaged and overclaiming C16, S16 and BLK
 * files. Bytes built in memory go through read_as, which writes them to a scratch file, reads it
 * back and returns the sprite, the error code and the captured log together. Accepted sprites are
 * compared run by run or word by word and then freed by the test; refused contents must give NULL,
 * C16_ERR_GENERAL and, in the table-driven tests, an exact log naming the check that failed. The
 * overclaiming files are read twice: once for their log, and once in a child process with little
 * address space to spare.
 */
#include <gtest/gtest.h>

#include <ctype.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "general.h"
#include "sprite.h"
#include "support/log_lines.h"
#include "support/sprite_files.h"

// The closing line for contents that are present but wrong. Logs are compared as whole strings, so
// this text has to follow the reader's wording letter for letter.
static const char *const kBadFile =
    "** CRITICAL ** The input file doesn't seem to be a valid sprite file!\n";
// The closing line for a file that ends too early, as opposed to one with bad contents.
static const char *const kCouldNotRead = "** CRITICAL ** Could read from file without errors!\n";

// func is the function whose check fails, which is not always the one the test calls, so a test
// also pins down how far the reader got.
static std::string read_line(const char *func, const char *cond)
{
    return critical_line("sprite_read.cpp", func, cond);
}

/* Reads bytes as a file of kind type; the sprite (or NULL) and the log. */
struct ReadResult {
    C16Sprite *sprite;
    int32_t code;
    std::string log;
};

// The caller owns the returned sprite and has to free it.
static ReadResult read_as(const Bytes &bytes, C16FileType type)
{
    ScratchDir dir;
    std::string path = dir.file("in.spr");
    write_bytes(path, bytes);
    ReadResult r{};
    r.log = stderr_of([&] {
        r.sprite = c16_sprite_new_from_file(path.c_str(), type);
        // Copied straight after the read, inside the capture, so that no later call can change
        // c16_ERR before the test looks at it.
        r.code = c16_ERR;
    });
    return r;
}

// One expected run. pixels stays empty for a transparent run; for a colour run it holds exactly
// length words.
struct RunShape {
    uint16_t type;
    uint16_t length;
    std::vector<uint16_t> pixels;
};

static void expect_line(C16Image *image, uint16_t line, const std::vector<RunShape> &shape)
{
    SCOPED_TRACE("line " + std::to_string(line));
    // The count is settled first because the loop below indexes runs by the size of shape. A
    // failed ASSERT leaves this helper, not the test that called it.
    ASSERT_EQ(c16_image_get_run_num_nth(image, line), shape.size());
    C16Run **runs = c16_image_get_line_nth_runs(image, line);
    for (size_t j = 0; j < shape.size(); j++) {
        EXPECT_EQ(c16_run_get_type(runs[j]), shape[j].type);
        EXPECT_EQ(c16_run_get_length(runs[j]), shape[j].length);
        if (shape[j].type == C16_RUN_COLOUR) {
            ASSERT_NE(c16_run_get_pixels(runs[j]), nullptr);
            std::vector<uint16_t> px(c16_run_get_pixels(runs[j]),
                                     c16_run_get_pixels(runs[j]) + shape[j].length);
            EXPECT_EQ(px, shape[j].pixels);
        } else {
            // Transparent runs must carry no pixel array, not merely an array of zeros.
            EXPECT_EQ(c16_run_get_pixels(runs[j]), nullptr);
        }
    }
}

TEST(SpriteRead, C16WorkedExample)
{
    ReadResult r = read_as(c16_example(0x1234, 0xABCD), C16_FILE_C16);
    ASSERT_NE(r.sprite, nullptr);
    EXPECT_EQ(r.code, C16_ERR_NONE);
    EXPECT_EQ(r.log, "");
    EXPECT_EQ(c16_sprite_get_type(r.sprite), C16_FILE_C16);
    EXPECT_EQ(c16_sprite_get_flags(r.sprite), 3u);
    ASSERT_EQ(c16_sprite_get_count(r.sprite), 1);
    EXPECT_EQ(c16_sprite_get_blk_width(r.sprite), 0);
    EXPECT_EQ(c16_sprite_get_blk_height(r.sprite), 0);
    C16Header *h = c16_sprite_get_header_nth(r.sprite, 0);
    EXPECT_EQ(c16_header_get_width(h), 3);
    EXPECT_EQ(c16_header_get_height(h), 2);
    EXPECT_EQ(c16_header_get_offset_nth(h, 0), 18u);
    EXPECT_EQ(c16_header_get_offset_nth(h, 1), 28u);
    C16Image *image = c16_sprite_get_image_nth(r.sprite, 0);
    EXPECT_EQ(c16_image_get_width(image), 3);
    EXPECT_EQ(c16_image_get_height(image), 2);
    // A tag is twice the run's length, plus 1 for colour: 0x0002 is one transparent pixel, 0x0005
    // two colour pixels and 0x0006 three transparent ones.
    expect_line(image, 0, {{C16_RUN_TRANSPARENT, 1, {}}, {C16_RUN_COLOUR, 2, {0x1234, 0xABCD}}});
    expect_line(image, 1, {{C16_RUN_TRANSPARENT, 3, {}}});
    c16_sprite_free(r.sprite);
}

TEST(SpriteRead, S16WorkedExample)
{
    ReadResult r = read_as(s16_example(), C16_FILE_S16);
    ASSERT_NE(r.sprite, nullptr);
    EXPECT_EQ(r.code, C16_ERR_NONE);
    EXPECT_EQ(r.log, "");
    EXPECT_EQ(c16_sprite_get_flags(r.sprite), 1u);
    ASSERT_EQ(c16_sprite_get_count(r.sprite), 1);
    C16Header *h = c16_sprite_get_header_nth(r.sprite, 0);
    EXPECT_EQ(c16_header_get_width(h), 2);
    EXPECT_EQ(c16_header_get_height(h), 1);
    // 6 bytes of preamble and one 8-byte header come before the row; a row header has no further
    // line offsets.
    EXPECT_EQ(c16_header_get_offset_nth(h, 0), 14u);
    // S16 rows hold plain pixel words without tags, so the reader has to make the runs itself: the
    // 0 word turns into a transparent run.
    expect_line(c16_sprite_get_image_nth(r.sprite, 0), 0,
                {{C16_RUN_COLOUR, 1, {0xF800}}, {C16_RUN_TRANSPARENT, 1, {}}});
    c16_sprite_free(r.sprite);
}

TEST(SpriteRead, BlkWorkedExample)
{
    Bytes file = blk_example();
    // 10 bytes of preamble, two 8-byte headers and two tiles of 128 x 128 words: 10 + 16 + 2 *
    // 32768 = 65562.
    ASSERT_EQ(file.size(), 65562u);
    ReadResult r = read_as(file, C16_FILE_BLK);
    ASSERT_NE(r.sprite, nullptr);
    EXPECT_EQ(r.log, "");
    EXPECT_EQ(c16_sprite_get_type(r.sprite), C16_FILE_BLK);
    EXPECT_EQ(c16_sprite_get_blk_width(r.sprite), 2);
    EXPECT_EQ(c16_sprite_get_blk_height(r.sprite), 1);
    ASSERT_EQ(c16_sprite_get_count(r.sprite), 2);
    // The stored offsets are 4 less than the places where the tiles begin (26 and 32794), and they
    // must come back as stored. They lie 32768 bytes apart, the size of one tile.
    const uint32_t offsets[2] = {22, 32790};
    for (uint16_t t = 0; t < 2; t++) {
        SCOPED_TRACE("tile " + std::to_string(t));
        C16Header *h = c16_sprite_get_header_nth(r.sprite, t);
        EXPECT_EQ(c16_header_get_width(h), 128);
        ASSERT_EQ(c16_header_get_height(h), 128);
        EXPECT_EQ(c16_header_get_offset_nth(h, 0), offsets[t]);
        /* Row headers carry entry 0 only; the others are there and 0. */
        for (uint16_t j = 1; j < 128; j++)
            ASSERT_EQ(c16_header_get_offset_nth(h, j), 0u);
        // Rows are the outer loop, because words_of is compared as one list running line after
        // line.
        std::vector<uint16_t> expected;
        for (unsigned y = 0; y < 128; y++)
            for (unsigned x = 0; x < 128; x++)
                expected.push_back(blk_word(t, x, y));
        EXPECT_EQ(words_of(c16_sprite_get_image_nth(r.sprite, t)), expected);
    }
    c16_sprite_free(r.sprite);
}

// Neighbouring pixels of the same sort must join into one run: 0x1234 and 0x0001 share a run
// although they differ, the 0 splits them from 0x5678, and a row of five zeros is a single run.
TEST(SpriteRead, RowsBecomeMaximalRuns)
{
    Bytes file = LeBytes()
                     .u32(0).u16(2)
                     .u32(22).u16(4).u16(1)
                     .u32(30).u16(5).u16(1)
                     .words({0x1234, 0x0001, 0, 0x5678})
                     .words({0, 0, 0, 0, 0})
                     .bytes;
    ReadResult r = read_as(file, C16_FILE_S16);
    ASSERT_NE(r.sprite, nullptr);
    EXPECT_EQ(c16_sprite_get_flags(r.sprite), 0u); /* 5-5-5 words are kept as they are */
    expect_line(c16_sprite_get_image_nth(r.sprite, 0), 0,
                {{C16_RUN_COLOUR, 2, {0x1234, 0x0001}},
                 {C16_RUN_TRANSPARENT, 1, {}},
                 {C16_RUN_COLOUR, 1, {0x5678}}});
    expect_line(c16_sprite_get_image_nth(r.sprite, 1), 0, {{C16_RUN_TRANSPARENT, 5, {}}});
    c16_sprite_free(r.sprite);
}

TEST(SpriteRead, OffsetsAreKeptNotFollowed)
{
    /* Wrong offsets everywhere, data in order: read in full, offsets as
     * stored.  Bytes after the last image are ignored. */
    Bytes file = LeBytes()
                     .u32(2).u16(2)
                     .u32(999).u16(1).u16(2).u32(7)
                     .u32(0xFFFFFFFF).u16(2).u16(1)
                     .words({0x0003, 0x4321, 0, 0x0002, 0, 0})
                     .words({0x0005, 0x1111, 0x2222, 0, 0})
                     .words({0xDEAD, 0xBEEF})
                     .bytes;
    // The file is 52 bytes long, so seeking to 999 or 0xFFFFFFFF would leave nothing to read. That
    // the pixels arrive shows that the reader goes straight on from one picture to the next.
    ReadResult r = read_as(file, C16_FILE_C16);
    ASSERT_NE(r.sprite, nullptr);
    EXPECT_EQ(r.log, "");
    C16Header *h0 = c16_sprite_get_header_nth(r.sprite, 0);
    EXPECT_EQ(c16_header_get_offset_nth(h0, 0), 999u);
    EXPECT_EQ(c16_header_get_offset_nth(h0, 1), 7u);
    EXPECT_EQ(c16_header_get_offset_nth(c16_sprite_get_header_nth(r.sprite, 1), 0), 0xFFFFFFFFu);
    C16Image *i0 = c16_sprite_get_image_nth(r.sprite, 0);
    expect_line(i0, 0, {{C16_RUN_COLOUR, 1, {0x4321}}});
    expect_line(i0, 1, {{C16_RUN_TRANSPARENT, 1, {}}});
    expect_line(c16_sprite_get_image_nth(r.sprite, 1), 0,
                {{C16_RUN_COLOUR, 2, {0x1111, 0x2222}}});
    c16_sprite_free(r.sprite);
}

TEST(SpriteRead, ShortRunsAtLineStartAndEnd)
{
    /* A 5-pixel line cut into five runs of one pixel: the scratch table is
     * filled to its last slot. */
    Bytes file = LeBytes()
                     .u32(3).u16(1)
                     .u32(14).u16(5).u16(1)
                     .words({0x0003, 1, 0x0002, 0x0003, 2, 0x0002, 0x0003, 3, 0, 0})
                     .bytes;
    ReadResult r = read_as(file, C16_FILE_C16);
    ASSERT_NE(r.sprite, nullptr);
    expect_line(c16_sprite_get_image_nth(r.sprite, 0), 0,
                {{C16_RUN_COLOUR, 1, {1}},
                 {C16_RUN_TRANSPARENT, 1, {}},
                 {C16_RUN_COLOUR, 1, {2}},
                 {C16_RUN_TRANSPARENT, 1, {}},
                 {C16_RUN_COLOUR, 1, {3}}});
    c16_sprite_free(r.sprite);
}

TEST(SpriteRead, FileNames)
{
    int32_t code = 0;
    C16Sprite *s = nullptr;
    std::string log = stderr_of([&] {
        s = c16_sprite_new_from_file("/nonexistent-dir/none.c16", C16_FILE_C16);
        code = c16_ERR;
    });
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(code, C16_ERR_IO);
    // A file that cannot be opened logs the failed check alone, without either of the closing
    // lines, and is the one failure here with the code C16_ERR_IO.
    EXPECT_EQ(log, read_line("c16_sprite_new_from_file", "fp != NULL"));

    // Both names must fail the same condition. It tests for NULL before it looks at the first
    // character, so the order of its two halves matters.
    const char *names[] = {"", nullptr};
    for (const char *name : names) {
        log = stderr_of([&] {
            s = c16_sprite_new_from_file(name, C16_FILE_C16);
            code = c16_ERR;
        });
        EXPECT_EQ(s, nullptr);
        EXPECT_EQ(code, C16_ERR_GENERAL);
        EXPECT_EQ(log, read_line("c16_sprite_new_from_file",
                                 "(fname != NULL && *fname != '\\0')"));
    }
}

/* A refused file: NULL, C16_ERR_GENERAL and exactly these lines. */
static void expect_refused(const Bytes &bytes, C16FileType type, const std::string &lines)
{
    ReadResult r = read_as(bytes, type);
    EXPECT_EQ(r.sprite, nullptr);
    EXPECT_EQ(r.code, C16_ERR_GENERAL);
    EXPECT_EQ(r.log, lines);
    // The checks above do not stop the test, so a sprite that came back unexpectedly is still
    // freed. In the expected case this call gets NULL, which c16_sprite_free therefore has to
    // accept.
    c16_sprite_free(r.sprite);
}

/* A readable name as a test name: every run of other characters becomes
 * one '_'. */
static std::string identifier(const std::string &name)
{
    // For example, "tag 1: colour run of length 0" becomes "tag_1_colour_run_of_length_0": the
    // colon and the space after it give one '_' between them.
    std::string out;
    for (char c : name) {
        // isalnum is undefined for negative values other than EOF, and a plain char may be
        // negative, hence the cast.
        if (isalnum((unsigned char)c))
            out += c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    // A leading '_' cannot arise, since one is added only after another character; a name ending
    // in punctuation still leaves one to take off here.
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out;
}

/* A file cut short at byte at: one of the small whole files, named by its
 * kind, and the check that meets the missing bytes. */
struct Cut {
    const char *kind; /* "C16", "S16", "BLK" */
    C16FileType type;
    // The number of bytes kept, which is also the position of the first missing byte.
    size_t at;
    const char *func;
    const char *cond;
};

// GoogleTest finds this by overload and uses it in failure messages; without it a row would be
// shown as raw bytes.
static void PrintTo(const Cut &c, std::ostream *os)
{
    *os << c.kind << " cut at byte " << c.at;
}

// Any type other than C16 and S16 gets the BLK file. The byte positions in cuts() are tied to the
// layouts of these three files.
static Bytes whole_file(C16FileType type)
{
    if (type == C16_FILE_C16)
        return c16_example(0x1234, 0xABCD);
    return type == C16_FILE_S16 ? s16_example() : blk_example();
}

/* Every byte of every field of the C16 and S16 files, and the first and last
 * bytes of the BLK file's fields and rows. */
static std::vector<Cut> cuts()
{
    // These names and the conditions below are compared with the log, so renaming a reader
    // function or rewording one of its checks means changing them here too.
    const char *pre = "c16_sprite_read_preamble_from_file";
    const char *hdr = "c16_sprite_read_headers_from_file";
    const char *line = "c16_sprite_read_image_line_from_file";
    const char *img = "c16_sprite_read_images_from_file";
    struct Field {
        // end is one past the last byte. A cut at any byte of a field must fail the same check,
        // whether the field is missing altogether or in part.
        size_t begin, end; /* the field's bytes */
        const char *func;
        const char *cond;
    };
    // The fields follow one another without a gap from byte 0 to 34. Within a line the failing
    // check depends on what is missing: a tag gives n == 1, pixels give n == len, and the word
    // that ends the line gives n > 0.
    static const Field c16_fields[] = {
        {0, 4, pre, "n == 1"},        /* flags */
        {4, 6, pre, "n == 1"},        /* count */
        {6, 10, hdr, "n == 1"},       /* data offset */
        {10, 12, hdr, "n == 1"},      /* width */
        {12, 14, hdr, "n == 1"},      /* height */
        {14, 18, hdr, "n == height - 1"},
        {18, 20, line, "n == 1"},     /* transparent tag */
        {20, 22, line, "n == 1"},     /* colour tag */
        {22, 26, line, "n == len"},   /* p, q */
        {26, 28, line, "n > 0"},      /* end of line 0 */
        {28, 30, line, "n == 1"},
        {30, 32, line, "n > 0"},      /* end of line 1 */
        {32, 34, img, "n == 1"},      /* end of image */
    };
    // A row is checked as a unit, so a cut in either of its two pixels (bytes 14 to 17) fails on
    // the row's width.
    static const Field s16_fields[] = {
        {0, 6, pre, "n == 1"}, {6, 14, hdr, "n == 1"}, {14, 18, line, "n == width"}};
    std::vector<Cut> out;
    for (const Field &f : c16_fields)
        for (size_t at = f.begin; at < f.end; at++)
            out.push_back({"C16", C16_FILE_C16, at, f.func, f.cond});
    for (const Field &f : s16_fields)
        for (size_t at = f.begin; at < f.end; at++)
            out.push_back({"S16", C16_FILE_S16, at, f.func, f.cond});
    // Cutting at each of 65562 bytes would be too many tests, so these sit on the borders. 5, 7
    // and 9 are the last bytes of width, height and count; 10 and 25 enclose the headers; 26
    // starts the first row and 283 falls inside the second. 32793 and 32794 are the last byte of
    // tile 0 and the first of tile 1, and 65561 is the last byte of the file.
    static const Cut blk[] = {
        {"BLK", C16_FILE_BLK, 0, pre, "n == 1"},
        {"BLK", C16_FILE_BLK, 5, pre, "n == 1"},
        {"BLK", C16_FILE_BLK, 7, pre, "n == 1"},
        {"BLK", C16_FILE_BLK, 9, pre, "n == 1"},
        {"BLK", C16_FILE_BLK, 10, hdr, "n == 1"},
        {"BLK", C16_FILE_BLK, 25, hdr, "n == 1"},
        {"BLK", C16_FILE_BLK, 26, line, "n == width"},
        {"BLK", C16_FILE_BLK, 283, line, "n == width"},
        {"BLK", C16_FILE_BLK, 32793, line, "n == width"},
        {"BLK", C16_FILE_BLK, 32794, line, "n == width"},
        {"BLK", C16_FILE_BLK, 65561, line, "n == width"},
    };
    out.insert(out.end(), std::begin(blk), std::end(blk));
    return out;
}

class SpriteReadCut : public ::testing::TestWithParam<Cut> {};

INSTANTIATE_TEST_SUITE_P(EveryField, SpriteReadCut, ::testing::ValuesIn(cuts()),
                         [](const ::testing::TestParamInfo<Cut> &p) {
                             // Test names have to be unique within a suite; kind and position
                             // together are, as in C16_at_byte_18.
                             return std::string(p.param.kind) + "_at_byte_" +
                                    std::to_string(p.param.at);
                         });

TEST_P(SpriteReadCut, IsAShortRead)
{
    const Cut &c = GetParam();
    Bytes file = whole_file(c.type);
    // A position at or past the end would leave the file whole, and building the shorter copy
    // would run past its last byte.
    ASSERT_LT(c.at, file.size());
    Bytes part(file.begin(), file.begin() + (long)c.at);
    // Two lines are expected and nothing else: the check that met the missing bytes, then the
    // closing line for short reads.
    expect_refused(part, c.type, read_line(c.func, c.cond) + kCouldNotRead);
}

/* A damaged file and exactly the lines its refusal writes. */
struct Damaged {
    const char *name;
    Bytes file;
    C16FileType type;
    // The whole expected log. It is empty of a check line where the flags already rule the file
    // out.
    std::string lines;
};

static void PrintTo(const Damaged &d, std::ostream *os)
{
    *os << d.name;
}

static std::vector<Damaged> damaged_files()
{
    const char *pre = "c16_sprite_read_preamble_from_file";
    const char *hdr = "c16_sprite_read_headers_from_file";
    const char *line = "c16_sprite_read_image_line_from_file";
    const char *img = "c16_sprite_read_images_from_file";
    const std::string bad = kBadFile;
    const Bytes c16 = c16_example(0x1234, 0xABCD);
    // Writes v low byte first, as the files store their words. b is a copy, so c16 stays whole for
    // the next row. At position 2 it changes the upper half of the 32-bit flags: 0x8000 there
    // turns 3 into 0x80000003.
    auto with_word = [](Bytes b, size_t at, uint16_t v) {
        b[at] = (uint8_t)v;
        b[at + 1] = (uint8_t)(v >> 8);
        return b;
    };
    /* A one-line C16 image of the given width and line words. */
    auto c16_line = [](uint16_t width, std::initializer_list<uint16_t> words) {
        // With a height of 1 there are no further line offsets, so the line begins at byte 6 + 8 =
        // 14.
        return LeBytes().u32(3).u16(1).u32(14).u16(width).u16(1).words(words).bytes;
    };

    // Most rows expect the failed check and then kBadFile. Wrong flags or kinds give kBadFile
    // alone, a colour run of length 0 gives its check alone, and the empty file counts as a short
    // read. In "run past the line's end" each 0x0004 is two transparent pixels: after the first, 1
    // of the 3 pixels is left, and 2 does not fit. In "single run longer than the line" 0x0009 is
    // four colour pixels, too many from the start.
    return {
        {"C16 count 0", with_word(c16, 4, 0), C16_FILE_C16, read_line(pre, "count > 0") + bad},
        {"C16 width 0", with_word(c16, 10, 0), C16_FILE_C16, read_line(hdr, "width > 0") + bad},
        {"C16 height 0", with_word(c16, 12, 0), C16_FILE_C16,
         read_line(hdr, "height > 0") + bad},
        {"S16 width 0", with_word(s16_example(), 10, 0), C16_FILE_S16,
         read_line(hdr, "width > 0") + bad},
        {"S16 height 0", with_word(s16_example(), 12, 0), C16_FILE_S16,
         read_line(hdr, "height > 0") + bad},
        {"BLK width 0", with_word(blk_example(), 4, 0), C16_FILE_BLK,
         read_line(pre, "width > 0") + bad},
        {"BLK height 0", with_word(blk_example(), 6, 0), C16_FILE_BLK,
         read_line(pre, "height > 0") + bad},
        {"BLK count 0", with_word(blk_example(), 8, 0), C16_FILE_BLK,
         read_line(pre, "count > 0") + bad},
        {"second header width 0",
         LeBytes().u32(1).u16(2).u32(22).u16(1).u16(1).u32(24).u16(0).u16(1).bytes, C16_FILE_S16,
         read_line(hdr, "width > 0") + bad},
        {"tag 0", with_word(c16, 18, 0), C16_FILE_C16, read_line(line, "tag > 0") + bad},
        {"tag 1: colour run of length 0", with_word(c16, 18, 1), C16_FILE_C16,
         read_line(line, "len > 0")},
        {"line 0 not ended by 0", with_word(c16, 26, 7), C16_FILE_C16,
         read_line(line, "control == 0") + bad},
        {"last line not ended by 0", with_word(c16, 30, 0x0002), C16_FILE_C16,
         read_line(line, "control == 0") + bad},
        {"image not ended by 0", with_word(c16, 32, 0x0006), C16_FILE_C16,
         read_line(img, "control == 0") + bad},
        {"run past the line's end", c16_line(3, {0x0004, 0x0004, 0, 0}), C16_FILE_C16,
         read_line(line, "len <= width - total") + bad},
        {"single run longer than the line", c16_line(3, {0x0009, 1, 2, 3, 4, 0, 0}), C16_FILE_C16,
         read_line(line, "len <= width - total") + bad},
        /* 32767 + 32767 + 32767 would wrap a 16-bit total to 32765, below
         * the width, and go on filling the table. */
        {"16-bit total would wrap", c16_line(0xFFFF, {0xFFFE, 0xFFFE, 0xFFFE, 0x0002, 0, 0}),
         C16_FILE_C16, read_line(line, "len <= width - total") + bad},
        {"C16 flags 0", with_word(c16, 0, 0), C16_FILE_C16, bad},
        {"C16 flags 1", with_word(c16, 0, 1), C16_FILE_C16, bad},
        {"C16 flags 7", with_word(c16, 0, 7), C16_FILE_C16, bad},
        {"C16 flags with high bits", with_word(c16, 2, 0x8000), C16_FILE_C16, bad},
        {"S16 flags 2", with_word(s16_example(), 0, 2), C16_FILE_S16, bad},
        {"S16 flags 3", with_word(s16_example(), 0, 3), C16_FILE_S16, bad},
        {"S16 flags 4", with_word(s16_example(), 0, 4), C16_FILE_S16, bad},
        {"BLK flags 3", with_word(blk_example(), 0, 3), C16_FILE_BLK, bad},
        {"C16 file asked for as S16", c16, C16_FILE_S16, bad},
        {"C16 file asked for as BLK", c16, C16_FILE_BLK, bad},
        {"kind invalid", c16, C16_FILE_INVALID, bad},
        {"kind unknown", s16_example(), 9, bad},
        {"empty file", Bytes(), C16_FILE_C16, read_line(pre, "n == 1") + kCouldNotRead},
    };
}

class SpriteReadDamaged : public ::testing::TestWithParam<Damaged> {};

INSTANTIATE_TEST_SUITE_P(Content, SpriteReadDamaged, ::testing::ValuesIn(damaged_files()),
                         [](const ::testing::TestParamInfo<Damaged> &p) {
                             // Names differing only in punctuation would come out the same here,
                             // and GoogleTest rejects duplicate test names, so new rows need names
                             // that differ in letters or digits.
                             return identifier(p.param.name);
                         });

TEST_P(SpriteReadDamaged, IsRefused)
{
    const Damaged &d = GetParam();
    expect_refused(d.file, d.type, d.lines);
}

TEST(SpriteRead, TrailingBytesChangeNothing)
{
    Bytes file = c16_example(0x1234, 0xABCD);
    // Read as a tag, 0xFFFF would start a colour run of 32767 pixels, so a reader that went on
    // past the last image would fail on these bytes.
    file.insert(file.end(), {0xFF, 0xFF, 0x01, 0x00, 0x07});
    ReadResult r = read_as(file, C16_FILE_C16);
    ASSERT_NE(r.sprite, nullptr);
    EXPECT_EQ(r.log, "");
    // words_of gives 0 for a transparent pixel, hence the leading 0 and the second line of zeros.
    EXPECT_EQ(words_of(c16_sprite_get_image_nth(r.sprite, 0)),
              (std::vector<uint16_t>{0, 0x1234, 0xABCD, 0, 0, 0}));
    c16_sprite_free(r.sprite);
}

TEST(SpriteRead, RefusalLeavesNoSpriteAndReaderReusable)
{
    /* A failed read must not disturb the next one (no state kept between
     * calls). */
    Bytes file = c16_example(1, 2);
    ReadResult bad = read_as(Bytes(file.begin(), file.begin() + 24), C16_FILE_C16);
    EXPECT_EQ(bad.sprite, nullptr);
    ReadResult good = read_as(c16_example(1, 2), C16_FILE_C16);
    ASSERT_NE(good.sprite, nullptr);
    c16_sprite_free(good.sprite);
}

/* In the child: reads with 64 MiB of address space to spare and exits 0
 * when the file was refused. */
[[maybe_unused]] static void read_within_limit(const ScratchDir &dir, const std::string &path,
                                               C16FileType type)
{
    struct rlimit lim;
    getrlimit(RLIMIT_AS, &lim);
    long pages = 0;
    // The first number in statm is the size of the process's address space in pages, the same
    // quantity that RLIMIT_AS limits.
    FILE *statm = fopen("/proc/self/statm", "r");
    if (statm == NULL || fscanf(statm, "%ld", &pages) != 1) {
        // _exit runs no destructors, so the directory has to be removed by hand on each way out.
        // Code 3 tells a failed setup from a file that was not refused as expected, which gives 2.
        dir.remove_if_made_here();
        _exit(3);
    }
    fclose(statm);
    // The limit counts what the process already has mapped, so the present size is added to the 64
    // MiB; a bare 64 MiB could be below what is already in use. Only the soft limit changes.
    lim.rlim_cur = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (64u << 20);
    setrlimit(RLIMIT_AS, &lim);
    C16Sprite *s = c16_sprite_new_from_file(path.c_str(), type);
    dir.remove_if_made_here();
    _exit(s == NULL && c16_ERR == C16_ERR_GENERAL ? 0 : 2);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__, while Clang is asked through __has_feature. That call stands
// in a nested #if because a compiler without __has_feature could not parse it, even behind a
// defined() that is false.
#define C16_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define C16_UNDER_ASAN 1
#endif
#endif

// func and cond name the check that must stop the reader: the first one that needs bytes the file
// does not have.
struct Claim {
    const char *name;
    Bytes file;
    C16FileType type;
    const char *func;
    const char *cond;
};

/* Small files that claim far more than they hold. */
static std::vector<Claim> claims()
{
    /* 65535 S16 headers of 65535 x 65535 pixels: 512 KiB of file. */
    LeBytes s16;
    // The headers are all present (65535 * 8 = 524280 bytes), so the reader gets through them and
    // fails in the first row, with 3 words where 65535 are claimed. A single such image would take
    // about 8.6 GB of pixels.
    s16.u32(1).u16(0xFFFF);
    for (unsigned i = 0; i < 0xFFFF; i++)
        s16.u32(0).u16(0xFFFF).u16(0xFFFF);
    s16.words({1, 2, 3});
    /* A C16 header of height 65535 in a file of 20 bytes, and a colour run
     * of 32767 pixels with 2 of them present. */
    Bytes c16_lines = LeBytes().u32(3).u16(1).u32(0).u16(1).u16(0xFFFF).u32(0).u16(0).bytes;
    // The tag 0xFFFF is a colour run of 32767 pixels, exactly the width, so it passes the check
    // against the line's length. The shortage shows only when the pixels are read: 2 of 32767 are
    // there.
    Bytes c16_run = LeBytes().u32(3).u16(1).u32(14).u16(0x7FFF).u16(1).words({0xFFFF, 1, 2}).bytes;
    return {
        {"S16 headers", s16.bytes, C16_FILE_S16, "c16_sprite_read_image_line_from_file",
         "n == width"},
        {"C16 line offsets", c16_lines, C16_FILE_C16, "c16_sprite_read_headers_from_file",
         "n == height - 1"},
        {"C16 colour run", c16_run, C16_FILE_C16, "c16_sprite_read_image_line_from_file",
         "n == len"},
    };
}

TEST(SpriteReadRefusal, ClaimsBeyondTheFileReadAsShortReads)
{
    for (const Claim &c : claims()) {
        SCOPED_TRACE(c.name);
        // An unbacked claim must look just like a cut file in the log. Whether memory was taken
        // for it first does not show here; the death test below looks at that.
        expect_refused(c.file, c.type, read_line(c.func, c.cond) + kCouldNotRead);
    }
}

/* Damages every byte of small valid files in a few ways: each result is a
 * refusal or a sprite whose every line covers its width exactly (the pixel
 * rows would end the process otherwise). */
TEST(SpriteReadRefusal, EveryDamagedByte)
{
    // A second image puts a further header, the word between two pictures and a picture that
    // depends on where the first one ended within reach of the damage.
    Bytes two_frames = LeBytes()
                           .u32(3).u16(2)
                           .u32(30).u16(3).u16(2).u32(40)
                           .u32(46).u16(2).u16(1)
                           .words({0x0002, 0x0005, 7, 8, 0, 0x0006, 0, 0})
                           .words({0x0003, 9, 0x0002, 0, 0})
                           .bytes;
    const struct {
        Bytes file;
        C16FileType type;
    } files[] = {
        {c16_example(0x1234, 0xABCD), C16_FILE_C16},
        {two_frames, C16_FILE_C16},
        {s16_example(), C16_FILE_S16},
    };
    for (const auto &f : files) {
        for (size_t at = 0; at < f.file.size(); at++) {
            // Clears the byte, fills it, and flips its lowest and its highest bit. For the tag
            // byte 0x05 that gives 0x00, 0xFF, 0x04 and 0x85, where 0x04 turns a colour run into a
            // transparent one of the same length.
            const uint8_t values[] = {0, 0xFF, (uint8_t)(f.file[at] ^ 1), (uint8_t)(f.file[at] ^ 0x80)};
            for (uint8_t v : values) {
                SCOPED_TRACE("byte " + std::to_string(at) + " = " + std::to_string(v));
                Bytes damaged = f.file;
                damaged[at] = v;
                ReadResult r = read_as(damaged, f.type);
                // Either outcome is allowed, since a changed pixel or offset still makes a valid
                // file and some values leave the byte as it was. A refusal must have the usual
                // code and say something; which check fails differs from byte to byte.
                if (r.sprite == NULL) {
                    EXPECT_EQ(r.code, C16_ERR_GENERAL);
                    EXPECT_NE(r.log, "");
                    continue;
                }
                EXPECT_EQ(r.code, C16_ERR_NONE);
                for (uint16_t i = 0; i < c16_sprite_get_count(r.sprite); i++) {
                    C16Image *image = c16_sprite_get_image_nth(r.sprite, i);
                    // The cast makes the product a size_t: two 16-bit sizes multiplied as int
                    // could overflow, as 65535 * 65535 does.
                    EXPECT_EQ(words_of(image).size(),
                              (size_t)c16_image_get_width(image) * c16_image_get_height(image));
                }
                c16_sprite_free(r.sprite);
            }
        }
    }
}

/* The claims are refused before the reader allocates for them.  The child
 * process gets an address space 64 MiB larger than it has: allocating for
 * the claims would need gigabytes and end in a fatal allocation failure
 * (exit 1) instead of an ordinary refusal. */
TEST(SpriteReadDeathTest, ClaimsBeyondTheFileAllocateNothing)
{
#ifdef C16_UNDER_ASAN
    GTEST_SKIP() << "an address-space limit does not mix with the sanitizer's shadow memory";
#else
    for (const Claim &c : claims()) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string path = dir.file("claims.spr");
        write_bytes(path, c.file);
        // The condition is quoted so that its characters match literally in the pattern. Function
        // names hold only letters, digits and '_', so func needs no quoting below.
        std::string expected = regex_quote("assertion '" + std::string(c.cond) + "' failed!");
        // The statement runs in a child process, so neither the limit nor _exit touches the test
        // itself. The exit code shows that the file was refused, and the pattern that the expected
        // check refused it rather than some earlier one.
        EXPECT_EXIT(read_within_limit(dir, path, c.type), testing::ExitedWithCode(0),
                    c.func + std::string(".*") + expected);
    }
#endif
}
