/* The converter's own functions, linked in: jobs and JSON. */
#include <gtest/gtest.h>

#include <sched.h>

#include "jobs.h"
#include "json.h"

/* The default jobs follow the processors this process may use, as nproc
 * counts them, not every processor of the machine. */
TEST(Jobs, DefaultFollowsTheAffinity)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    // At most the first two permitted processors are kept, so the test also holds on a machine
    // that grants only one.
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    int kept = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; cpu++)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &fewer);
            kept++;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof fewer, &fewer), 0);
    unsigned jobs = default_jobs();
    // The old mask goes back before the result is checked, so a failed expectation cannot leave
    // later tests in this process confined to fewer processors.
    sched_setaffinity(0, sizeof allowed, &allowed);
    EXPECT_EQ(jobs, (unsigned)kept);
    // A second call must see the restored mask, so the count cannot be cached from the first.
    EXPECT_EQ(default_jobs(), (unsigned)CPU_COUNT(&allowed));
}

TEST(Json, ReadsWhatSheetsHoldAndRefusesTheRest)
{
    JsonValue v;
    std::string why;
    ASSERT_TRUE(json_parse(" {\"a\": [1, -2.5e1, true, false, null], \"b\\u00e9\\ud83d\\ude00\": "
                           "{\"c\": \"x\\\"\\n\"}} ",
                           &v, &why))
        << why;
    // This points into v, so it must be used before the loop below parses into v again.
    const JsonValue *a = v.get("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->items.size(), 5u);
    EXPECT_EQ(a->items[1].number, -25);
    EXPECT_TRUE(a->items[2].boolean);
    EXPECT_EQ(a->items[4].type, JsonValue::NUL);
    ASSERT_EQ(v.members.size(), 2u);
    // The escape pair d83d, de00 joins into the single code point U+1F600, four bytes in UTF-8.
    EXPECT_EQ(v.members[1].first, "b\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(v.members[1].second.get("c")->text, "x\"\n");
    // The last text has a high surrogate followed by an ordinary letter, which forms no pair.
    for (const char *bad : {"", "{", "[1,]", "{\"a\" 1}", "\"open", "[1] 2", "tru", "\"\\x\"",
                            "\"\\ud800\\u0041\""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(json_parse(bad, &v, &why));
        EXPECT_NE(why.find("at byte"), std::string::npos) << why;
    }
    std::string deep(100, '[');
    EXPECT_FALSE(json_parse(deep, &v, &why));
    std::string q;
    json_quote(&q, "a\"\\\x01\xFF");
    EXPECT_EQ(q, "\"a\\\"\\\\\\u0001\xEF\xBF\xBD\"");
}
