/* The cause a failed read gives, for callers that word their own reasons. */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "general.h"
#include "sprite.h"
#include "support/log_lines.h"
#include "support/sprite_files.h"

TEST(ReadCause, EachFailureNamesItsCause)
{
    Bytes c16 = c16_example(0x1234, 0x5678);
    Bytes cut(c16.begin(), c16.end() - 3);
    Bytes bad_tag = c16;
    bad_tag[18] = 0; /* the first tag of line 0 */
    bad_tag[19] = 0;
    Bytes bad_end = c16;
    bad_end[26] = 7; /* the end of line 0 */
    const struct {
        const char *name;
        Bytes file;
        C16FileType kind;
        C16Cause cause;
    } cases[] = {
        {"whole", c16, C16_FILE_C16, C16_CAUSE_NONE},
        {"C16 read as S16", c16, C16_FILE_S16, C16_CAUSE_FLAGS},
        {"S16 read as C16", s16_example(), C16_FILE_C16, C16_CAUSE_FLAGS},
        {"cut short", cut, C16_FILE_C16, C16_CAUSE_TRUNCATED},
        {"empty", Bytes(), C16_FILE_S16, C16_CAUSE_TRUNCATED},
        {"tag 0", bad_tag, C16_FILE_C16, C16_CAUSE_DAMAGED},
        {"line end not 0", bad_end, C16_FILE_C16, C16_CAUSE_DAMAGED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        C16Sprite *s = nullptr;
        stderr_of([&] { s = c16_sprite_new_from_memory(c.file.data(), c.file.size(), c.kind); });
        // A sprite must come back exactly when no cause is expected, so one assertion covers both
        // the accepted row and the refused ones.
        EXPECT_EQ(s != nullptr, c.cause == C16_CAUSE_NONE);
        EXPECT_EQ(c16_read_cause(), c.cause);
        c16_sprite_free(s);
    }

    stderr_of([] { c16_sprite_new_from_file("/nonexistent/walk.c16", C16_FILE_C16); });
    EXPECT_EQ(c16_read_cause(), C16_CAUSE_OPEN);
    // An empty name is turned down as an argument; unlike the path above, it does not count as a
    // file that failed to open.
    stderr_of([] { c16_sprite_new_from_file("", C16_FILE_C16); });
    EXPECT_EQ(c16_read_cause(), C16_CAUSE_ARGUMENT);
}

TEST(ReadCause, EveryCauseHasItsOwnText)
{
    std::set<std::string> texts;
    // The loop needs the causes numbered without gaps from 0. The set drops repeats, so two causes
    // sharing a text would leave it smaller than C16_CAUSE_MEMORY + 1.
    for (int c = C16_CAUSE_NONE; c <= C16_CAUSE_MEMORY; c++)
        texts.insert(c16_cause_text(c));
    EXPECT_EQ(texts.size(), (size_t)(C16_CAUSE_MEMORY + 1));
    EXPECT_STREQ(c16_cause_text(C16_CAUSE_TRUNCATED), "the file ends before its data is complete");
    EXPECT_STREQ(c16_cause_text(99), "unknown cause");
}

TEST(ReadCause, TheFlagsRuleIsTheReadersOwn)
{
    // 0 to 7 covers every setting of the low three bits: C16 needs bit 1 set and bit 2 clear, S16
    // and BLK need both clear.
    for (uint32_t flags = 0; flags < 8; flags++) {
        EXPECT_EQ(c16_sprite_flags_fit(flags, C16_FILE_C16), flags == 2 || flags == 3) << flags;
        EXPECT_EQ(c16_sprite_flags_fit(flags, C16_FILE_S16), flags <= 1) << flags;
        EXPECT_EQ(c16_sprite_flags_fit(flags, C16_FILE_BLK), flags <= 1) << flags;
        EXPECT_EQ(c16_sprite_flags_fit(flags, C16_FILE_INVALID), 0) << flags;
    }
}
