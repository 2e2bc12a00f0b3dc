/*
 * Runs sprite-tool with lists of arguments and checks its exit status and what it puts on each
 * output stream. Requests for help or the version answer on stdout with status 0, while wrong use
 * answers on stderr with status 2 and leaves the working folder empty. Both tests loop over tables
 * of arguments and expected text, so a new case is one more row.
 */
#include <gtest/gtest.h>

#include "tool_support.h"

TEST(CommandLine, HelpGoesToStdoutAndSucceeds)
{
    TempDir dir;
    // Help wins over what else the command line lacks: import with -h names no PNG, and -qh hides
    // the h behind another short option.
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
        // rfind from position 0 can match only at the start, so this is a test for a prefix.
        EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    RunResult v = run_tool({"--version"}, dir.path);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("sprite-tool ", 0), 0u);
    EXPECT_EQ(v.out.back(), '\n');
}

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
        // A fresh folder for each case ties the empty listing below to that run alone. The files
        // named in the table are not created, so the complaint has to be about the arguments; a
        // file that cannot be opened gives status 1 instead.
        TempDir dir;
        RunResult r = run_tool(c.args, dir.path);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("sprite-tool: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Try 'sprite-tool --help' for more information.\n"),
                  std::string::npos);
        EXPECT_EQ(list_dir(dir.path), std::vector<std::string>{});
    }
}
