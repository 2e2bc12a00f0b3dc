/* What the converter offers beside its neighbours: --force, frame numbers
 * that sort, imports from folders and patterns, --each, --frames, -j,
 * standard input and output, combined options, -v, the progress line's
 * width, image options and their warnings, plain reasons. */
#include <gtest/gtest.h>

#include <filesystem>
#include <spng.h>

#include "reference_savers.h"
#include "reasons.h"
#include "tool_support.h"

namespace {

std::vector<Rgba> frames_of(size_t n, unsigned seed)
{
    std::vector<Rgba> f;
    for (size_t i = 0; i < n; i++)
        f.push_back(test_picture(3 + (uint32_t)i, 2 + (uint32_t)(i % 3), seed + (unsigned)i));
    return f;
}

} // namespace

/* An existing output is refused with its name and a hint; --force
 * replaces it; the other files of the run are still done. */
TEST(Features, ExistingFilesNeedForce)
{
    ScratchDir dir;
    reference_save_background(dir / "room.blk", test_picture(130, 10, 1));
    reference_save_frames(dir / "walk.s16", C16_FILE_S16, frames_of(2, 2));
    write_file(dir / "room.png", {9, 9, 9});
    RunResult r = run_tool({"export", "room.blk", "walk.s16"}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sprite-tool: room.png: not written: the file exists (--force replaces it)\n");
    EXPECT_EQ(read_bytes(dir / "room.png"), (std::vector<uint8_t>{9, 9, 9}));
    EXPECT_TRUE(file_exists(dir / "walk_0.png"));
    r = run_tool({"export", "--force", "room.blk"}, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    int ct = 0;
    EXPECT_EQ(png_load(dir / "room.png", &ct).width, 256u);
}

/* Frame numbers are padded to the widest, so names sort in frame order, and
 * an import of the folder or of a pattern takes them in frame order again:
 * the round trip of 12 frames gives the file back. */
TEST(Features, FramesSortAndComeBackInOrder)
{
    ScratchDir dir;
    std::vector<Rgba> frames = frames_of(12, 10);
    reference_save_frames(dir / "walk.c16", C16_FILE_C16, frames);
    std::filesystem::create_directory(dir / "png");
    ASSERT_EQ(run_tool({"export", "-opng", "walk.c16"}, dir.path).status, 0);
    std::vector<std::string> want;
    for (int i = 0; i < 12; i++)
        want.push_back((i < 10 ? "walk_0" : "walk_") + std::to_string(i) + ".png");
    EXPECT_EQ(list_dir(dir / "png"), want);

    for (const char *from : {"png", "png/walk_*.png"}) {
        SCOPED_TRACE(from);
        RunResult r = run_tool({"import", "-qf", "-o", "back.c16", from}, dir.path);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(read_bytes(dir / "back.c16") == read_bytes(dir / "walk.c16"));
    }
    /* unpadded names of another program, in number order */
    std::filesystem::create_directory(dir / "other");
    for (int i = 0; i < 12; i++)
        std::filesystem::copy_file(dir / ("png/" + want[i]),
                                   dir / ("other/f" + std::to_string(i) + ".png"));
    RunResult r = run_tool({"import", "-qf", "-o", "back.c16", "other"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read_bytes(dir / "back.c16") == read_bytes(dir / "walk.c16"));
    EXPECT_EQ(run_tool({"import", "-o", "x.c16", "none_*.png"}, dir.path).err,
              "sprite-tool: none_*.png: no file matches the pattern\n");
}

/* --frames picks frames by index; --each makes one sprite per PNG; both
 * with -j give what one job gives, in the same order. */
TEST(Features, FramesEachAndJobs)
{
    ScratchDir dir;
    reference_save_frames(dir / "walk.s16", C16_FILE_S16, frames_of(7, 20));
    RunResult r = run_tool({"export", "--frames", "0,3-5", "walk.s16"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"walk.s16", "walk_0.png",
                                                             "walk_3.png", "walk_4.png",
                                                             "walk_5.png"}));
    r = run_tool({"export", "-f", "--frames", "7", "walk.s16"}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sprite-tool: walk.s16: there is no frame 7: the sprite has 7 frames\n");

    std::vector<std::string> pngs;
    for (int i = 0; i < 9; i++) {
        pngs.push_back("p" + std::to_string(i) + ".png");
        png_save_rgba(dir / pngs.back(), test_picture(4 + i, 3, 30 + (unsigned)i));
    }
    write_file(dir / "p4.png", {1, 2, 3}); /* one broken PNG in the batch */
    std::filesystem::create_directory(dir / "one");
    std::filesystem::create_directory(dir / "many");
    std::vector<std::string> each = {"import", "-q", "--each", "--kind", "s16", "-j", "1",
                                     "-o", "one"};
    each.insert(each.end(), pngs.begin(), pngs.end());
    RunResult one = run_tool(each, dir.path);
    each[6] = "4";
    each[8] = "many";
    RunResult many = run_tool(each, dir.path);
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(many.status, 1);
    EXPECT_EQ(one.err.rfind("sprite-tool: p4.png: ", 0), 0u) << one.err;
    EXPECT_EQ(one.err.find('\n'), one.err.size() - 1);
    EXPECT_EQ(many.err, one.err);
    std::vector<std::string> made = list_dir(dir / "one");
    EXPECT_EQ(made.size(), 8u);
    EXPECT_EQ(made, list_dir(dir / "many"));
    for (const std::string &name : made)
        EXPECT_TRUE(read_bytes(dir / ("one/" + name)) == read_bytes(dir / ("many/" + name))) << name;
    reference_save_frames(dir / "expected.s16", C16_FILE_S16, {test_picture(4, 3, 30)});
    EXPECT_TRUE(read_bytes(dir / "one/p0.s16") == read_bytes(dir / "expected.s16"));
}

/* "-" reads standard input (its kind from --kind) and "-o -" writes
 * standard output. */
TEST(Features, StandardInputAndOutput)
{
    ScratchDir dir;
    reference_save_frames(dir / "walk.c16", C16_FILE_C16, frames_of(1, 40));
    png_save_rgba(dir / "a.png", test_picture(5, 5, 41));
    RunResult r =
        run_program(shell_with_tool("\"$@\" import -q --kind s16 -o - - < a.png > out.s16"),
                    dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    reference_save_frames(dir / "expected.s16", C16_FILE_S16, {test_picture(5, 5, 41)});
    EXPECT_TRUE(read_bytes(dir / "out.s16") == read_bytes(dir / "expected.s16"));
    r = run_program(shell_with_tool("\"$@\" info --kind c16 - < walk.c16"), dir.path);
    EXPECT_EQ(r.out.rfind("-: C16, flags 3", 0), 0u) << r.out << r.err;
    r = run_program(shell_with_tool("\"$@\" export -o - walk.c16 > w.png"), dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    int ct = 0;
    EXPECT_EQ(png_load(dir / "w.png", &ct).width, 3u);
    EXPECT_EQ(run_tool({"info", "-"}, dir.path).status, 2);
}

/* -v says what was written; combined short options work. */
TEST(Features, VerboseLinesAndCombinedOptions)
{
    ScratchDir dir;
    reference_save_frames(dir / "walk.c16", C16_FILE_C16, frames_of(2, 50));
    std::filesystem::create_directory(dir / "png");
    RunResult r = run_tool({"export", "-qvopng", "walk.c16"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "wrote png/walk_0.png (3 x 2)\nwrote png/walk_1.png (4 x 3)\n");
}

/* The progress line never grows wider than the terminal, so nothing stays
 * behind on a narrow one: long names lose their middle. */
TEST(Features, ProgressLineFitsTheTerminal)
{
    if (!terminal_available())
        GTEST_SKIP() << "no pseudo-terminal here";
    if (tool_on_windows())
        GTEST_SKIP() << "Wine redraws a console's output with escape sequences of its own";
    ScratchDir dir;
    std::string long_name = std::string(60, 'a') + "_middle_" + std::string(60, 'z') + ".s16";
    reference_save_frames(dir / long_name, C16_FILE_S16, frames_of(1, 60));
    reference_save_frames(dir / "b.s16", C16_FILE_S16, frames_of(1, 61));
    RunResult p = run_tool_on_terminal({"export", "-f", long_name, "b.s16"}, dir.path, 40);
    EXPECT_EQ(p.status, 0);
    /* Every state the line is drawn in, whichever the jobs' timing shows:
     * the long name's among them, shortened. */
    bool shortened = false;
    size_t drawn = 0;
    for (size_t at = p.err.find("\r\033[K"); at != std::string::npos;
         at = p.err.find("\r\033[K", at + 4)) {
        size_t end = p.err.find_first_of("\r\n", at + 4);
        std::string line = p.err.substr(at + 4, end == std::string::npos ? end : end - at - 4);
        if (line.empty())
            continue;
        drawn++;
        EXPECT_LE(line.size(), 39u) << line;
        EXPECT_EQ(line.find("middle"), std::string::npos) << line;
        shortened = shortened || line.find("...") != std::string::npos;
    }
    EXPECT_GT(drawn, 0u) << p.err;
    EXPECT_TRUE(shortened) << p.err;
}

/* --black visible keeps very dark colours visible, --alpha-threshold moves
 * the line between transparent and opaque, and a warning counts what the
 * rule changed. */
TEST(Features, ImageOptionsAndWarnings)
{
    ScratchDir dir;
    /* black, a faint pixel, a half-transparent one, a plain one */
    png_save_rgba(dir / "a.png", Rgba{4, 1, {0, 0, 0, 255, 90, 90, 90, 20, 200, 10, 10, 128,
                                             30, 60, 90, 255}});
    RunResult r = run_tool({"import", "-o", "plain.s16", "a.png"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "sprite-tool: plain.s16: warning: 1 visible pixel too dark for the format "
                     "became transparent (--black visible keeps them); 2 partly transparent "
                     "pixels became opaque\n");
    r = run_tool({"import", "--black", "visible", "--alpha-threshold", "64", "-o", "opt.s16",
                  "a.png"},
                 dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "sprite-tool: opt.s16: warning: 1 pixel below the alpha threshold became "
                     "transparent; 1 partly transparent pixel became opaque\n");
    /* words after the 14-byte header: black as 0x0020, the faint pixel 0 */
    std::vector<uint8_t> s16 = read_bytes(dir / "opt.s16");
    ASSERT_EQ(s16.size(), 14u + 8u);
    EXPECT_EQ(s16[14] | s16[15] << 8, 0x0020);
    EXPECT_EQ(s16[16] | s16[17] << 8, 0);
    std::vector<uint8_t> plain = read_bytes(dir / "plain.s16");
    EXPECT_EQ(plain[14] | plain[15] << 8, 0);
    EXPECT_NE(plain[16] | plain[17] << 8, 0);
    EXPECT_EQ(run_tool({"import", "-q", "-o", "x.s16", "a.png"}, dir.path).err, "");
}

/* Plain reasons, never a check line of the library. */
TEST(Features, PlainReasons)
{
    ScratchDir dir;
    reference_save_frames(dir / "walk.c16", C16_FILE_C16, frames_of(1, 70));
    std::vector<uint8_t> c16 = read_bytes(dir / "walk.c16");
    c16.resize(c16.size() / 2);
    write_file(dir / "cut.c16", c16);
    std::filesystem::create_directory(dir / "folder.png");
    reference_save_background(dir / "one.blk", test_picture(100, 100, 3));
    std::vector<uint8_t> blk = read_bytes(dir / "one.blk");
    blk[4] = 2;
    write_file(dir / "grid.blk", blk);
    static const struct {
        std::vector<std::string> args;
        const char *err;
    } cases[] = {
        {{"info", "cut.c16"}, "sprite-tool: cut.c16: " TRUNCATED_REASON "\n"},
        {{"export", "-o", "nodir", "walk.c16"}, "sprite-tool: nodir: the folder does not exist\n"},
        {{"import", "-o", "x.c16", "folder.png"},
         "sprite-tool: folder.png: it is a folder, not a PNG file\n"},
        {{"info", "grid.blk"},
         "sprite-tool: grid.blk: the background holds 1 tile, but its grid of 2 x 1 tiles needs 2 "
         "tiles\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.err);
        RunResult r = run_tool(c.args, dir.path);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
}

/* Broken PNGs as GIMP 2.10's PNG loader takes them: refused when a critical
 * chunk fails its CRC or the image data is missing; a tRNS longer than the
 * palette left out; indices past the palette its last colour. */
TEST(Features, BrokenPngsAsGimpTakesThem)
{
    ScratchDir dir;
    png_save_raw(dir / "good.png", 4, 1, SPNG_COLOR_TYPE_TRUECOLOR, 8,
                 {10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30});
    std::vector<uint8_t> png = read_bytes(dir / "good.png");
    /* the IDAT chunk's CRC: the 4 bytes before IEND's 12 */
    std::vector<uint8_t> bad = png;
    bad[bad.size() - 13] ^= 1;
    write_file(dir / "badcrc.png", bad);
    /* IHDR, then IEND: no image data */
    std::vector<uint8_t> empty(33 + 12); /* signature and IHDR, then IEND */
    std::copy(png.begin(), png.begin() + 33, empty.begin());
    std::copy(png.end() - 12, png.end(), empty.begin() + 33);
    write_file(dir / "noidat.png", empty);
    /* IEND's CRC: found once every row is decoded, when a background's
     * bands have gone to the cut; nothing is written all the same. */
    bad = png;
    bad[bad.size() - 1] ^= 1;
    write_file(dir / "badend.png", bad);
    RunResult r;
    for (const char *in : {"badcrc.png", "badend.png"}) {
        for (const char *out : {"x.c16", "x.blk"}) {
            for (const char *jobs : {"1", "2"}) {
                SCOPED_TRACE(std::string(in) + " to " + out + ", -j " + jobs);
                r = run_tool({"import", "-j", jobs, "-o", out, in}, dir.path);
                EXPECT_EQ(r.status, 1);
                EXPECT_NE(r.err.find(std::string("sprite-tool: ") + in + ": the file is damaged"),
                          std::string::npos)
                    << r.err;
                EXPECT_FALSE(file_exists(dir / out));
            }
        }
    }
    r = run_tool({"import", "-o", "x.c16", "noidat.png"}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("sprite-tool: noidat.png: ", 0), 0u) << r.err;
    EXPECT_FALSE(file_exists(dir / "x.c16"));

    /* 2 palette entries; indices 2 and 3 show the last */
    png_save_raw(dir / "pal.png", 4, 1, SPNG_COLOR_TYPE_INDEXED, 8, {0, 1, 2, 3},
                 {255, 0, 0, 0, 255, 0});
    r = run_tool({"import", "-q", "-o", "pal.s16", "pal.png"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    reference_save_frames(dir / "expected.s16", C16_FILE_S16,
                          {Rgba{4, 1, {255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0,
                                       255}}});
    EXPECT_TRUE(read_bytes(dir / "pal.s16") == read_bytes(dir / "expected.s16"));

    /* The same at 2 bits a pixel (indices 0 to 3 in one byte), entry 0
     * clear: the indices past the palette are opaque as well. */
    png_save_raw(dir / "pal2.png", 4, 1, SPNG_COLOR_TYPE_INDEXED, 2, {0x1B},
                 {255, 0, 0, 0, 255, 0}, {0});
    r = run_tool({"import", "-q", "-o", "pal2.s16", "pal2.png"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    reference_save_frames(dir / "expected2.s16", C16_FILE_S16,
                          {Rgba{4, 1, {255, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0,
                                       255}}});
    EXPECT_TRUE(read_bytes(dir / "pal2.s16") == read_bytes(dir / "expected2.s16"));
}

/* What a line of the shell may do without meaning to: write through a link
 * to nothing, take numbered frames in the shell's order, ask for frames of a
 * background; and an empty file's plain reason. */
TEST(Features, NoSurprises)
{
    ScratchDir dir;
    reference_save_background(dir / "bg.blk", test_picture(128, 128, 5));
    std::filesystem::create_directory(dir / "out");
    std::filesystem::create_directory(dir / "gone");
    RunResult r;
    /* Wine shows a Unix symbolic link as the file it names, not as a link. */
    if (!tool_on_windows()) {
        std::filesystem::create_symlink("../gone/elsewhere.png", dir / "out/bg.png");
        r = run_tool({"export", "-o", "out", "bg.blk"}, dir.path);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "sprite-tool: out/bg.png: not writing through dangling symlink (--force "
                         "writes its target)\n");
        EXPECT_FALSE(file_exists(dir / "gone/elsewhere.png"));
        r = run_tool({"export", "-f", "-o", "out", "bg.blk"}, dir.path);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(file_exists(dir / "gone/elsewhere.png"));
    }

    r = run_tool({"export", "--frames", "0", "-o", "gone", "bg.blk"}, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "sprite-tool: bg.blk: warning: --frames has no use for a background: all "
                     "of it was written\n");

    for (int i : {0, 1, 2, 10})
        png_save_rgba(dir / ("walk_" + std::to_string(i) + ".png"), test_picture(2, 2, i));
    r = run_tool({"import", "-o", "w.c16", "walk_0.png", "walk_1.png", "walk_10.png",
                  "walk_2.png"},
                 dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("sprite-tool: w.c16: warning: the PNGs are frames in the order given, "
                         "walk_10.png before walk_2.png"),
              std::string::npos)
        << r.err;
    r = run_tool({"import", "-f", "-o", "w.c16", "walk_0.png", "walk_1.png", "walk_2.png",
                  "walk_10.png"},
                 dir.path);
    EXPECT_EQ(r.err.find("order given"), std::string::npos) << r.err;

    write_file(dir / "empty.png", {});
    write_file(dir / "empty.c16", {});
    r = run_tool({"import", "-o", "e.c16", "empty.png"}, dir.path);
    EXPECT_EQ(r.err, "sprite-tool: empty.png: the file is empty\n");
    r = run_tool({"info", "empty.c16"}, dir.path);
    EXPECT_EQ(r.err, "sprite-tool: empty.c16: the file is empty\n");
}
