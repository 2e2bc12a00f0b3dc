/*
 * Runs the tool's info command on small sample files in a scratch folder and compares exit status,
 * standard output and standard error with the text expected. A test builds its own InfoFiles and
 * passes that folder to run_tool as the working directory, so arguments and expected lines carry
 * bare file names. The plain and JSON forms are both checked, for good files and for batches with
 * failures. The sizes and flags in the expected strings come from the sample files, so a change to
 * a sample must be carried into them.
 */
#include <gtest/gtest.h>
#include <fstream>

#include "reference_savers.h"
#include "tool_support.h"

namespace {

/* walk.c16: three frames of different sizes; sea.s16: a 5-5-5 file;
 * room.blk: 2 tiles across, 1 down. */
struct InfoFiles {
    ScratchDir dir;
    InfoFiles()
    {
        reference_save_frames(dir / "walk.c16", C16_FILE_C16,
                              {test_picture(10, 20, 1), test_picture(30, 5, 2),
                               test_picture(7, 7, 3)});
        // One image of one row with two words gives the 2 x 1 frame. The words are written
        // directly because reference_save_frames marks an S16 with flags 1, while the 5-5-5 case
        // needs flags 0.
        write_words_file(dir / "sea.s16", C16_FILE_S16, 0, {{{0x7C00, 0x0000}}});
        // The saver pads to whole tiles of 128 x 128: 200 pixels need 2 across and 100 need 1
        // down, hence the 256 x 128 reported.
        reference_save_background(dir / "room.blk", test_picture(200, 100, 4));
        /* a PNG picture under a C16 name */
        std::ofstream(dir / "bad.c16", std::ios::binary) << "\x89PNG\r\n\x1a\n";
    }
};

} // namespace

TEST(Info, TextNamesKindFlagsAndEveryFrame)
{
    InfoFiles f;
    RunResult r = run_tool({"info", "walk.c16", "sea.s16", "room.blk"}, f.dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "walk.c16: C16, flags 3 (5-6-5 pixels, lines as runs), 3 frames\n"
                     "  frame 0: 10 x 20\n"
                     "  frame 1: 30 x 5\n"
                     "  frame 2: 7 x 7\n"
                     "sea.s16: S16, flags 0 (5-5-5 pixels, lines as rows), 1 frame\n"
                     "  frame 0: 2 x 1\n"
                     "room.blk: BLK, flags 1 (5-6-5 pixels, lines as rows), 2 x 1 tiles "
                     "(256 x 128 pixels), 2 tiles\n"
                     "  tile 0: 128 x 128\n"
                     "  tile 1: 128 x 128\n");
}

TEST(Info, JsonIsOneArrayWithEscapedNames)
{
    if (tool_on_windows())
        GTEST_SKIP() << "a name with \" and \\ is no Windows file name";
    InfoFiles f;
    // On disk the name is q"uo\te.s16, with one quote and one backslash; the JSON must put a
    // backslash before each.
    reference_save_frames(f.dir / "q\"uo\\te.s16", C16_FILE_S16, {test_picture(3, 4, 5)});
    RunResult r = run_tool({"info", "--json", "sea.s16", "room.blk", "q\"uo\\te.s16"},
                           f.dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "[\n"
              "  {\"file\": \"sea.s16\", \"kind\": \"S16\", \"flags\": 0, \"pixels\": \"5-5-5\", "
              "\"count\": 1, \"frames\": [{\"width\": 2, \"height\": 1}]},\n"
              "  {\"file\": \"room.blk\", \"kind\": \"BLK\", \"flags\": 1, \"pixels\": \"5-6-5\", "
              "\"tiles_across\": 2, \"tiles_down\": 1, \"width\": 256, \"height\": 128, "
              "\"count\": 2, \"frames\": [{\"width\": 128, \"height\": 128}, "
              "{\"width\": 128, \"height\": 128}]},\n"
              "  {\"file\": \"q\\\"uo\\\\te.s16\", \"kind\": \"S16\", \"flags\": 1, "
              "\"pixels\": \"5-6-5\", \"count\": 1, \"frames\": [{\"width\": 3, \"height\": 4}]}\n"
              "]\n");
}

/* File names that are not UTF-8 still give valid JSON: each stray byte
 * becomes U+FFFD; valid UTF-8 stays as it is. */
TEST(Info, JsonStaysValidForAnyName)
{
    InfoFiles f;
    // The bytes C3 A9 are valid UTF-8 and stay, while FF and FE can occur nowhere in UTF-8, so
    // they become two replacement characters, not one for the pair.
    reference_save_frames(f.dir / "caf\xc3\xa9\xff\xfe.s16", C16_FILE_S16, {test_picture(1, 1, 6)});
    // The second file is never made, which gives status 1 and an error entry. Its E9 would open a
    // three-byte sequence, but a dot follows, so only that byte is replaced and the dot survives.
    RunResult r = run_tool({"info", "--json", "caf\xc3\xa9\xff\xfe.s16", "no\xe9.s16"}, f.dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("{\"file\": \"caf\xc3\xa9\xef\xbf\xbd\xef\xbf\xbd.s16\", \"kind\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"file\": \"no\xef\xbf\xbd.s16\", \"error\""), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("\xff"), std::string::npos);
}

/* One bad file in a batch: the others are still described, the bad one gets
 * one line with the core's reason, and the status says something failed. */
TEST(Info, AFailedFileIsReportedAndTheRestStillDone)
{
    InfoFiles f;
    // Good files stand first and last, so walk.c16 shows that work goes on after three failures.
    // Neither notes.txt nor gone.s16 exists, yet the first is refused for its ending and the
    // second for failing to open.
    RunResult r = run_tool({"info", "sea.s16", "bad.c16", "notes.txt", "gone.s16", "walk.c16"},
                           f.dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sprite-tool: bad.c16: the file is a PNG picture, not a C16 sprite\n"
                     "sprite-tool: notes.txt: unknown kind of file (the name must end in .c16, "
                     ".s16 or .blk)\n"
                     "sprite-tool: gone.s16: could not open the file for reading: No such file or "
                     "directory\n");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.out.rfind("sea.s16: S16", 0), 0u);
    EXPECT_NE(r.out.find("\nwalk.c16: C16"), std::string::npos);

    /* JSON lists the failed files too, with their reason */
    RunResult j = run_tool({"info", "--json", "bad.c16", "sea.s16", "gone.s16"}, f.dir.path);
    EXPECT_EQ(j.status, 1);
    // Entries follow the order of the arguments, and a failed file keeps its place with an error
    // in place of kind and frames.
    EXPECT_EQ(j.out, "[\n"
                     "  {\"file\": \"bad.c16\", \"error\": \"the file is a PNG picture, not a C16 "
                     "sprite\"},\n"
                     "  {\"file\": \"sea.s16\", \"kind\": \"S16\", \"flags\": 0, \"pixels\": "
                     "\"5-5-5\", \"count\": 1, \"frames\": [{\"width\": 2, \"height\": 1}]},\n"
                     "  {\"file\": \"gone.s16\", \"error\": \"could not open the file for reading: "
                     "No such file or directory\"}\n"
                     "]\n");
}

TEST(Info, VerboseLetsTheLibraryLinesThrough)
{
    InfoFiles f;
    RunResult quiet = run_tool({"info", "bad.c16"}, f.dir.path);
    EXPECT_EQ(quiet.err.find("** CRITICAL **"), std::string::npos);
    RunResult loud = run_tool({"info", "-v", "bad.c16"}, f.dir.path);
    EXPECT_EQ(loud.status, 1);
    // With -v the library's own line comes before the tool's, which is worded as it is without -v.
    EXPECT_EQ(loud.err, "** CRITICAL ** The input file doesn't seem to be a valid sprite file!\n"
                        "sprite-tool: bad.c16: the file is a PNG picture, not a C16 sprite\n");
}
