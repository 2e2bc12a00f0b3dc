/* The modders' workflows: sprite sheets both ways, a background's tiles,
 * frames edited in place, animation previews. */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <spng.h>

#include "reference_savers.h"
#include "tool_support.h"

#ifdef HAVE_WEBP_DECODER
#include <webp/demux.h>
#endif

namespace {

// Widths run from 1 to 13 and heights from 1 to 9: frames 0, 1 and 2 are 1 x 1, 8 x 6 and 2 x 2.
// The seed moves on with i, so frames of one size are still drawn from different seeds.
std::vector<Rgba> mixed_frames(size_t n, unsigned seed)
{
    std::vector<Rgba> f;
    for (size_t i = 0; i < n; i++)
        f.push_back(test_picture(1 + (uint32_t)(i * 7 % 13), 1 + (uint32_t)(i * 5 % 9),
                                 seed + (unsigned)i));
    return f;
}

bool same_file(const std::string &a, const std::string &b)
{
    std::vector<uint8_t> x = read_bytes(a), y = read_bytes(b);
    // Two empty vectors would be equal, so the first is checked as well: a comparison with nothing
    // in it must not pass.
    return !x.empty() && x == y;
}

/* The pixels of rect (x, y, w, h) of p. */
Rgba crop(const Rgba &p, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    // The zero fill is transparent black, and pixels of the rect beyond p's right or bottom edge
    // keep it, so the rect may reach outside the picture.
    Rgba out{w, h, std::vector<uint8_t>((size_t)w * h * 4, 0)};
    for (uint32_t r = 0; r < h; r++)
        for (uint32_t c = 0; c < w; c++)
            if (x + c < p.width && y + r < p.height)
                memcpy(&out.pixels[((size_t)r * w + c) * 4],
                       &p.pixels[((size_t)(y + r) * p.width + x + c) * 4], 4);
    return out;
}

uint32_t u32(const std::vector<uint8_t> &b, size_t at)
{
    // Little-endian. The top byte is made unsigned before the shift, because a promoted int
    // shifted by 24 could reach the sign bit. The caller keeps at + 3 within b.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}
uint16_t u16(const std::vector<uint8_t> &b, size_t at)
{
    return (uint16_t)(b[at] | b[at + 1] << 8);
}
void put16(std::vector<uint8_t> *b, uint16_t v)
{
    b->push_back((uint8_t)v);
    b->push_back((uint8_t)(v >> 8));
}
void put32(std::vector<uint8_t> *b, uint32_t v)
{
    // Low half first, and put16 writes the low byte first, so u32 reads back the same value: 3
    // becomes 03 00 00 00.
    put16(b, (uint16_t)v);
    put16(b, (uint16_t)(v >> 16));
}

/* Each image's data block of a C16 or S16 file, as stored (sprite.h). */
std::vector<std::vector<uint8_t>> data_blocks(const std::vector<uint8_t> &file, bool c16)
{
    // The blocks hold no file offsets, so a frame's block can be compared between two files even
    // when it has moved. Images must be stored in the order of their headers, since a block ends
    // where the next one starts.
    std::vector<std::vector<uint8_t>> blocks;
    unsigned count = u16(file, 4);
    std::vector<uint32_t> starts;
    size_t at = 6;
    for (unsigned i = 0; i < count; i++) {
        starts.push_back(u32(file, at));
        // An image header is a 4-byte start, width and height; C16 adds a 4-byte offset for each
        // line but the first, which begins at the start itself. A C16 image 2 lines high takes 8 +
        // 4 = 12 bytes. Height must be at least 1.
        at += 8 + (c16 ? 4u * (u16(file, at + 6) - 1) : 0u);
    }
    for (unsigned i = 0; i < count; i++) {
        size_t end = i + 1 < count ? starts[i + 1] : file.size();
        blocks.emplace_back(file.begin() + starts[i], file.begin() + end);
    }
    return blocks;
}

/* A C16 file of frames given as their lines' stored tags and words (no line
 * ends), for runs the savers never make: a colour run split in two. */
struct RawFrame {
    // height has to equal lines.size(), with at least one line: c16_file sizes the header by the
    // one and writes it by the other.
    uint16_t width, height;
    std::vector<std::vector<uint16_t>> lines;
};
std::vector<uint8_t> c16_file(const std::vector<RawFrame> &frames)
{
    std::vector<uint8_t> out;
    put32(&out, 3); /* 5-6-5, runs */
    put16(&out, (uint16_t)frames.size());
    size_t header_bytes = 0;
    for (const RawFrame &f : frames)
        header_bytes += 8 + 4 * (f.height - 1);
    // Offsets count from the start of the file, so the full header size is needed before a line
    // can be placed. Frames of heights 2, 1 and 1 have headers of 12 + 8 + 8 bytes; with the 6
    // bytes in front, data starts at 34. A first line of six words and its line end takes 14
    // bytes, which puts the second at 48.
    uint32_t data = (uint32_t)(6 + header_bytes);
    std::vector<uint8_t> body;
    for (const RawFrame &f : frames) {
        std::vector<uint32_t> line_at;
        for (const auto &line : f.lines) {
            line_at.push_back(data + (uint32_t)body.size());
            for (uint16_t w : line)
                put16(&body, w);
            put16(&body, 0); /* line end */
        }
        put16(&body, 0); /* image end */
        // The frame's start doubles as the offset of its first line, so the loop below begins at
        // 1.
        put32(&out, line_at[0]);
        put16(&out, f.width);
        put16(&out, f.height);
        for (size_t k = 1; k < line_at.size(); k++)
            put32(&out, line_at[k]);
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace

/* A sheet exported and imported again is the original file, byte for byte:
 * mixed frame sizes, one frame, a thousand, a grid of chosen columns. */
TEST(Sheets, RoundTripsByteForByte)
{
    // The columns.s16 case puts five frames in 2 columns, which leaves the last row half empty;
    // import must not take the unused cell for a frame.
    static const struct {
        const char *name;
        C16FileType kind;
        size_t frames;
        std::vector<std::string> options;
    } cases[] = {
        {"mixed.c16", C16_FILE_C16, 7, {}},
        {"one.s16", C16_FILE_S16, 1, {}},
        {"many.c16", C16_FILE_C16, 1000, {}},
        {"columns.s16", C16_FILE_S16, 5, {"--columns", "2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        reference_save_frames(dir / c.name, c.kind, mixed_frames(c.frames, 3));
        std::vector<std::string> args = {"export", "--sheet", "-o", "sheet.png", c.name};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult r = run_tool(args, dir.path);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(file_exists(dir / "sheet.json"));
        std::string back = std::string("back.") + (c.kind == C16_FILE_C16 ? "c16" : "s16");
        // The command names just the PNG, so the frame sizes have to come from the sheet.json
        // beside it and the format from the extension of back.
        r = run_tool({"import", "--sheet", "-o", back, "sheet.png"}, dir.path);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(same_file(dir / c.name, dir / back));
    }
}

/* The sheet's pixels and its JSON: frames in file order at their own sizes,
 * each at the top left of its cell, the rest transparent. */
TEST(Sheets, JsonSaysWhereEachFrameIs)
{
    ScratchDir dir;
    // The cell is the largest width by the largest height, here 5 x 4, both from the second frame.
    // Two columns and two rows make the sheet 10 x 8, with frame 1 at 5, 0 and frame 2 at 0, 4.
    std::vector<Rgba> frames = {test_picture(3, 2, 1), test_picture(5, 4, 2),
                                test_picture(2, 3, 3)};
    reference_save_frames(dir / "walk.c16", C16_FILE_C16, frames);
    RunResult r = run_tool({"export", "--sheet", "--columns", "2", "walk.c16"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string json;
    for (uint8_t b : read_bytes(dir / "walk.json"))
        json += (char)b;
    static const char *const expected[] = {
        "{\"filename\": \"walk_0\", \"frame\": {\"x\": 0, \"y\": 0, \"w\": 3, \"h\": 2}, "
        "\"rotated\": false, \"trimmed\": false, \"spriteSourceSize\": {\"x\": 0, \"y\": 0, "
        "\"w\": 3, \"h\": 2}, \"sourceSize\": {\"w\": 3, \"h\": 2}}",
        "\"filename\": \"walk_1\", \"frame\": {\"x\": 5, \"y\": 0, \"w\": 5, \"h\": 4}",
        "\"filename\": \"walk_2\", \"frame\": {\"x\": 0, \"y\": 4, \"w\": 2, \"h\": 3}",
        "\"meta\": {\"image\": \"walk.png\", \"size\": {\"w\": 10, \"h\": 8}, \"format\": "
        "\"RGBA8888\", \"scale\": \"1\"}}",
    };
    for (const char *e : expected)
        EXPECT_NE(json.find(e), std::string::npos) << e << "\nin\n" << json;
    int type;
    Rgba sheet = png_load(dir / "walk.png", &type);
    ASSERT_EQ(sheet.width, 10u);
    ASSERT_EQ(sheet.height, 8u);
    // The expected pixels are read back from the C16 file, not taken from frames, because saving
    // has already dropped partial alpha and the low colour bits.
    std::vector<Rgba> shown = reference_load_frames(dir / "walk.c16", C16_FILE_C16);
    const uint32_t at[][2] = {{0, 0}, {5, 0}, {0, 4}};
    Rgba expect{10, 8, std::vector<uint8_t>(10 * 8 * 4, 0)};
    for (size_t k = 0; k < 3; k++)
        for (uint32_t y = 0; y < shown[k].height; y++)
            memcpy(&expect.pixels[((at[k][1] + y) * 10 + at[k][0]) * 4],
                   &shown[k].pixels[(size_t)y * shown[k].width * 4], shown[k].width * 4);
    EXPECT_EQ(sheet.pixels, expect.pixels);
}

/* A grid of equal cells, row by row, with a short last row (--count), is
 * the same file as its cells imported one by one; a JSON in the hash
 * layout with a trimmed frame is put back at its source size. */
TEST(Sheets, GridAndOtherPackersLayouts)
{
    ScratchDir dir;
    Rgba sheet = test_picture(12, 6, 9); /* 3 x 2 cells of 4 x 3 */
    png_save_rgba(dir / "grid.png", sheet);
    std::vector<std::string> one_by_one = {"import", "-o", "cells.c16"};
    // Cells are numbered along the rows: k = 4 is column 4 % 3 = 1 and row 4 / 3 = 1, which is
    // pixel 4, 3. The sixth cell, k = 5, is left out to match --count 5.
    for (uint32_t k = 0; k < 5; k++) {
        std::string name = "cell" + std::to_string(k) + ".png";
        png_save_rgba(dir / name, crop(sheet, k % 3 * 4, k / 3 * 3, 4, 3));
        one_by_one.push_back(name);
    }
    ASSERT_EQ(run_tool(one_by_one, dir.path).status, 0);
    RunResult r = run_tool({"import", "--sheet", "--grid", "4x3", "--count", "5", "-o",
                            "grid.c16", "grid.png"},
                           dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(same_file(dir / "cells.c16", dir / "grid.c16"));
    r = run_tool({"import", "--sheet", "--grid", "4x3", "--count", "7", "-o", "more.c16",
                  "grid.png"},
                 dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sprite-tool: grid.png: the sheet holds 6 cells of 4 x 3, not 7\n");

    /* cell 4 (4 x 3 at 4, 3) stored trimmed to its 2 x 2 at 5, 4 */
    Rgba padded = crop(sheet, 4, 3, 4, 3);
    // Clears all but x 1 to 2 and y 1 to 2 of the cell. What stays is the piece at 4 + 1, 3 + 1 =
    // 5, 4 in the sheet, so the JSON's offset of 1, 1 must put it back in the same place.
    for (uint32_t y = 0; y < 3; y++)
        for (uint32_t x = 0; x < 4; x++)
            if (!(x >= 1 && x < 3 && y >= 1 && y < 3))
                memset(&padded.pixels[(y * 4 + x) * 4], 0, 4);
    png_save_rgba(dir / "padded.png", padded);
    ASSERT_EQ(run_tool({"import", "-o", "padded.c16", "padded.png"}, dir.path).status, 0);
    // Here frames is an object keyed by file name, not an array. The piece is 2 x 2 but sourceSize
    // asks for 4 x 3, so import has to add a transparent border for the files to match.
    std::string hash = "{\"frames\": {\"a.png\": {\"frame\": {\"x\": 5, \"y\": 4, \"w\": 2, "
                       "\"h\": 2}, \"rotated\": false, \"trimmed\": true, \"spriteSourceSize\": "
                       "{\"x\": 1, \"y\": 1, \"w\": 2, \"h\": 2}, \"sourceSize\": {\"w\": 4, "
                       "\"h\": 3}}}, \"meta\": {}}";
    write_file(dir / "grid.json", std::vector<uint8_t>(hash.begin(), hash.end()));
    r = run_tool({"import", "--sheet", "-o", "hash.c16", "grid.png"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(same_file(dir / "padded.c16", dir / "hash.c16"));

    // The first frame ends at 10 + 4 = 14, past the sheet's width of 12; the second lacks h; the
    // third text stops after 12 bytes, which is the offset in its message; the last asks for a
    // rotation.
    static const struct {
        const char *json, *err;
    } bad[] = {
        {"{\"frames\": [{\"frame\": {\"x\": 10, \"y\": 0, \"w\": 4, \"h\": 1}}]}",
         "sprite-tool: grid.json: frame 0, 4 x 1 at 10, 0, lies outside the sheet of 12 x 6 "
         "pixels\n"},
        {"{\"frames\": [{\"frame\": {\"x\": 0, \"y\": 0, \"w\": 4}}]}",
         "sprite-tool: grid.json: frame 0 has no \"frame\" with x, y, w and h\n"},
        {"{\"frames\": [", "sprite-tool: grid.json: not JSON: the end of the text at byte 12\n"},
        {"{\"frames\": [{\"frame\": {\"x\": 0, \"y\": 0, \"w\": 1, \"h\": 1}, \"rotated\": true}]}",
         "sprite-tool: grid.json: frame 0 is rotated, which sprites are not\n"},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.json);
        write_file(dir / "grid.json", std::vector<uint8_t>(b.json, b.json + strlen(b.json)));
        r = run_tool({"import", "--sheet", "-o", "bad.c16", "grid.png"}, dir.path);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, b.err);
        EXPECT_FALSE(file_exists(dir / "bad.c16"));
    }
    // With neither --grid nor a JSON there is nothing to say where the frames are, so import has
    // to fail and not take the sheet as one picture.
    std::filesystem::remove(dir / "grid.json");
    r = run_tool({"import", "--sheet", "-o", "bad.c16", "grid.png"}, dir.path);
    EXPECT_EQ(r.err, "sprite-tool: grid.json: could not open the file for reading: No such file "
                     "or directory\n");
}

/* A background's tiles, named by column and row, in the file's order
 * (column by column), each the background's pixels there. */
TEST(Tiles, NamedByColumnAndRowInTheFilesOrder)
{
    ScratchDir dir;
    // This size needs 3 columns and 2 rows of 128-pixel tiles, since 2 x 128 = 256 is short of 300
    // and 128 is short of 200.
    reference_save_background(dir / "bg.blk", test_picture(300, 200, 4));
    RunResult r = run_tool({"export", "--tiles", "-v", "-j", "3", "bg.blk"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    // The lines go down one column before the next, and -j 3 must not change that order.
    EXPECT_EQ(r.err, "wrote bg_0_0.png (tile)\nwrote bg_0_1.png (tile)\nwrote bg_1_0.png (tile)\n"
                     "wrote bg_1_1.png (tile)\nwrote bg_2_0.png (tile)\nwrote bg_2_1.png (tile)\n");
    Rgba whole = reference_load_background(dir / "bg.blk");
    for (uint32_t x = 0; x < 3; x++)
        for (uint32_t y = 0; y < 2; y++) {
            int type;
            std::string name = "bg_" + std::to_string(x) + "_" + std::to_string(y) + ".png";
            Rgba tile = png_load(dir / name, &type);
            EXPECT_EQ(type, SPNG_COLOR_TYPE_TRUECOLOR) << name;
            EXPECT_EQ(tile.pixels, crop(whole, x * 128, y * 128, 128, 128).pixels) << name;
        }
    r = run_tool({"export", "--tiles", "bg_0_0.png"}, dir.path);
    EXPECT_EQ(r.status, 1);
    reference_save_frames(dir / "s.c16", C16_FILE_C16, mixed_frames(1, 1));
    r = run_tool({"export", "--tiles", "s.c16"}, dir.path);
    EXPECT_EQ(r.err, "sprite-tool: s.c16: --tiles is for backgrounds (.blk): a sprite's frames "
                     "are its pictures\n");
}

/* Edits keep every frame they leave alone byte for byte, even runs no saver
 * would make; new frames are what import makes of their PNG. */
TEST(Edit, UntouchedFramesKeepTheirBytes)
{
    ScratchDir dir;
    // Full red, green, blue and white as 5-6-5 words. In a tag the low bit marks a colour run and
    // the bits above it give the length: (2 << 1) | 1 = 5 is two colours, 4 << 1 = 8 is four
    // transparent pixels.
    const uint16_t A = 0xF800, B = 0x07E0, C = 0x001F, D = 0xFFFF;
    std::vector<RawFrame> frames = {
        /* a colour run split in two, then a transparent line */
        {4, 2, {{(2 << 1) | 1, A, B, (2 << 1) | 1, C, D}, {4 << 1}}},
        {2, 1, {{(2 << 1) | 1, A, A}}},
        /* two transparent runs side by side */
        {3, 1, {{1 << 1, 1 << 1, (1 << 1) | 1, C}}},
    };
    std::vector<uint8_t> original = c16_file(frames);
    write_file(dir / "walk.c16", original);
    png_save_rgba(dir / "new.png", test_picture(3, 3, 8));
    ASSERT_EQ(run_tool({"import", "-o", "new.c16", "new.png"}, dir.path).status, 0);
    // The steps apply in the order given, each to the result of the one before: frames 0, 1, 2
    // become 0, 2, then 0, 2, new, then new, 0, 2. Index 2 in the move therefore means the
    // appended frame.
    RunResult r = run_tool({"edit", "walk.c16", "--delete", "1", "--append", "new.png", "--move",
                            "2=0"},
                           dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::vector<uint8_t>> before = data_blocks(original, true);
    std::vector<std::vector<uint8_t>> after = data_blocks(read_bytes(dir / "walk.c16"), true);
    std::vector<std::vector<uint8_t>> made = data_blocks(read_bytes(dir / "new.c16"), true);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], made[0]);
    EXPECT_EQ(after[1], before[0]);
    EXPECT_EQ(after[2], before[2]);
    r = run_tool({"info", "walk.c16"}, dir.path);
    EXPECT_NE(r.out.find("3 frames\n  frame 0: 3 x 3\n  frame 1: 4 x 2\n  frame 2: 3 x 1\n"),
              std::string::npos)
        << r.out;

    /* S16: a replaced frame and an inserted one, to another file */
    std::vector<Rgba> layers = mixed_frames(3, 5);
    reference_save_frames(dir / "r.s16", C16_FILE_S16, layers);
    // Replacing gives 0, new, 2 and inserting at 0 gives new, 0, new, 2. The old frames thus stand
    // at 1 and 3, and the two copies of the new picture must equal each other.
    r = run_tool({"edit", "r.s16", "--replace", "1=new.png", "--insert", "0=new.png", "-o",
                  "e.s16"},
                 dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::vector<uint8_t>> s_before = data_blocks(read_bytes(dir / "r.s16"), false);
    std::vector<std::vector<uint8_t>> s_after = data_blocks(read_bytes(dir / "e.s16"), false);
    ASSERT_EQ(s_after.size(), 4u);
    EXPECT_EQ(s_after[1], s_before[0]);
    EXPECT_EQ(s_after[3], s_before[2]);
    EXPECT_EQ(s_after[0], s_after[2]);

    /* A step past the frames changes nothing. */
    std::vector<uint8_t> kept = read_bytes(dir / "walk.c16");
    // Deleting 0 leaves frames 0 and 1, so the second delete finds no frame 2. That step fails
    // after another has succeeded, yet the file must stay as it was, so nothing may be written
    // before all steps have worked.
    static const struct {
        std::vector<std::string> args;
        const char *err;
    } bad[] = {
        {{"--delete", "0", "--delete", "2"},
         "sprite-tool: walk.c16: there is no frame 2: the sprite has 2 frames by then\n"},
        {{"--move", "0=3"}, "sprite-tool: walk.c16: there is no frame 3: the sprite has 3 "
                            "frames by then\n"},
        {{"--append", "nosuch.png"}, "sprite-tool: nosuch.png: could not open the file for "
                                     "reading: No such file or directory\n"},
        {{"--delete", "0-2"}, "sprite-tool: walk.c16: there is no frame to save\n"},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.err);
        std::vector<std::string> args = {"edit", "walk.c16"};
        args.insert(args.end(), b.args.begin(), b.args.end());
        r = run_tool(args, dir.path);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, b.err);
        EXPECT_EQ(read_bytes(dir / "walk.c16"), kept);
    }

    /* Opening makes 5-5-5 words 5-6-5: edit would change every frame. */
    write_words_file(dir / "old.s16", C16_FILE_S16, 0, {{{0x7C00, 0x0001}}, {{0x03E0}}});
    std::vector<uint8_t> old = read_bytes(dir / "old.s16");
    r = run_tool({"edit", "old.s16", "--delete", "1"}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("sprite-tool: old.s16: its pixels are 5-5-5"), std::string::npos) << r.err;
    EXPECT_EQ(read_bytes(dir / "old.s16"), old);
}

/* The animation, read back by libwebp's own demuxing decoder: every frame's
 * exact colours and transparency, centred on the largest, at the delay. */
TEST(Anim, PlaysTheFramesWithTheirExactColours)
{
#ifndef HAVE_WEBP_DECODER
    GTEST_SKIP() << "no libwebpdemux to read animations with";
#else
    if (tool_on_windows())
        GTEST_SKIP() << "the Windows build is made without libwebp, so it makes no animations";
    ScratchDir dir;
    // The canvas is the greatest width by the greatest height, taken separately: 6 from the first
    // frame and 7 from the second. The fourth frame lies outside --frames 0-2, so three are
    // expected.
    std::vector<Rgba> layers = {test_picture(6, 4, 1), test_picture(3, 7, 2),
                                test_picture(5, 5, 3), test_picture(1, 1, 4)};
    reference_save_frames(dir / "walk.c16", C16_FILE_C16, layers);
    RunResult r = run_tool({"export", "--anim", "--frames", "0-2", "--delay", "40", "-o",
                            "walk.webp", "walk.c16"},
                           dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Rgba> shown = reference_load_frames(dir / "walk.c16", C16_FILE_C16);
    std::vector<uint8_t> file = read_bytes(dir / "walk.webp");
    // data just points into file and the decoder reads from there, so file has to stay unchanged
    // until the decoder is deleted.
    WebPData data = {file.data(), file.size()};
    WebPAnimDecoderOptions options;
    ASSERT_TRUE(WebPAnimDecoderOptionsInit(&options));
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder *decoder = WebPAnimDecoderNew(&data, &options);
    ASSERT_NE(decoder, nullptr);
    WebPAnimInfo info;
    ASSERT_TRUE(WebPAnimDecoderGetInfo(decoder, &info));
    EXPECT_EQ(info.canvas_width, 6u);
    EXPECT_EQ(info.canvas_height, 7u);
    EXPECT_EQ(info.frame_count, 3u);
    EXPECT_EQ(info.loop_count, 0u);
    for (size_t k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        uint8_t *pixels;
        int timestamp;
        ASSERT_TRUE(WebPAnimDecoderGetNext(decoder, &pixels, &timestamp));
        // The timestamp is the time at which the frame ends, so the three are 40, 80 and 120.
        EXPECT_EQ(timestamp, 40 * (int)(k + 1));
        std::vector<uint8_t> expect(6 * 7 * 4, 0);
        // Integer division puts an odd spare pixel on the right or bottom: the 3 x 7 frame starts
        // at x = (6 - 3) / 2 = 1, and the 6 x 4 one at y = (7 - 4) / 2 = 1.
        uint32_t x = (6 - shown[k].width) / 2, y = (7 - shown[k].height) / 2;
        for (uint32_t row = 0; row < shown[k].height; row++)
            memcpy(&expect[((y + row) * 6 + x) * 4], &shown[k].pixels[row * shown[k].width * 4],
                   shown[k].width * 4);
        /* fully transparent pixels may come back with any colour */
        for (size_t p = 0; p < expect.size(); p += 4)
            if (expect[p + 3] == 0)
                memset(pixels + p, 0, 4);
        EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + expect.size()), expect);
    }
    WebPAnimDecoderDelete(decoder);
    // walk.webp is still there from the first export, which makes this one fail for want of
    // --force.
    r = run_tool({"export", "--anim", "-o", "walk.webp", "walk.c16"}, dir.path);
    EXPECT_EQ(r.err, "sprite-tool: walk.webp: not written: the file exists (--force replaces "
                     "it)\n");
#endif
}
