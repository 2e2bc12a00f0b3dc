/*
 * Provokes failures in sprite-tool's import, export and convert and checks the exit status, the
 * exact reason and what is left on disk. The tests build their inputs with the reference savers
 * and png_save_rgba, then damage some by changing bytes or put folders where outputs should go. A
 * failing file gives status 1 and one line that starts with the program's and the file's name. The
 * last test runs the tool on a pseudo-terminal to see how the progress line and error lines share
 * the screen.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "reference_savers.h"
#include "reasons.h"
#include "tool_support.h"

namespace {

// Takes any name that starts with a dot for a temporary file, so a test that calls this must not
// put such names in the folder itself.
bool has_temporary_files(const std::string &dir)
{
    for (const std::string &name : list_dir(dir))
        if (name[0] == '.')
            return true;
    return false;
}

} // namespace

/* A PNG that cannot be read stops the import before anything is written: an
 * existing output keeps its bytes, a new one does not appear. */
TEST(Failure, ImportWritesNothingWhenAnInputFails)
{
    ScratchDir dir;
    png_save_rgba(dir / "a.png", test_picture(5, 5, 1));
    png_save_rgba(dir / "c.png", test_picture(5, 5, 2));
    // The broken file stands between two good ones, so the import has already been given a
    // readable picture when it fails.
    write_file(dir / "b.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    reference_save_frames(dir / "keep.c16", C16_FILE_C16, {test_picture(2, 2, 3)});
    std::vector<uint8_t> before = read_bytes(dir / "keep.c16");

    static const char *const outputs[] = {"keep.c16", "new.s16"};
    for (const char *out : outputs) {
        SCOPED_TRACE(out);
        // With -f the tool may replace keep.c16, so its unchanged bytes are due to the bad input
        // and not to the refusal to overwrite existing files.
        RunResult r = run_tool({"import", "-f", "-o", out, "a.png", "b.png", "c.png"}, dir.path);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("sprite-tool: b.png: the file is not a readable PNG file (", 0), 0u) << r.err;
        // The first newline must be the last character: in a text of 10 characters, find gives 9,
        // which is size() - 1. For an empty text both sides would be npos, so it is the check
        // above that demands a message.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
    }
    EXPECT_EQ(read_bytes(dir / "keep.c16"), before);
    EXPECT_FALSE(file_exists(dir / "new.s16"));
    RunResult gone = run_tool({"import", "-o", "x.blk", "missing.png"}, dir.path);
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.err, "sprite-tool: missing.png: could not open the file for reading: No such file "
                        "or directory\n");
    EXPECT_FALSE(has_temporary_files(dir.path));
}

/* Outputs that cannot be written are named in the report; nothing partial
 * and no temporary file stays behind. */
TEST(Failure, UnwritableOutputsAreReportedByName)
{
    ScratchDir dir;
    png_save_rgba(dir / "a.png", test_picture(4, 3, 1));
    reference_save_frames(dir / "walk.c16", C16_FILE_C16,
                          {test_picture(4, 3, 2), test_picture(2, 2, 3), test_picture(1, 1, 4)});
    // A folder under the output's name blocks the write whatever the user's rights are, so this
    // also works when the tests run as root.
    std::filesystem::create_directory(dir / "taken.c16");
    std::filesystem::create_directory(dir / "walk_1.png");

    RunResult r = run_tool({"import", "-o", "nowhere/out.c16", "a.png"}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sprite-tool: nowhere/out.c16: could not write the file: No such file or "
                     "directory\n");

    r = run_tool({"import", "-o", "taken.c16", "a.png"}, dir.path);
    EXPECT_EQ(r.status, 1);
    // There is no -f on this line, yet the reason is the folder and not the hint about --force,
    // which could not help here.
    EXPECT_EQ(r.err, "sprite-tool: taken.c16: not written: it is a folder\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.c16"));

    /* frame 1's name is taken by a folder: that file fails, the others are
     * written */
    r = run_tool({"export", "walk.c16"}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sprite-tool: walk_1.png: not written: it is a folder\n");
    EXPECT_TRUE(file_exists(dir / "walk_0.png"));
    EXPECT_TRUE(file_exists(dir / "walk_2.png"));

    // Here -o names a folder, so the message names that folder itself and not an output file
    // inside it, as it did for nowhere/out.c16.
    r = run_tool({"convert", "--to", "s16", "-o", "nowhere", "walk.c16"}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sprite-tool: nowhere: the folder does not exist\n");
    EXPECT_FALSE(has_temporary_files(dir.path));
}

/* Damaged and mismatched sprite files: the core's plain reason, no output, and
 * the next file of the batch is still done. */
TEST(Failure, DamagedSpritesGivePlainReasons)
{
    ScratchDir dir;
    reference_save_frames(dir / "good.s16", C16_FILE_S16, {test_picture(6, 6, 1)});
    reference_save_frames(dir / "good.c16", C16_FILE_C16, {test_picture(6, 6, 2)});
    std::vector<uint8_t> c16 = read_bytes(dir / "good.c16");
    c16.resize(c16.size() - 2); /* the image's closing control word */
    write_file(dir / "cut.c16", c16);
    std::vector<uint8_t> s16 = read_bytes(dir / "good.s16");
    write_file(dir / "mislabelled.blk", s16);
    /* a BLK file claiming 2 x 1 tiles that holds one */
    reference_save_background(dir / "one.blk", test_picture(100, 100, 3));
    std::vector<uint8_t> blk = read_bytes(dir / "one.blk");
    // A picture of 100 x 100 pixels fits in one tile, so the saved grid is 1 x 1. Changing this
    // byte to 2 makes it 2 x 1 while the data still holds a single tile.
    blk[4] = 2;
    write_file(dir / "short.blk", blk);
    std::filesystem::create_directory(dir / "conv");

    static const struct {
        const char *file;
        const char *reason;
    } cases[] = {
        {"cut.c16", TRUNCATED_REASON},
        {"mislabelled.blk", "the file is an S16 sprite, not a BLK background"},
        {"short.blk", "the background holds 1 tile, but its grid of 2 x 1 tiles needs 2 tiles"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        for (const char *command : {"export", "convert"}) {
            SCOPED_TRACE(command);
            std::vector<std::string> args = {command, "-f", c.file, "good.s16"};
            // The options go in right after the command word: convert -f cut.c16 good.s16 becomes
            // convert --to s16 -o conv -f cut.c16 good.s16.
            if (std::string(command) == "convert")
                args.insert(args.begin() + 1, {"--to", "s16", "-o", "conv"});
            // A good_0.png from an earlier round would satisfy the check below without any work
            // done. In the first round there is nothing to remove, which is not an error.
            std::filesystem::remove(dir / "good_0.png");
            RunResult r = run_tool(args, dir.path);
            EXPECT_EQ(r.status, 1);
            std::string want = std::string("sprite-tool: ") + c.file + ": ";
            bool blk = std::string(c.file).find(".blk") != std::string::npos;
            // For convert the kind of file decides, not its content: both .blk rows expect this
            // same refusal, whatever reason the table gives for them.
            if (std::string(command) == "convert" && blk)
                want += "a BLK file holds a background, not frames: use export\n";
            EXPECT_EQ(r.err.rfind(want, 0), 0u) << r.err;
            // A text that ends in a newline is already the whole message. Otherwise only the start
            // of the line is known, and the table's reason must be found in it.
            if (want.back() != '\n') {
                EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
            }
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
            if (std::string(command) == "export") {
                EXPECT_TRUE(file_exists(dir / "good_0.png"));
            }
        }
    }
    EXPECT_FALSE(file_exists(dir / "cut_0.png"));
    EXPECT_FALSE(file_exists(dir / "short.png"));
    EXPECT_FALSE(file_exists(dir / "conv/cut.s16"));
}

// Both pictures are one pixel high, so only the width goes past a limit and the test needs little
// memory for it.
TEST(Failure, PicturesTooLargeForTheFormat)
{
    ScratchDir dir;
    png_save_rgba(dir / "wide.png", Rgba{70000, 1, std::vector<uint8_t>(70000 * 4, 255)});
    RunResult r = run_tool({"import", "-o", "wide.c16", "wide.png"}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sprite-tool: wide.png: a picture of 70000 x 1 pixels is too large: sprite "
                     "frames are at most 65535 x 65535\n");
    /* 65536 tiles across */
    const uint32_t strip = 65536u * 128u;
    // 65536 x 128 is 8388608 pixels, one tile more than the 65535 allowed. At 4 bytes a pixel that
    // is 33554432 bytes, which still fits in 32 bits.
    png_save_rgba(dir / "strip.png", Rgba{strip, 1, std::vector<uint8_t>(strip * 4u)});
    r = run_tool({"import", "-o", "strip.blk", "strip.png"}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sprite-tool: strip.png: a picture of 8388608 x 1 pixels needs 65536 x 1 "
                     "tiles; a background holds at most 65535\n");
    EXPECT_FALSE(file_exists(dir / "wide.c16"));
    EXPECT_FALSE(file_exists(dir / "strip.blk"));
}

/* The progress line shows on a terminal only, for batches, and is cleared. */
TEST(Progress, OnATerminalForBatchesOnly)
{
    if (!terminal_available())
        GTEST_SKIP() << "no pseudo-terminal here";
    if (tool_on_windows())
        GTEST_SKIP() << "Wine redraws a console's output with escape sequences of its own";
    ScratchDir dir;
    for (int i = 0; i < 3; i++)
        reference_save_frames(dir / ("f" + std::to_string(i) + ".s16"), C16_FILE_S16,
                              {test_picture(3, 3, (unsigned)i)});
    std::vector<std::string> batch = {"export", "-f", "f0.s16", "f1.s16", "f2.s16"};

    RunResult t = run_tool_on_terminal(batch, dir.path);
    EXPECT_EQ(t.status, 0);
    // The carriage return goes back to the first column and the escape sequence erases to the end
    // of the line, so each state of the progress line replaces the one before.
    EXPECT_NE(t.err.find("\r\033[Ksprite-tool: [1/3] f0.s16"), std::string::npos) << t.err;
    EXPECT_NE(t.err.find("\r\033[Ksprite-tool: [3/3] f2.s16"), std::string::npos);
    // The clearing sequence is 4 characters long: the carriage return, the escape, the bracket and
    // the K.
    EXPECT_EQ(t.err.substr(t.err.size() - 4), "\r\033[K") << "cleared at the end";

    // Three cases without a progress line follow: -q on a terminal, a single file on a terminal,
    // and the batch from above run without a terminal.
    RunResult q = run_tool_on_terminal({"export", "-qf", "f0.s16", "f1.s16"}, dir.path);
    EXPECT_EQ(q.status, 0);
    EXPECT_EQ(q.err, "");
    RunResult one = run_tool_on_terminal({"export", "-f", "f0.s16"}, dir.path);
    EXPECT_EQ(one.err, "");
    RunResult piped = run_tool(batch, dir.path);
    EXPECT_EQ(piped.err, "");

    /* an error line starts on a line of its own */
    RunResult bad = run_tool_on_terminal({"export", "-f", "f0.s16", "gone.s16", "f1.s16"}, dir.path);
    EXPECT_EQ(bad.status, 1);
    // The missing file is second of three, so a progress line may be showing when it fails. The
    // clearing sequence directly before the message shows that the line was erased first.
    EXPECT_NE(bad.err.find("\r\033[Ksprite-tool: gone.s16: could not open"), std::string::npos)
        << bad.err;
}
