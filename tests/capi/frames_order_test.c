/* The limits of what a sprite holds, and calls of a sprite being made out of
 * their order: each refused, the handle going on as before. */
#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "support.h"

/* Begins with a space because it is pasted after a size: "A frame of 70000 x 1" FRAME_LIMIT is one
   string. */
#define FRAME_LIMIT " pixels is too large: sprite frames are at most 65535 x 65535"

/* Both calls work without a handle. A NULL what is reported as "frame". The reason is compared
   only once the status matched, so a wrong status gives one failure, not two. */
static void limits_before_anything_is_made(void)
{
    /* The sizes past the limit would slip through if cut to 16 bits: 70000 would become 4464, and
       UINT64_MAX would become 65535, exactly the largest allowed. The last reason also needs all
       64 bits printed. */
    static const struct {
        uint64_t width, height;
        const char *what;
        int status;
        const char *reason;
    } sizes[] = {
        {65535, 65535, NULL, CS_OK, ""},
        {70000, 1, NULL, CS_ERR_LIMIT, "A frame of 70000 x 1" FRAME_LIMIT},
        {1, 65536, "layer", CS_ERR_LIMIT, "A layer of 1 x 65536" FRAME_LIMIT},
        {UINT64_MAX, 1, NULL, CS_ERR_LIMIT, "A frame of 18446744073709551615 x 1" FRAME_LIMIT},
    };
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; i++)
        if (CHECK_STATUS(sizes[i].status,
                         cs_frame_fits(sizes[i].width, sizes[i].height, sizes[i].what)))
            CHECK_REASON(sizes[i].reason);

    /* The first row follows the refusal that ended the loop above, so its empty reason also shows
       that a successful call clears an earlier one. Only the first noun follows what; the limit is
       still stated in frames. */
    static const struct {
        uint64_t count;
        const char *what;
        int status;
        const char *reason;
    } counts[] = {
        {65535, NULL, CS_OK, ""},
        {65536, NULL, CS_ERR_LIMIT,
         "There are 65536 frames to save; a sprite holds at most 65535 frames"},
        {70000, "layer", CS_ERR_LIMIT,
         "There are 70000 layers to save; a sprite holds at most 65535 frames"},
    };
    for (size_t i = 0; i < sizeof counts / sizeof counts[0]; i++)
        if (CHECK_STATUS(counts[i].status, cs_frames_fit(counts[i].count, counts[i].what)))
            CHECK_REASON(counts[i].reason);
}

/* A frame the format cannot hold is refused when it begins, with what the
 * handle was made for in the reason; the handle goes on. */
static void frame_too_large_is_refused(void)
{
    cs_frames *frames = NULL;
    REQUIRE_OK(cs_frames_new(CS_KIND_C16, NULL, "layer", &frames));
    if (CHECK_STATUS(CS_ERR_LIMIT, cs_frames_begin(frames, 70000, 1)))
        CHECK_REASON("A layer of 70000 x 1" FRAME_LIMIT);
    /* The height alone is over the limit here, as the width was before. */
    CHECK_STATUS(CS_ERR_LIMIT, cs_frames_begin(frames, 1, 65536));
    CHECK_OK(frames_add_words(frames, &WALK_FRAMES[0], 3));
    uint32_t count = 0;
    CHECK_OK(cs_frames_get_count(frames, &count));
    /* A count of 1 shows that the refused calls added no frame. They left none half begun either,
       since a begin inside an unfinished frame is refused, as calls_out_of_order checks. */
    CHECK(count == 1, "%u frames after two refused and one made", count);
    cs_frames_free(frames);
}

/* 65535 frames are the most: the next is refused, its reason calling the
 * frames what the handle was made for, and the sprite of the most is saved
 * and opens with all of them. */
static void most_frames_a_sprite_holds(void)
{
    static const uint8_t pixel[4] = {255, 255, 255, 255};
    cs_frames *frames = NULL;
    REQUIRE_OK(cs_frames_new(CS_KIND_S16, NULL, "layer", &frames));
    uint32_t made = 0;
    /* Stops at the first refusal, so made is then the index of the refused frame and cs_reason()
       still explains it. */
    for (; made < 65535; made++)
        if (frames_add(frames, 1, 1, 4, pixel, 1) != CS_OK)
            break;
    CHECK(made == 65535, "frame %u was refused: %s", made, cs_reason());
    /* The reason counts the frame being asked for: 65535 held plus this one is 65536. */
    if (CHECK_STATUS(CS_ERR_LIMIT, cs_frames_begin(frames, 1, 1)))
        CHECK_REASON("There are 65536 layers to save; a sprite holds at most 65535 frames");
    uint32_t count = 0;
    CHECK_OK(cs_frames_get_count(frames, &count));
    CHECK(count == 65535, "%u frames, not 65535", count);
    if (CHECK_OK(cs_frames_save(frames, case_path("many.s16"), CS_SAVE_NEW))) {
        cs_sprite *sprite = open_fixture("many.s16", CS_KIND_S16);
        if (sprite != NULL && CHECK_OK(cs_sprite_get_count(sprite, &count)))
            CHECK(count == 65535, "the saved sprite holds %u frames", count);
        cs_sprite_free(sprite);
    }
    cs_frames_free(frames);
}

/* A frame of 2 x 2 made through every call out of order; the refused ones
 * change nothing, so the file is that of the frame alone. */
static void calls_out_of_order(void)
{
    /* One row of two pixels, red and blue, 8 bytes long. The calls below that claim 2 or 3 rows
       must therefore be refused before any pixel past this row is read. */
    static const uint8_t rgba[2 * 4] = {255, 0, 0, 255, 0, 0, 255, 255};
    cs_frames *frames = NULL;
    REQUIRE_OK(cs_frames_new(CS_KIND_C16, NULL, NULL, &frames));
    /* No frame has begun yet, so there is nowhere to put a row. */
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_frames_add_rows(frames, rgba, 1, 8, 4));
    CHECK(cs_frames_save(frames, case_path("none.c16"), CS_SAVE_NEW) != CS_OK,
          "a sprite of no frames was saved");
    CHECK(!file_exists(case_path("none.c16")), "a refused save of no frames left a file");

    REQUIRE_OK(cs_frames_begin(frames, 2, 2));
    /* Three rows do not fit a frame 2 high; the next two calls have a possible row count but 5 and
       0 channels. */
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_frames_add_rows(frames, rgba, 3, 8, 4));
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_frames_add_rows(frames, rgba, 1, 8, 5));
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_frames_add_rows(frames, rgba, 1, 8, 0));
    CHECK_OK(cs_frames_add_rows(frames, rgba, 1, 8, 4));
    /* One row is in, so two more would make 3 of 2. The refusal must not take the one that would
       still fit, or the later single row would fail. */
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_frames_add_rows(frames, rgba, 2, 8, 4));
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_frames_begin(frames, 1, 1));
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_frames_save(frames, case_path("half.c16"), CS_SAVE_NEW));
    CHECK(!file_exists(case_path("half.c16")), "a refused save of a half frame left a file");
    /* Starts at 9 so that a call which reports success without writing the count is noticed. */
    uint32_t count = 9;
    CHECK_OK(cs_frames_get_count(frames, &count));
    CHECK(count == 0, "%u frames complete with one half made", count);

    /* This second row completes the frame, so the same call repeated right after it has no open
       frame and is refused. */
    CHECK_OK(cs_frames_add_rows(frames, rgba, 1, 8, 4));
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_frames_add_rows(frames, rgba, 1, 8, 4));
    /* Neither value is an accepted save policy. The good save that follows shows that such a
       refusal leaves the handle usable. */
    static const int hows[] = {2, -1};
    for (size_t i = 0; i < 2; i++)
        CHECK_STATUS(CS_ERR_ARGUMENT,
                     cs_frames_save(frames, case_path("how.c16"), hows[i]));
    CHECK(!file_exists(case_path("how.c16")), "a save refused for its policy left a file");
    if (CHECK_OK(cs_frames_save(frames, case_path("made.c16"), CS_SAVE_NEW))) {
        /* Red 255 fills the top five bits, 0xF800, and blue 255 the low five, 0x001F. The pair
           appears twice because both accepted rows came from the same buffer. */
        static const uint16_t words[] = {0xF800, 0x001F, 0xF800, 0x001F};
        const frame_words frame = {2, 2, words};
        bytes got = {0}, want = c16_file(&frame, 1, 3);
        /* The result need not be checked: an unreadable file leaves got empty, and the comparison
           then fails. */
        file_read(case_path("made.c16"), &got);
        CHECK(bytes_equal(&got, &want), "the refused calls changed what was saved");
        bytes_free(&got);
        bytes_free(&want);
    }
    cs_frames_free(frames);
}

/* Only the frame kinds make frames. */
static void frames_of_frame_kinds_only(void)
{
    /* Besides the two named kinds, one value just past CS_KIND_BLK and a negative one are tried. */
    static const int kinds[] = {CS_KIND_BLK, CS_KIND_UNKNOWN, CS_KIND_BLK + 1, -1};
    for (size_t i = 0; i < sizeof kinds / sizeof kinds[0]; i++) {
        cs_frames *frames = NULL;
        CHECK_STATUS(CS_ERR_ARGUMENT, cs_frames_new(kinds[i], NULL, NULL, &frames));
    }
}

/* A case runs only if it is listed here; GROUP takes the count from the array's size, so no number
   needs updating. */
static const struct test_case cases[] = {
    {"limits_before_anything_is_made", limits_before_anything_is_made},
    {"frame_too_large_is_refused", frame_too_large_is_refused},
    {"most_frames_a_sprite_holds", most_frames_a_sprite_holds},
    {"calls_out_of_order", calls_out_of_order},
    {"frames_of_frame_kinds_only", frames_of_frame_kinds_only},
};
const struct test_group frames_order_group = GROUP("frames_order", cases);
