/*
 * Exercises the header record through its public functions: creation, plain accessors, indexed
 * offset access and the two ways to release it. Most tests follow one pattern: put a known value
 * in c16_ERR, make the call inside stderr_of, then compare the log text, the result and the new
 * error code. A success must store C16_ERR_NONE, while a refused call logs one critical line and
 * stores the code of the condition that failed. Offset arrays come from the heap because the
 * header takes them over and c16_header_free releases them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "general.h"
#include "header.h"
#include "support/log_lines.h"

namespace {

// Gives zeroed offsets, which IndexBelowTheHeightOnly relies on when it expects slots 0 and 1 to
// be 0. For n = 0 it still asks for one element, because calloc may return null for an empty
// request.
uint32_t *heap_offsets(uint16_t n)
{
    return static_cast<uint32_t *>(calloc(n > 0 ? n : 1, sizeof(uint32_t)));
}

} // namespace

TEST(HeaderNew, StartsEmpty)
{
    // The stale code shows that the constructor stores C16_ERR_NONE itself; starting from
    // C16_ERR_NONE, the expectation below would hold even if it stored nothing.
    c16_ERR = C16_ERR_IO;
    C16Header *h = c16_header_new();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    EXPECT_EQ(c16_header_get_width(h), 0);
    EXPECT_EQ(c16_header_get_height(h), 0);
    EXPECT_EQ(c16_header_get_offsets(h), nullptr);
    c16_header_free(h);
}

TEST(HeaderNew, WithDataAdoptsTheOffsets)
{
    uint32_t *offsets = heap_offsets(3);
    c16_ERR = C16_ERR_IO;
    C16Header *h = c16_header_new_with_data(640, 3, offsets);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    EXPECT_EQ(c16_header_get_width(h), 640);
    EXPECT_EQ(c16_header_get_height(h), 3);
    EXPECT_EQ(c16_header_get_offsets(h), offsets);
    c16_header_free(h); /* the sanitizer build reports offsets if they leak */
}

TEST(HeaderAccessors, RefuseANullHeader)
{
    // Wraps each accessor as a call returning long, so one loop can test them all. Pointer getters
    // return whether the result is non-null, and setters return 0, so 0 is the right answer in
    // every row.
    static const struct {
        const char *func;
        std::function<long()> call;
    } cases[] = {
        {"c16_header_get_width", [] { return long(c16_header_get_width(nullptr)); }},
        {"c16_header_set_width", [] { c16_header_set_width(nullptr, 1); return 0L; }},
        {"c16_header_get_height", [] { return long(c16_header_get_height(nullptr)); }},
        {"c16_header_set_height", [] { c16_header_set_height(nullptr, 1); return 0L; }},
        {"c16_header_get_offsets",
         [] { return long(c16_header_get_offsets(nullptr) != nullptr); }},
        {"c16_header_set_offsets", [] { c16_header_set_offsets(nullptr, nullptr); return 0L; }},
        {"c16_header_get_offset_nth", [] { return long(c16_header_get_offset_nth(nullptr, 0)); }},
        {"c16_header_set_offset_nth",
         [] { c16_header_set_offset_nth(nullptr, 0, 1); return 0L; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.func);
        c16_ERR = C16_ERR_NONE;
        // Starting at -1 proves that the call came back with 0 and that the 0 was not there
        // before.
        long result = -1;
        EXPECT_EQ(stderr_of([&] { result = c.call(); }),
                  critical_line("header.cpp", c.func, "self != NULL"));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    }
}

TEST(HeaderAccessors, AFailureIsClearedByTheNextSuccess)
{
    C16Header *h = c16_header_new_with_data(7, 0, nullptr);
    EXPECT_EQ(stderr_of([] { c16_header_get_width(nullptr); }),
              critical_line("header.cpp", "c16_header_get_width", "self != NULL"));
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    EXPECT_EQ(c16_header_get_width(h), 7);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);

    c16_ERR = C16_ERR_IO;
    c16_header_set_width(h, 65535);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    c16_ERR = C16_ERR_IO;
    c16_header_set_height(h, 2);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    uint32_t *offsets = heap_offsets(2);
    c16_ERR = C16_ERR_IO;
    c16_header_set_offsets(h, offsets);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    EXPECT_EQ(c16_header_get_width(h), 65535);
    EXPECT_EQ(c16_header_get_height(h), 2);
    EXPECT_EQ(c16_header_get_offsets(h), offsets);
    c16_header_free(h);
}

TEST(HeaderOffsetNth, IndexBelowTheHeightOnly)
{
    C16Header *h = c16_header_new_with_data(4, 3, heap_offsets(3));
    c16_ERR = C16_ERR_IO;
    c16_header_set_offset_nth(h, 2, 0xDEADBEEF);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    c16_ERR = C16_ERR_IO;
    EXPECT_EQ(c16_header_get_offset_nth(h, 2), 0xDEADBEEFu);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);

    // Index 3 is the first one past height 3, and 65535 is the largest a uint16_t can hold. With
    // height 0 even index 0 is refused.
    static const struct {
        uint16_t height;
        uint16_t index;
    } cases[] = {{3, 3}, {3, 65535}, {0, 0}, {0, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << " index " << c.index);
        // Changes the height alone. The array keeps its three slots, so with height 0 it is the
        // height, not the array, that refuses index 0.
        c16_header_set_height(h, c.height);
        uint32_t got = 1;
        EXPECT_EQ(stderr_of([&] { got = c16_header_get_offset_nth(h, c.index); }),
                  critical_line("header.cpp", "c16_header_get_offset_nth",
                                "index < c16_header_get_height(self)"));
        EXPECT_EQ(got, 0u);
        EXPECT_EQ(c16_ERR, C16_ERR_RANGE);
        EXPECT_EQ(stderr_of([&] { c16_header_set_offset_nth(h, c.index, 5); }),
                  critical_line("header.cpp", "c16_header_set_offset_nth",
                                "index < c16_header_get_height(self)"));
        EXPECT_EQ(c16_ERR, C16_ERR_RANGE);
    }
    // The height is 0 by now, but the whole array is still reachable here. The refused writes of 5
    // must have left the three slots as they were.
    uint32_t *offsets = c16_header_get_offsets(h);
    EXPECT_EQ(offsets[0], 0u);
    EXPECT_EQ(offsets[1], 0u);
    EXPECT_EQ(offsets[2], 0xDEADBEEFu);
    c16_header_free(h);
}

TEST(HeaderOffsetNth, AHeaderWithoutOffsetsIsRefused)
{
    /* The height says two lines but no array was ever stored. */
    C16Header *h = c16_header_new_with_data(4, 2, nullptr);
    // Index 1 is below the height of 2, so the range condition holds and the absent array is what
    // gets reported.
    uint32_t got = 1;
    EXPECT_EQ(stderr_of([&] { got = c16_header_get_offset_nth(h, 1); }),
              critical_line("header.cpp", "c16_header_get_offset_nth",
                            "c16_header_get_offsets(self) != NULL"));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    EXPECT_EQ(stderr_of([&] { c16_header_set_offset_nth(h, 0, 9); }),
              critical_line("header.cpp", "c16_header_set_offset_nth",
                            "c16_header_get_offsets(self) != NULL"));
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    c16_header_free(h);
}

TEST(HeaderFree, WhatTheReleasesLeaveInTheErrorCode)
{
    // All releases run inside one capture that must stay empty, so none of them may log, not even
    // for null. Releasing null and c16_header_free_wo_data leave the error code as it was;
    // c16_header_free on a real header sets it to C16_ERR_NONE.
    EXPECT_EQ(stderr_of([] {
                  c16_ERR = C16_ERR_RANGE;
                  c16_header_free(nullptr);
                  EXPECT_EQ(c16_ERR, C16_ERR_RANGE);
                  c16_header_free_wo_data(nullptr);
                  EXPECT_EQ(c16_ERR, C16_ERR_RANGE);

                  uint32_t *offsets = heap_offsets(2);
                  C16Header *h = c16_header_new_with_data(1, 2, offsets);
                  c16_ERR = C16_ERR_RANGE;
                  c16_header_free_wo_data(h);
                  EXPECT_EQ(c16_ERR, C16_ERR_RANGE);
                  free(offsets); /* still ours after free_wo_data */

                  h = c16_header_new_with_data(1, 2, heap_offsets(2));
                  c16_ERR = C16_ERR_RANGE;
                  c16_header_free(h);
                  EXPECT_EQ(c16_ERR, C16_ERR_NONE);
              }),
              "");
}
