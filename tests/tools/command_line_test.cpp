/*
 * Runs sprite-tool with chosen argument lists and checks its exit status, its two output streams
 * and the folder it ran in. The expected status is 0 for help and good runs, 1 for a file that
 * fails and 2 for a wrong command line. Relative names in the arguments mean files in the test's
 * ScratchDir. Tables pair arguments with an expected text, and SCOPED_TRACE adds that text to a
 * failure so the row can be found.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tool_support.h"

// Help is asked for in long, short and combined form (-qh). The import row names no PNG and still
// expects status 0, so a request for help has to be honoured before missing inputs are reported.
TEST(CommandLine, HelpGoesToStdoutAndSucceeds)
{
    ScratchDir dir;
    static const struct {
        std::vector<std::string> args;
        const char *usage;
    } cases[] = {
        {{"--help"}, "Usage: sprite-tool COMMAND"},
        {{"-h"}, "Usage: sprite-tool COMMAND"},
        {{"info", "--help"}, "Usage: sprite-tool info [--json]"},
        {{"import", "-o", "x.c16", "-h"}, "Usage: sprite-tool import -o OUT"},
        {{"export", "-qh"}, "Usage: sprite-tool export [-o DIR]"},
        {{"convert", "--help"}, "Usage: sprite-tool convert --to c16|s16"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.usage);
        RunResult r = run_tool(c.args, dir.path);
        EXPECT_EQ(r.status, 0);
        // Searching backwards from position 0 can match only at the very start, so 0 means that
        // the output begins with the usage text and npos that it does not.
        EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    RunResult v = run_tool({"--version"}, dir.path);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("sprite-tool ", 0), 0u);
    EXPECT_EQ(v.out.back(), '\n');
}

// The folder is empty, so a.c16 and a.png do not exist. Status 2 with the row's message, rather
// than a report of a missing file, shows that the arguments are judged before the files are
// opened.
TEST(CommandLine, WrongUseExitsWithTwoAndWritesNothing)
{
    static const struct {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{}, "no command given"},
        {{"frobnicate", "a.c16"}, "unknown command 'frobnicate'"},
        {{"info"}, "no files given"},
        {{"info", "--bogus", "a.c16"}, "unknown option '--bogus'"},
        {{"export", "--json", "a.c16"}, "--json is for info only"},
        {{"export", "-o"}, "option '-o' needs a value"},
        {{"info", "-o", "d", "a.c16"}, "-o has no use"},
        {{"import", "a.png"}, "import needs -o OUT"},
        {{"import", "-o", "out.png", "a.png"}, "the output name must end in .c16, .s16 or .blk"},
        {{"import", "-o", "x.blk", "a.png", "b.png"}, "a BLK file is made from exactly one PNG"},
        {{"convert", "a.c16"}, "convert needs --to c16 or --to s16"},
        {{"convert", "--to", "blk", "a.c16"}, "--to takes c16 or s16"},
        {{"convert", "--to"}, "option '--to' needs a value"},
        {{"info", "--to=c16", "a.c16"}, "--to is for convert only"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // A new folder for each row, so that the empty listing at the end speaks for this row
        // alone.
        ScratchDir dir;
        RunResult r = run_tool(c.args, dir.path);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("sprite-tool: ", 0), 0u) << r.err;
        // The table holds only a fragment of the message. The program's name before it and the
        // hint after it are the same for every row and have checks of their own.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Try 'sprite-tool --help' for more information.\n"),
                  std::string::npos);
        EXPECT_EQ(list_dir(dir.path), std::vector<std::string>{});
    }
}

/* Options go anywhere before "--", and the whole line is checked before any
 * file is read: a wrong line leaves the folder as it was, even when a valid
 * file comes before the fault. */
TEST(CommandLine, OptionsAfterFilesAndLinesCheckedFirst)
{
    ScratchDir dir;
    png_save_rgba(dir / "a.png", test_picture(3, 2, 1));
    RunResult r = run_tool({"import", "a.png", "-o", "late.c16"}, dir.path);
    // ASSERT ends the test here on failure, because the steps below all build on late.c16.
    ASSERT_EQ(r.status, 0) << r.err;
    std::filesystem::create_directory(dir / "outdir");
    r = run_tool({"export", "late.c16", "-o", "outdir"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    // Even a sprite with a single frame gets a frame number in the PNG's name.
    EXPECT_EQ(list_dir(dir / "outdir"), std::vector<std::string>{"late_0.png"});
    r = run_tool({"info", "late.c16", "--json"}, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("[\n  {\"file\": \"late.c16\"", 0), 0u) << r.out;
    /* After "--" a name that looks like an option is a file. */
    r = run_tool({"info", "--", "--json"}, dir.path);
    // Status 1 and not 2: the command line is well formed, and it is the file named --json that
    // fails.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("sprite-tool: --json: unknown kind of file"), std::string::npos) << r.err;

    // Some of these rows are wrong only as a combination. For example, --kind s16 and -o k.c16 are
    // each accepted alone, and --sheet with -o s.png fails here because two sprites would go to
    // one file.
    static const struct {
        std::vector<std::string> args;
        const char *message;
    } wrong[] = {
        {{"export", "late.c16", "--bogus"}, "unknown option '--bogus'"},
        {{"export", "late.c16", "-o"}, "option '-o' needs a value"},
        {{"import", "a.png", "--kind", "s16", "-o", "k.c16"},
         "--kind s16 and the output name 'k.c16' disagree"},
        {{"import", "--each", "a.png", "-o", "x.c16"},
         "with --each, -o names a folder, not a file ('x.c16')"},
        {{"import", "--each", "a.png", "-o", "a.png"},
         "with --each, -o names a folder, not a file ('a.png')"},
        {{"export", "--sheet", "--anim", "late.c16"}, "choose one"},
        {{"export", "--columns", "2", "late.c16"}, "--columns is for export --sheet only"},
        {{"export", "--delay", "50", "late.c16"}, "--delay is for export --anim only"},
        {{"export", "--sheet", "-o", "s.png", "late.c16", "late.c16"}, "-o names one file"},
        {{"import", "--grid", "4x4", "-o", "g.c16", "a.png"}, "--grid is for import --sheet"},
        {{"import", "--sheet", "--grid", "4", "-o", "g.c16", "a.png"}, "--grid takes a cell size"},
        {{"import", "--sheet", "-o", "g.blk", "a.png"}, "a sheet holds frames"},
        {{"edit", "late.c16"}, "edit needs a change"},
        {{"edit", "late.c16", "--replace", "x=a.png"}, "--replace takes a frame and a PNG"},
        {{"edit", "--append", "a.png", "late.c16", "a.png"}, "edit changes one file, not 2"},
        {{"edit", "--move", "0", "late.c16"}, "--move takes two frames"},
    };
    // The good runs above have already left files here, so each wrong line is checked for no
    // change in the names, not for an empty folder.
    std::vector<std::string> before = list_dir(dir.path);
    for (const auto &c : wrong) {
        SCOPED_TRACE(c.message);
        r = run_tool(c.args, dir.path);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(list_dir(dir.path), before);
    }
}

/* Each command's help three ways; the texts state the pixel rules. */
TEST(CommandLine, CommandHelpAndPixelRules)
{
    ScratchDir dir;
    RunResult a = run_tool({"export", "--help"}, dir.path);
    RunResult b = run_tool({"--help", "export"}, dir.path);
    RunResult c = run_tool({"help", "export"}, dir.path);
    EXPECT_EQ(a.out.rfind("Usage: sprite-tool export", 0), 0u);
    // Only the first form is compared with a known text; the other two have to print exactly the
    // same, so they are covered by it.
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.out, c.out);
    EXPECT_EQ(run_tool({"help", "edit"}, dir.path).out.rfind("Usage: sprite-tool edit", 0), 0u);
    EXPECT_EQ(run_tool({"help", "nosuch"}, dir.path).status, 2);
    std::string all = run_tool({"--help"}, dir.path).out;
    // Each phrase is searched for by itself, so the help may be rearranged freely, but rewording
    // one of these rules, or breaking a line inside a phrase, means changing this list too.
    for (const char *rule : {"in the order given", "dropping its low bits", "shifting",
                             "rounded to the nearest 8-bit value", "iCCP chunks are not applied"})
        EXPECT_NE(all.find(rule), std::string::npos) << rule;
}
