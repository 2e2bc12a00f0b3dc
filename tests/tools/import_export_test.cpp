/*
 * Runs the sprite tool's import, export and convert commands on small generated files and compares
 * the results with those of reference savers and loaders. A test fills a scratch directory, starts
 * the tool with that directory as its working directory, has the reference code write or read the
 * same data, and compares whole files or decoded pixels. One table of names and sizes feeds the
 * import and export tests and also the fixtures, which add hand-written 5-5-5 files for the round
 * trip and conversion tests. The last tests compare with pixel values and bytes written out by
 * hand, so they also pin down the colour arithmetic itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <spng.h>

#include "reference_savers.h"
#include "tool_support.h"

namespace {

// Width comes first in the braces of the table: {10, 20} is 10 wide and 20 high.
struct Size {
    uint32_t width, height;
};

/* Pictures the savers see, as PNG files named frame_N.png in dir. */
std::vector<Rgba> save_pngs(const ScratchDir &dir, const std::vector<Size> &sizes, unsigned seed)
{
    std::vector<Rgba> pictures;
    for (size_t i = 0; i < sizes.size(); i++) {
        // Every picture has a seed of its own, so frames that were swapped or written twice would
        // show. The returned pictures are in the order of the file numbers, which is the frame
        // order the reference saver must get.
        pictures.push_back(test_picture(sizes[i].width, sizes[i].height, seed + (unsigned)i));
        png_save_rgba(dir / ("frame_" + std::to_string(i) + ".png"), pictures.back());
    }
    return pictures;
}

// Must build the same names as save_pngs. They have no directory because the tool runs inside it,
// and they are in order of number, so frame_10 would follow frame_9.
std::vector<std::string> png_names(size_t n)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < n; i++)
        names.push_back("frame_" + std::to_string(i) + ".png");
    return names;
}

// The first list is taken by value and extended, so a call can pass a braced list of options. The
// file names end up after the options.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Anything but c16 and s16 counts as a background, and the comparison is for lower case. A name
// shorter than three characters would make substr throw.
C16FileType kind_of(const std::string &name)
{
    std::string ext = name.substr(name.size() - 3);
    return ext == "c16" ? C16_FILE_C16 : ext == "s16" ? C16_FILE_S16 : C16_FILE_BLK;
}

const struct ImportCase {
    const char *name; /* output file; its extension gives the kind */
    // One entry a frame; the tests save just the first one for a background. The background sizes
    // lie around the 128-pixel tile: 128 x 128 fills one tile exactly, 129 needs a second column,
    // and 257 rows need a third row of tiles for the last line.
    std::vector<Size> sizes;
} import_cases[] = {
    {"walk.c16", {{10, 20}, {30, 5}, {7, 7}}},
    {"walk.s16", {{10, 20}, {30, 5}, {7, 7}}},
    {"dot.c16", {{1, 1}}},
    {"thin.s16", {{1, 50}, {50, 1}}},
    /* a line longer than a run tag holds */
    {"wide.c16", {{40000, 2}}},
    {"room.blk", {{300, 200}}},
    {"tile.blk", {{128, 128}}},
    {"edge.blk", {{129, 128}}},
    {"tall.blk", {{1, 257}}},
};

} // namespace

/* The tool's files are the savers' files for the same pixels, byte for byte,
 * with one job as with several (a background's bands are then cut on a
 * thread of their own). */
TEST(Import, WritesWhatTheSaversWrite)
{
    unsigned seed = 100;
    for (const auto &c : import_cases) {
        ScratchDir dir;
        // The seed is raised before the call, so the first case starts at 110 and the next at 120.
        // save_pngs adds the frame number, so pictures of different cases keep different seeds as
        // long as a case has at most ten frames.
        std::vector<Rgba> pictures = save_pngs(dir, c.sizes, seed += 10);
        if (kind_of(c.name) == C16_FILE_BLK)
            reference_save_background(dir / "expected", pictures[0]);
        else
            reference_save_frames(dir / "expected", kind_of(c.name), pictures);
        // Both runs write the same output name and are held against the same expected file, so
        // they must also agree with each other.
        for (const char *jobs : {"1", "2"}) {
            SCOPED_TRACE(std::string(c.name) + ", -j " + jobs);
            RunResult r = run_tool(
                concat({"import", "-q", "-f", "-j", jobs, "-o", c.name}, png_names(c.sizes.size())),
                dir.path);
            ASSERT_EQ(r.status, 0) << r.err;
            // With -q a successful run must print nothing at all to the error stream, not even a
            // progress line.
            EXPECT_EQ(r.err, "");
            std::vector<uint8_t> got = read_bytes(dir / c.name);
            // Two empty buffers would compare equal, so an output without bytes is ruled out
            // first.
            ASSERT_FALSE(got.empty());
            EXPECT_TRUE(got == read_bytes(dir / "expected")) << "files differ";
        }
    }
}

/* Export gives what the loaders show: an RGBA PNG per frame, or one RGB PNG
 * of the joined background. */
TEST(Export, GivesWhatTheLoadersShow)
{
    unsigned seed = 300;
    for (const auto &c : import_cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        C16FileType kind = kind_of(c.name);
        std::vector<Rgba> pictures;
        for (size_t i = 0; i < c.sizes.size(); i++)
            pictures.push_back(test_picture(c.sizes[i].width, c.sizes[i].height, seed++));
        if (kind == C16_FILE_BLK)
            reference_save_background(dir / c.name, pictures[0]);
        else
            reference_save_frames(dir / c.name, kind, pictures);

        // Without -o the PNGs land in the working directory, next to the sprite file, which is
        // where the checks below look.
        RunResult r = run_tool({"export", c.name}, dir.path);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string stem = std::string(c.name).substr(0, strlen(c.name) - 4);
        // -1 is no PNG colour type, so the value compared later must come from a PNG that was
        // read.
        int color_type = -1;
        if (kind == C16_FILE_BLK) {
            Rgba want = reference_load_background(dir / c.name);
            Rgba got = png_load(dir / (stem + ".png"), &color_type);
            EXPECT_EQ(color_type, SPNG_COLOR_TYPE_TRUECOLOR);
            EXPECT_EQ(got.width, want.width);
            EXPECT_EQ(got.height, want.height);
            EXPECT_TRUE(got.pixels == want.pixels);
            // The full listing shows that the tool left nothing else behind, such as a temporary
            // file or a numbered PNG for the background.
            EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{c.name, stem + ".png"}));
            continue;
        }
        std::vector<Rgba> want = reference_load_frames(dir / c.name, kind);
        ASSERT_EQ(want.size(), c.sizes.size());
        for (size_t i = 0; i < want.size(); i++) {
            SCOPED_TRACE(i);
            Rgba got = png_load(dir / (stem + "_" + std::to_string(i) + ".png"), &color_type);
            EXPECT_EQ(color_type, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
            EXPECT_EQ(got.width, want[i].width);
            EXPECT_EQ(got.height, want[i].height);
            EXPECT_TRUE(got.pixels == want[i].pixels);
        }
        // The sprite file itself and one PNG a frame. As the loop above opened each expected name,
        // an equal count means there is no further file.
        EXPECT_EQ(list_dir(dir.path).size(), 1 + want.size());
    }
}

namespace {

/* Every kind of file the tests make, saver-made or with words the savers
 * never write (5-5-5 files, colour runs split or holding the word 0). */
struct Fixture {
    std::string name;
    // True if a reference saver wrote the file. Loading and saving it again must then give the
    // same bytes; for the others the result is compared with the re-saved file alone.
    bool saver_made;
};

std::vector<Fixture> make_fixtures(const ScratchDir &dir)
{
    std::vector<Fixture> f;
    unsigned seed = 500;
    for (const auto &c : import_cases) {
        std::vector<Rgba> pictures;
        for (const Size &s : c.sizes)
            pictures.push_back(test_picture(s.width, s.height, seed++));
        if (kind_of(c.name) == C16_FILE_BLK)
            reference_save_background(dir / c.name, pictures[0]);
        else
            reference_save_frames(dir / c.name, kind_of(c.name), pictures);
        f.push_back({c.name, true});
    }
    // Files with 5-5-5 words cannot come back unchanged, because the savers write 5-6-5.
    write_words_file(dir / "old.s16", C16_FILE_S16, 0, {{{0x7C00, 0x8000, 0, 0x7FFF}}});
    write_words_file(dir / "old.c16", C16_FILE_C16, 2,
                     {{{0x03E0, 0, 0x001F}, {0x8000, 0x8000, 0x4210}}, {{0x0421}}});
    // One tile of magenta, 0x7C1F being full red and full blue in 5-5-5. The single 0 at row 5,
    // column 7 puts the word that is transparent in a sprite into a background, whose PNG has no
    // alpha.
    std::vector<std::vector<uint16_t>> tile(128, std::vector<uint16_t>(128, 0x7C1F));
    tile[5][7] = 0;
    write_words_file(dir / "old.blk", C16_FILE_BLK, 0, {tile}, 1, 1);
    // The order matters to the round trip test, where files with the same stem share PNG names:
    // old.s16 has one frame and old.c16 two. The other way round, old_1.png would be left over and
    // counted as a frame of old.s16.
    f.push_back({"old.s16", false});
    f.push_back({"old.c16", false});
    f.push_back({"old.blk", false});
    return f;
}

} // namespace

/* Export then import: saver-made files come back byte for byte; the others
 * come back as the plug-ins would save them after opening them. */
TEST(RoundTrip, EveryFixtureThroughPng)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir / "png");
    for (const Fixture &f : make_fixtures(dir)) {
        SCOPED_TRACE(f.name);
        C16FileType kind = kind_of(f.name);
        std::string stem = f.name.substr(0, f.name.size() - 4);
        // Keeps the dot, .c16 for instance, so it can be added to back and expected as it is.
        std::string ext = f.name.substr(f.name.size() - 4);
        RunResult e = run_tool({"export", "-f", "-o", "png", f.name}, dir.path);
        ASSERT_EQ(e.status, 0) << e.err;

        std::vector<std::string> pngs;
        if (kind == C16_FILE_BLK) {
            pngs.push_back("png/" + stem + ".png");
        } else {
            // The number of frames is not known here, so the loop counts up until a PNG is
            // missing. For walk it finds walk_0 to walk_2 and stops at 3.
            for (size_t i = 0;; i++) {
                std::string png = "png/" + stem + "_" + std::to_string(i) + ".png";
                if (!file_exists(dir / png))
                    break;
                pngs.push_back(png);
            }
        }
        RunResult im = run_tool(concat({"import", "-qf", "-o", "back" + ext}, pngs), dir.path);
        ASSERT_EQ(im.status, 0) << im.err;

        // The expected file is made from what the reference loader reads, not from the original
        // pictures, which lost colour bits when they were first saved.
        if (kind == C16_FILE_BLK)
            reference_save_background(dir / ("expected" + ext),
                                      reference_load_background(dir / f.name));
        else
            reference_save_frames(dir / ("expected" + ext), kind,
                                  reference_load_frames(dir / f.name, kind));
        std::vector<uint8_t> back = read_bytes(dir / ("back" + ext));
        EXPECT_TRUE(back == read_bytes(dir / ("expected" + ext)));
        if (f.saver_made) {
            // Stricter than the check above: there the reference loader and saver could both
            // change something in the same way, here the result is held against the file that was
            // first exported.
            EXPECT_TRUE(back == read_bytes(dir / f.name)) << "not the original bytes";
        }
    }
}

/* convert is opening the file in one plug-in and saving it with the other. */
TEST(Convert, BetweenC16AndS16AsThePluginsWould)
{
    ScratchDir dir;
    for (const Fixture &f : make_fixtures(dir)) {
        C16FileType kind = kind_of(f.name);
        if (kind == C16_FILE_BLK)
            continue;
        SCOPED_TRACE(f.name);
        // Emptied for each fixture, since walk.c16 and walk.s16 convert to the same two names and
        // a file from the fixture before could pass for a new result.
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directory(dir / "out");
        std::string stem = f.name.substr(0, f.name.size() - 4);
        // The file's own kind is among the targets. A saver-made file must then come out
        // unchanged, while a 5-5-5 one is rewritten as 5-6-5.
        for (const char *to : {"c16", "s16"}) {
            SCOPED_TRACE(to);
            C16FileType to_kind = std::string(to) == "c16" ? C16_FILE_C16 : C16_FILE_S16;
            RunResult r = run_tool({"convert", "-q", "--to", to, "-o", "out", f.name}, dir.path);
            ASSERT_EQ(r.status, 0) << r.err;
            reference_save_frames(dir / "expected", to_kind,
                                  reference_load_frames(dir / f.name, kind));
            std::vector<uint8_t> got = read_bytes(dir / ("out/" + stem + "." + to));
            ASSERT_FALSE(got.empty());
            EXPECT_TRUE(got == read_bytes(dir / "expected"));
            if (f.saver_made && to_kind == kind) {
                EXPECT_TRUE(got == read_bytes(dir / f.name));
            }
        }
    }
    /* there and back again */
    RunResult a = run_tool({"convert", "--to=s16", "-o", "out", "walk.c16"}, dir.path);
    ASSERT_EQ(a.status, 0) << a.err;
    // No -o here: the result goes beside its source, to out/walk.c16, and leaves the walk.c16 it
    // is compared with alone. The kind is also accepted in capitals and, in the call before, after
    // an equals sign.
    RunResult b = run_tool({"convert", "--to", "C16", "out/walk.s16"}, dir.path);
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_TRUE(read_bytes(dir / "out/walk.c16") == read_bytes(dir / "walk.c16"));
}

/* 5-5-5 words show their own colours, and the converted file is 5-6-5. */
TEST(FiveFiveFive, ShowsTrueColoursAndSavesAsFiveSixFive)
{
    ScratchDir dir;
    write_words_file(dir / "old.s16", C16_FILE_S16, 0, {{{0x7C00, 0x8000, 0x0000, 0x7FFF}}});
    RunResult e = run_tool({"export", "old.s16"}, dir.path);
    ASSERT_EQ(e.status, 0) << e.err;
    int ct = 0;
    Rgba got = png_load(dir / "old_0.png", &ct);
    // Five bits are shifted up by three, so 31 becomes 248. The word 0x8000 shows as green 4 and
    // not as pure black: 4 is the lowest green bit of 5-6-5, so the pixel is saved as 0x0020 and
    // does not turn into 0, the transparent word.
    EXPECT_EQ(got.pixels, (std::vector<uint8_t>{248, 0, 0, 255, 0, 4, 0, 255, 0, 0, 0, 0,
                                                248, 248, 248, 255}));

    // The result is again called old.s16 and needs another directory than its source. In it 0x7FFF
    // becomes 0xFFDF: red 31, green 248 / 4 = 62, blue 31, stored low byte first as DF FF.
    std::filesystem::create_directory(dir / "out");
    RunResult c = run_tool({"convert", "--to", "s16", "-o", "out", "old.s16"}, dir.path);
    ASSERT_EQ(c.status, 0) << c.err;
    /* flags 1, count 1, offset 14, 4 x 1, then the 5-6-5 words */
    EXPECT_EQ(read_bytes(dir / "out/old.s16"),
              (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 14, 0, 0, 0, 4, 0, 1, 0,
                                    0x00, 0xF8, 0x20, 0x00, 0x00, 0x00, 0xDF, 0xFF}));

    // 0x03E0 is full green in 5-5-5 and shows as 248. Read as 5-6-5 the same word would be half
    // green, 31 * 4 = 124, so the check below tells the two layouts apart.
    std::vector<std::vector<uint16_t>> tile(128, std::vector<uint16_t>(128, 0x03E0));
    write_words_file(dir / "old.blk", C16_FILE_BLK, 0, {tile}, 1, 1);
    RunResult b = run_tool({"export", "old.blk"}, dir.path);
    ASSERT_EQ(b.status, 0) << b.err;
    Rgba bg = png_load(dir / "old.png", &ct);
    // png_load gives four bytes a pixel even for an RGB PNG. The size must be right before the
    // first pixel is read.
    ASSERT_EQ(bg.pixels.size(), 128u * 128u * 4u);
    EXPECT_EQ(bg.pixels[0], 0);
    EXPECT_EQ(bg.pixels[1], 248);
    EXPECT_EQ(bg.pixels[2], 0);
}

static std::vector<uint8_t> words_as_bytes(const std::vector<uint16_t> &words)
{
    std::vector<uint8_t> bytes(words.size() * 2);
    memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

/* PNGs of every colour layout are taken as GIMP would show them. */
TEST(Import, ReadsEveryPngLayout)
{
    static const uint8_t palette[] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    static const struct {
        const char *what;
        int color_type, bit_depth;
        // rows holds the samples as stored in the PNG. The meaning of trns depends on the colour
        // type: for a palette it is one alpha per entry, for grey it is the one grey value that is
        // transparent, so with {10} just the middle pixel of 9, 10, 11 gets alpha 0.
        std::vector<uint8_t> rows, palette, trns;
        std::vector<uint8_t> rgba; /* what the saver gets, 3 x 1 pixels */
    } cases[] = {
        {"palette with tRNS", SPNG_COLOR_TYPE_INDEXED, 8, {0, 1, 2},
         std::vector<uint8_t>(palette, palette + 9), {255, 0, 128},
         {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128}},
        {"grey", SPNG_COLOR_TYPE_GRAYSCALE, 8, {0, 100, 255}, {}, {},
         {0, 0, 0, 255, 100, 100, 100, 255, 255, 255, 255, 255}},
        {"grey with alpha", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8, {50, 0, 60, 1, 70, 255}, {}, {},
         {50, 50, 50, 0, 60, 60, 60, 1, 70, 70, 70, 255}},
        {"grey with tRNS", SPNG_COLOR_TYPE_GRAYSCALE, 8, {9, 10, 11}, {}, {10},
         {9, 9, 9, 255, 10, 10, 10, 0, 11, 11, 11, 255}},
        {"RGB", SPNG_COLOR_TYPE_TRUECOLOR, 8, {1, 2, 3, 200, 100, 50, 8, 0, 0}, {}, {},
         {1, 2, 3, 255, 200, 100, 50, 255, 8, 0, 0, 255}},
        /* 16-bit samples go to the nearest 8-bit value, as GIMP shows them:
         * 51200 is 199.2 in 8 bits, which dropping the low byte would make
         * 200, a different 5-6-5 word */
        {"16-bit RGBA", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 16,
         words_as_bytes({51200, 51200, 51200, 65535, 0, 32896, 33023, 65535, 2056, 0, 0, 1}), {},
         {}, {199, 199, 199, 255, 0, 128, 128, 255, 8, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, so the output does not exist yet and the import runs
        // without -f.
        ScratchDir dir;
        png_save_raw(dir / "in.png", 3, 1, c.color_type, c.bit_depth, c.rows, c.palette, c.trns);
        RunResult r = run_tool({"import", "-q", "-o", "out.c16", "in.png"}, dir.path);
        ASSERT_EQ(r.status, 0) << r.err;
        // The expected file is built straight from the listed RGBA values and never passes through
        // a PNG, so a fault in decoding cannot affect both sides.
        reference_save_frames(dir / "expected.c16", C16_FILE_C16, {Rgba{3, 1, c.rgba}});
        EXPECT_TRUE(read_bytes(dir / "out.c16") == read_bytes(dir / "expected.c16"));
    }
}
