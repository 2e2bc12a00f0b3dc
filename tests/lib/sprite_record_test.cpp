/*
 * Checks the sprite record in memory: how it is created, read, changed and released. Small helpers
 * build headers, images and heap arrays that a sprite takes over, so the tests also have to keep
 * track of who releases what. Before many calls c16_ERR is set to a value that the call must
 * replace, or must leave alone, because a code left by an earlier call would otherwise look like a
 * result. Refused calls run under stderr_of, and their log line is compared in full.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "general.h"
#include "sprite.h"
#include "support/log_lines.h"

namespace {

/* A small real image, so the sanitizer build sees its whole tree released. */
C16Image *small_image()
{
    // One row of two pixels with three bytes each, the first red and the second black.
    uint8_t row[6] = {255, 0, 0, 0, 0, 0};
    uint8_t *rows[1] = {row};
    return c16_image_new_with_rgb(2, 1, rows);
}

C16Header *small_header()
{
    // A height of 1 needs a single line offset. Nothing here keeps the pointer to it, so the
    // offset array belongs to the header from now on.
    return c16_header_new_with_data(2, 1, static_cast<uint32_t *>(calloc(1, sizeof(uint32_t))));
}

// Callers name T explicitly, since it could not be deduced from a list that mixes pointers and
// nullptr, as one of the release tests does.
template <typename T> T **heap_array(std::initializer_list<T *> items)
{
    // calloc, because the sprite that adopts the array releases it. The extra slot stays null and
    // keeps the size above zero even for an empty list.
    T **array = static_cast<T **>(calloc(items.size() + 1, sizeof(T *)));
    size_t i = 0;
    for (T *item : items)
        array[i++] = item;
    return array;
}

} // namespace

TEST(SpriteNew, StartsAsAnEmptyC16Sprite)
{
    // A stale error has to be cleared by the constructor, so the check below cannot pass on a code
    // that was simply C16_ERR_NONE already.
    c16_ERR = C16_ERR_IO;
    C16Sprite *s = c16_sprite_new();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    EXPECT_EQ(c16_sprite_get_flags(s), 0u);
    EXPECT_EQ(c16_sprite_get_count(s), 0);
    EXPECT_EQ(c16_sprite_get_type(s), C16_FILE_C16);
    EXPECT_EQ(c16_sprite_get_blk_width(s), 0);
    EXPECT_EQ(c16_sprite_get_blk_height(s), 0);
    EXPECT_EQ(c16_sprite_get_headers(s), nullptr);
    EXPECT_EQ(c16_sprite_get_images(s), nullptr);
    c16_sprite_free(s);
}

TEST(SpriteNew, WithDataStoresEveryFieldAndAdoptsTheArrays)
{
    // count is 2 in each row to match the two images built below, as the release walks that many
    // slots. The last row uses kind 77 and extreme numbers: the record stores what it is given and
    // does not validate it.
    static const struct {
        uint32_t flags;
        uint16_t count;
        C16FileType type;
        uint16_t blk_width, blk_height;
    } cases[] = {
        {3, 2, C16_FILE_C16, 0, 0},
        {1, 2, C16_FILE_S16, 0, 0},
        {1, 2, C16_FILE_BLK, 2, 1},
        {0xFFFFFFFF, 2, 77, 65535, 65535},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        // Built anew for each row, because c16_sprite_free at the end of the loop releases the
        // images together with their array.
        C16Image **images = heap_array<C16Image>({small_image(), small_image()});
        c16_ERR = C16_ERR_IO;
        C16Sprite *s =
            c16_sprite_new_with_data(c.flags, c.count, c.type, c.blk_width, c.blk_height, nullptr, images);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(c16_ERR, C16_ERR_NONE);
        EXPECT_EQ(c16_sprite_get_flags(s), c.flags);
        EXPECT_EQ(c16_sprite_get_count(s), c.count);
        EXPECT_EQ(c16_sprite_get_type(s), c.type);
        EXPECT_EQ(c16_sprite_get_blk_width(s), c.blk_width);
        EXPECT_EQ(c16_sprite_get_blk_height(s), c.blk_height);
        EXPECT_EQ(c16_sprite_get_headers(s), nullptr);
        // Compares the pointer itself: the sprite keeps the caller's array and makes no copy.
        EXPECT_EQ(c16_sprite_get_images(s), images);
        c16_sprite_free(s);
    }
}

TEST(SpriteAccessors, RefuseANullSprite)
{
    // The calls are wrapped to return long so that getters and setters fit one table. Pointer
    // getters are reduced to a null test, giving 0 for null. Setters return a constant 0, so for
    // them result shows only that the call came back, and the log and error code carry the check.
    static const struct {
        const char *func;
        std::function<long()> call;
    } cases[] = {
        {"c16_sprite_get_flags", [] { return long(c16_sprite_get_flags(nullptr)); }},
        {"c16_sprite_set_flags", [] { c16_sprite_set_flags(nullptr, 3); return 0L; }},
        {"c16_sprite_get_count", [] { return long(c16_sprite_get_count(nullptr)); }},
        {"c16_sprite_set_count", [] { c16_sprite_set_count(nullptr, 1); return 0L; }},
        {"c16_sprite_get_type", [] { return long(c16_sprite_get_type(nullptr)); }},
        {"c16_sprite_set_type", [] { c16_sprite_set_type(nullptr, C16_FILE_S16); return 0L; }},
        {"c16_sprite_get_blk_width", [] { return long(c16_sprite_get_blk_width(nullptr)); }},
        {"c16_sprite_set_blk_width", [] { c16_sprite_set_blk_width(nullptr, 1); return 0L; }},
        {"c16_sprite_get_blk_height", [] { return long(c16_sprite_get_blk_height(nullptr)); }},
        {"c16_sprite_set_blk_height", [] { c16_sprite_set_blk_height(nullptr, 1); return 0L; }},
        {"c16_sprite_get_headers", [] { return long(c16_sprite_get_headers(nullptr) != nullptr); }},
        {"c16_sprite_set_headers", [] { c16_sprite_set_headers(nullptr, nullptr); return 0L; }},
        {"c16_sprite_get_header_nth",
         [] { return long(c16_sprite_get_header_nth(nullptr, 0) != nullptr); }},
        {"c16_sprite_set_header_nth",
         [] { c16_sprite_set_header_nth(nullptr, 0, nullptr); return 0L; }},
        {"c16_sprite_get_images", [] { return long(c16_sprite_get_images(nullptr) != nullptr); }},
        {"c16_sprite_set_images", [] { c16_sprite_set_images(nullptr, nullptr); return 0L; }},
        {"c16_sprite_get_image_nth",
         [] { return long(c16_sprite_get_image_nth(nullptr, 0) != nullptr); }},
        {"c16_sprite_set_image_nth",
         [] { c16_sprite_set_image_nth(nullptr, 0, nullptr); return 0L; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.func);
        c16_ERR = C16_ERR_NONE;
        // Starts at -1 so that the 0 expected below must have been assigned by the wrapped call.
        long result = -1;
        EXPECT_EQ(stderr_of([&] { result = c.call(); }),
                  critical_line("sprite.cpp", c.func, "self != NULL"));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    }
}

TEST(SpriteAccessors, SettersStoreAndReportSuccess)
{
    C16Sprite *s = c16_sprite_new();
    // One entry each, matching the count of 1 set below, so the final c16_sprite_free releases
    // exactly these two objects and their arrays.
    C16Header **headers = heap_array<C16Header>({small_header()});
    C16Image **images = heap_array<C16Image>({small_image()});
    // Order matters: the setters run first and the getters then read the same sprite back. The
    // values differ from those of a new sprite, so a setter that stored nothing would be noticed.
    const std::function<void()> steps[] = {
        [&] { c16_sprite_set_flags(s, 2); },
        [&] { c16_sprite_set_count(s, 1); },
        [&] { c16_sprite_set_type(s, C16_FILE_INVALID); },
        [&] { c16_sprite_set_blk_width(s, 4); },
        [&] { c16_sprite_set_blk_height(s, 5); },
        [&] { c16_sprite_set_headers(s, headers); },
        [&] { c16_sprite_set_images(s, images); },
        [&] { EXPECT_EQ(c16_sprite_get_flags(s), 2u); },
        [&] { EXPECT_EQ(c16_sprite_get_count(s), 1); },
        [&] { EXPECT_EQ(c16_sprite_get_type(s), C16_FILE_INVALID); },
        [&] { EXPECT_EQ(c16_sprite_get_blk_width(s), 4); },
        [&] { EXPECT_EQ(c16_sprite_get_blk_height(s), 5); },
        [&] { EXPECT_EQ(c16_sprite_get_headers(s), headers); },
        [&] { EXPECT_EQ(c16_sprite_get_images(s), images); },
    };
    for (const auto &step : steps) {
        // Reset before each step, so that each setter and getter has to report success itself and
        // cannot rely on the step before it.
        c16_ERR = C16_ERR_IO;
        step();
        EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    }
    c16_sprite_free(s);
}

TEST(SpriteAccessors, IndexedOnesStopAtTheCount)
{
    // Kept in locals because the checks below compare identities, and because h0 later leaves the
    // sprite and has to be released by hand.
    C16Header *h0 = small_header(), *h1 = small_header();
    C16Image *i0 = small_image(), *i1 = small_image();
    C16Sprite *s = c16_sprite_new_with_data(3, 2, C16_FILE_C16, 0, 0, heap_array<C16Header>({h0, h1}),
                                            heap_array<C16Image>({i0, i1}));

    c16_ERR = C16_ERR_IO;
    // Index 1 is the last valid one for a count of 2.
    EXPECT_EQ(c16_sprite_get_header_nth(s, 1), h1);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    c16_ERR = C16_ERR_IO;
    EXPECT_EQ(c16_sprite_get_image_nth(s, 1), i1);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);

    // Offered to the setters at a refused index, so they stay owned by this test until one of them
    // is stored in range.
    C16Image *stray = c16_image_new();
    C16Header *stray_header = c16_header_new();
    // Index 2 equals the count and is the first one out of range; 65535 is the largest a 16-bit
    // index can hold.
    const struct {
        const char *func;
        std::function<long()> call;
    } cases[] = {
        {"c16_sprite_get_header_nth",
         [&] { return long(c16_sprite_get_header_nth(s, 2) != nullptr); }},
        {"c16_sprite_set_header_nth",
         [&] { c16_sprite_set_header_nth(s, 2, stray_header); return 0L; }},
        {"c16_sprite_get_image_nth", [&] { return long(c16_sprite_get_image_nth(s, 2) != nullptr); }},
        {"c16_sprite_set_image_nth", [&] { c16_sprite_set_image_nth(s, 2, stray); return 0L; }},
        {"c16_sprite_get_image_nth",
         [&] { return long(c16_sprite_get_image_nth(s, 65535) != nullptr); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.func);
        long result = -1;
        EXPECT_EQ(stderr_of([&] { result = c.call(); }),
                  critical_line("sprite.cpp", c.func, "index < c16_sprite_get_count(self)"));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(c16_ERR, C16_ERR_RANGE);
    }
    // Reads the fields directly, without the accessors under test, to show that the refused
    // setters left the arrays as they were.
    EXPECT_EQ(s->headers[0], h0);
    EXPECT_EQ(s->headers[1], h1);
    EXPECT_EQ(s->images[0], i0);
    EXPECT_EQ(s->images[1], i1);

    /* Swapping entries in range works; the setter releases nothing. */
    c16_ERR = C16_ERR_IO;
    c16_sprite_set_image_nth(s, 0, i1);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    // Completes the swap. After the first call i1 sits in both slots and i0 in neither, so
    // stopping there would make the final release free i1 twice and leak i0.
    c16_sprite_set_image_nth(s, 1, i0);
    c16_ERR = C16_ERR_IO;
    c16_sprite_set_header_nth(s, 0, stray_header);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    EXPECT_EQ(c16_sprite_get_image_nth(s, 0), i1);
    EXPECT_EQ(c16_sprite_get_header_nth(s, 0), stray_header);
    // stray_header took the place of h0, so h0 is released here and stray_header goes with the
    // sprite. stray was never stored and also needs its own release.
    c16_header_free(h0);
    c16_image_free(stray);
    c16_sprite_free(s);
}

TEST(SpriteAccessors, IndexedOnesRefuseMissingArrays)
{
    /* What a saver builds: images, headers left to be computed. */
    C16Sprite *s = c16_sprite_new();
    // With a count of 2 the indices 0 and 1 used below are in range, so the missing array is the
    // only reason left to refuse.
    c16_sprite_set_count(s, 2);
    const struct {
        const char *func;
        const char *cond;
        std::function<long()> call;
    } cases[] = {
        {"c16_sprite_get_header_nth", "c16_sprite_get_headers(self) != NULL",
         [&] { return long(c16_sprite_get_header_nth(s, 0) != nullptr); }},
        {"c16_sprite_set_header_nth", "c16_sprite_get_headers(self) != NULL",
         [&] { c16_sprite_set_header_nth(s, 1, nullptr); return 0L; }},
        {"c16_sprite_get_image_nth", "c16_sprite_get_images(self) != NULL",
         [&] { return long(c16_sprite_get_image_nth(s, 1) != nullptr); }},
        {"c16_sprite_set_image_nth", "c16_sprite_get_images(self) != NULL",
         [&] { c16_sprite_set_image_nth(s, 0, nullptr); return 0L; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.func);
        long result = -1;
        EXPECT_EQ(stderr_of([&] { result = c.call(); }),
                  critical_line("sprite.cpp", c.func, c.cond));
        EXPECT_EQ(result, 0);
        // Reports a missing array as a null argument; C16_ERR_RANGE is kept for an index at or
        // beyond the count.
        EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    }
    c16_sprite_free(s); /* count 2 without arrays: nothing to walk */
}

TEST(SpriteFree, WhatTheReleasesLeaveInTheErrorCode)
{
    // The whole sequence runs under one capture and must print nothing: releasing null, a sprite
    // without headers or an empty slot is normal use and not an error to log.
    EXPECT_EQ(stderr_of([] {
                  c16_ERR = C16_ERR_RANGE;
                  // Releasing null leaves the error code alone, whereas the release of a real
                  // sprite below sets it to C16_ERR_NONE. Code that checks c16_ERR after a release
                  // has to allow for both.
                  c16_sprite_free(nullptr);
                  EXPECT_EQ(c16_ERR, C16_ERR_RANGE);
                  c16_sprite_free_wo_data(nullptr);
                  EXPECT_EQ(c16_ERR, C16_ERR_RANGE);

                  /* The whole tree goes: the sanitizer build reports any leak. */
                  C16Sprite *full = c16_sprite_new_with_data(
                      3, 2, C16_FILE_C16, 0, 0, heap_array<C16Header>({small_header(), small_header()}),
                      heap_array<C16Image>({small_image(), small_image()}));
                  c16_ERR = C16_ERR_RANGE;
                  c16_sprite_free(full);
                  EXPECT_EQ(c16_ERR, C16_ERR_NONE);

                  /* Images only, and empty slots. */
                  C16Sprite *images_only = c16_sprite_new_with_data(
                      1, 3, C16_FILE_S16, 0, 0, nullptr, heap_array<C16Image>({small_image(), nullptr, small_image()}));
                  // The count is 3 with a null in the middle, so the release has to pass over the
                  // empty slot and still reach the third image.
                  c16_ERR = C16_ERR_RANGE;
                  c16_sprite_free(images_only);
                  EXPECT_EQ(c16_ERR, C16_ERR_NONE);

                  /* Without data: the headers and images stay with us. */
                  C16Header *h = small_header();
                  C16Image *i = small_image();
                  C16Sprite *shell = c16_sprite_new_with_data(3, 1, C16_FILE_C16, 0, 0,
                                                              heap_array<C16Header>({h}),
                                                              heap_array<C16Image>({i}));
                  c16_ERR = C16_ERR_RANGE;
                  // Releases the sprite but not what its arrays point to. h and i must survive it,
                  // since both are freed right after; releasing them here as well would free them
                  // twice.
                  c16_sprite_free_wo_data(shell);
                  EXPECT_EQ(c16_ERR, C16_ERR_NONE);
                  c16_header_free(h);
                  c16_image_free(i);
              }),
              "");
}
