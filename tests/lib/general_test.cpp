/*
 * Pins down the library's logging, its precondition and fatal checks, and its clean-up helper by
 * their visible effects. Most tests capture stderr around a call and compare the text, the global
 * c16_ERR or the remembered last message. The fatal checks end the process, so they run as death
 * tests in a child process.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "check.h"
#include "general.h"
#include "support/log_lines.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(Log, PrefixPerLevel)
{
    // Levels 4 and 7 stand for values without a name: the text is still written, but with no
    // prefix.
    static const struct {
        unsigned level;
        const char *expected;
    } cases[] = {
        {C16_LOG_MESSAGE, "** MESSAGE ** x 7\n"},
        {C16_LOG_WARNING, "** WARNING ** x 7\n"},
        {C16_LOG_CRITICAL, "** CRITICAL ** x 7\n"},
        {C16_LOG_ERROR, "** ERROR ** x 7\n"},
        {4, "x 7\n"},
        {7, "x 7\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        CaptureStderr();
        c16_log(c.level, "x %d", 7);
        EXPECT_EQ(GetCapturedStderr(), c.expected);
    }
}

// Logging reports a problem but must not overwrite the code that a caller has already stored.
TEST(Log, LeavesErrorCodeAlone)
{
    c16_ERR = C16_ERR_RANGE;
    CaptureStderr();
    c16_log(C16_LOG_WARNING, "Image has width 0!");
    EXPECT_EQ(GetCapturedStderr(), "** WARNING ** Image has width 0!\n");
    EXPECT_EQ(c16_ERR, C16_ERR_RANGE);
}

// Both slash styles count as separators, and a bare name comes back unchanged.
TEST(SourceName, DropsEveryDirectory)
{
    EXPECT_STREQ(c16_source_name("/a/b/image.cpp"), "image.cpp");
    EXPECT_STREQ(c16_source_name("c:\\src\\run.cpp"), "run.cpp");
    EXPECT_STREQ(c16_source_name("header.cpp"), "header.cpp");
}

static int check_line;

static int checked_half(int *value)
{
    // The check must stay on the very next line, because its message contains its own line number;
    // anything put between them breaks the comparison.
    check_line = __LINE__ + 1;
    c16_return_val_if_fail(value != NULL, C16_ERR_NULL_ARG, 0);
    // The macro stores a code only on failure, so the success path clears the one left by an
    // earlier call.
    c16_ERR = C16_ERR_NONE;
    return *value / 2;
}

TEST(Checks, PreconditionLogsThenStoresCode)
{
    c16_ERR = C16_ERR_NONE;
    CaptureStderr();
    EXPECT_EQ(checked_half(nullptr), 0);
    std::string line = GetCapturedStderr();
    EXPECT_EQ(line, "** CRITICAL ** file general_test.cpp: line " + std::to_string(check_line) +
                        " (checked_half): assertion 'value != NULL' failed!\n");
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    int four = 4;
    EXPECT_EQ(checked_half(&four), 2);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
}

// A named function of its own, because the message quotes the function's name and the condition's
// text; renaming either means changing the test's pattern.
static void fatal_when_null(void *p) { c16_assert(p != NULL); }

TEST(ChecksDeathTest, FatalCheckExitsWithStatusOne)
{
    EXPECT_EXIT(fatal_when_null(nullptr), testing::ExitedWithCode(1),
                fatal_regex("general_test.cpp", "fatal_when_null", "p != NULL"));
}

static void unreachable_branch() { c16_assert_not_reached(); }

TEST(ChecksDeathTest, UnreachableBranchExitsWithStatusOne)
{
    EXPECT_EXIT(unreachable_branch(), testing::ExitedWithCode(1),
                unreachable_regex("general_test.cpp", "unreachable_branch"));
}

// p frees a block, f closes a stream, and spaces take no argument. x uses up its argument but
// leaves it alone, so kept is still valid for the free below. The stored error code must survive
// all of this.
TEST(CleanUp, ReleasesOneArgumentPerLetter)
{
    /* Leak checking in the sanitizer build shows a block that was not freed. */
    FILE *fp = tmpfile();
    ASSERT_NE(fp, nullptr);
    c16_ERR = C16_ERR_IO;
    c16_clean_up("  pf", malloc(8), fp);
    c16_clean_up("p p", malloc(8), malloc(8));
    void *kept = malloc(8);
    c16_clean_up("x", kept);
    c16_clean_up("");
    free(kept);
    EXPECT_EQ(c16_ERR, C16_ERR_IO);
}

// Critical and warning lines replace the remembered text; a plain message or an unknown level does
// not. It is kept formatted and without its prefix: "first one".
TEST(Log, RemembersTheLastProblemLine)
{
    CaptureStderr();
    c16_log(C16_LOG_CRITICAL, "first %s", "one");
    c16_log(C16_LOG_MESSAGE, "not a problem");
    c16_log(9, "no level");
    EXPECT_STREQ(c16_last_message(), "first one");
    c16_log(C16_LOG_WARNING, "Image has height 0");
    // Called to end the capture; the text itself is not needed.
    GetCapturedStderr();
    EXPECT_STREQ(c16_last_message(), "Image has height 0");
}
