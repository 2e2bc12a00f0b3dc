/* The policy for putting a file in place: a new file never replaces one, a
 * replacing save leaves only the file, and a failed save leaves nothing. */
#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "support.h"

static const char OLD[] = "bytes that were here first";

/* The folder holds exactly the names given (sorted). */
static void folder_holds(const char *dir, const char *const *names, size_t count)
{
    size_t n = 0;
    char **found = folder_names(dir, &n);
    int same = found != NULL && n == count;
    for (size_t i = 0; same && i < count; i++)
        same = strcmp(found[i], names[i]) == 0;
    CHECK(same, "the folder holds%s", names_text(found));
    names_free(found);
}

static void file_holds_old_bytes(const char *name)
{
    bytes got = {0}, old = {0};
    bytes_put(&old, OLD, sizeof OLD - 1);
    file_read(case_path(name), &got);
    CHECK(bytes_equal(&got, &old), "%s lost its bytes", name);
    bytes_free(&got);
    bytes_free(&old);
}

static void file_is(const char *name, bytes expected)
{
    bytes got = {0};
    file_read(case_path(name), &got);
    CHECK(bytes_equal(&got, &expected), "%s is not the file saved (%zu bytes)", name, got.size);
    bytes_free(&got);
    bytes_free(&expected);
}

/* A sprite and a background each saved with each policy over a file that is
 * there, and to a name that is free. */
static void policies(void)
{
    /* With the clean-up on interruptions asked for, as a program that saves
     * does (twice: once is enough, more is harmless). */
    CHECK_OK(cs_catch_signals());
    CHECK_OK(cs_catch_signals());

    cs_frames *frames = walk_frames(CS_KIND_C16);
    cs_background *background = pattern_background(2, 1);
    REQUIRE(frames != NULL && background != NULL, "the sprite and background are not made");
    const char *walk = "walk.c16", *room = "room.blk";
    for (int round = 0; round < 2; round++) {
        /* First into an empty folder, then over the file written then. */
        if (round == 0) {
            file_write(case_path(walk), OLD, sizeof OLD - 1);
            file_write(case_path(room), OLD, sizeof OLD - 1);
        }
        if (CHECK_STATUS(CS_ERR_EXISTS,
                         cs_frames_save(frames, case_path(walk), CS_SAVE_NEW))) {
            CHECK_SENTENCE(cs_reason());
            if (round == 0)
                file_holds_old_bytes(walk);
        }
        if (CHECK_STATUS(CS_ERR_EXISTS,
                         cs_background_save(background, case_path(room), CS_SAVE_NEW))) {
            CHECK_SENTENCE(cs_reason());
            if (round == 0)
                file_holds_old_bytes(room);
        }
        CHECK_OK(cs_frames_save(frames, case_path(walk), CS_SAVE_REPLACE));
        CHECK_OK(cs_background_save(background, case_path(room), CS_SAVE_REPLACE));
        file_is(walk, walk_c16());
        file_is(room, pattern_blk(2, 1));
    }
    const char *const both[] = {room, walk};
    folder_holds(case_dir(), both, 2);

    /* A name that is free, with either policy. */
    CHECK_OK(cs_frames_save(frames, case_path("new.c16"), CS_SAVE_NEW));
    CHECK_OK(cs_frames_save(frames, case_path("other.c16"), CS_SAVE_REPLACE));
    file_is("new.c16", walk_c16());
    file_is("other.c16", walk_c16());
    cs_frames_free(frames);
    cs_background_free(background);
}

/* A replacing save leaves nothing beside the file: no temporary, no
 * backup. */
static void replace_leaves_only_the_file(void)
{
    static const char *const walk_only[] = {"walk.c16"};
    cs_frames *frames = walk_frames(CS_KIND_C16);
    REQUIRE(frames != NULL, "the sprite is not made");
    file_write(case_path("walk.c16"), OLD, sizeof OLD - 1);
    for (int i = 0; i < 3; i++)
        CHECK_OK(cs_frames_save(frames, case_path("walk.c16"), CS_SAVE_REPLACE));
    folder_holds(case_dir(), walk_only, 1);
    file_is("walk.c16", walk_c16());
    cs_frames_free(frames);
}

/* A folder that is not there: nothing written anywhere, and the reason
 * says the file could not be written. */
static void missing_folder(void)
{
    static const char prefix[] = "Could not write the file:";
    cs_frames *frames = walk_frames(CS_KIND_S16);
    cs_background *background = pattern_background(1, 1);
    REQUIRE(frames != NULL && background != NULL, "the sprite and background are not made");
    char *sprite_path = text_dup(case_path("missing" PATH_SEP "walk.s16"));
    char *room_path = text_dup(case_path("missing" PATH_SEP "room.blk"));
    static const int hows[] = {CS_SAVE_NEW, CS_SAVE_REPLACE};
    for (size_t i = 0; i < 2; i++) {
        if (CHECK_STATUS(CS_ERR_WRITE, cs_frames_save(frames, sprite_path, hows[i])))
            CHECK(strncmp(cs_reason(), prefix, sizeof prefix - 1) == 0,
                  "the reason \"%s\" does not start \"%s\"", cs_reason(), prefix);
        if (CHECK_STATUS(CS_ERR_WRITE, cs_background_save(background, room_path, hows[i])))
            CHECK(strncmp(cs_reason(), prefix, sizeof prefix - 1) == 0,
                  "the reason \"%s\" does not start \"%s\"", cs_reason(), prefix);
    }
    folder_holds(case_dir(), NULL, 0);
    /* The handles still save where they can. */
    CHECK_OK(cs_frames_save(frames, case_path("walk.s16"), CS_SAVE_NEW));
    file_is("walk.s16", s16_file(WALK_FRAMES, 3, 1));
    free(sprite_path);
    free(room_path);
    cs_frames_free(frames);
    cs_background_free(background);
}

static void policy_out_of_range(void)
{
    cs_background *background = pattern_background(1, 1);
    REQUIRE(background != NULL, "the background is not made");
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_background_save(background, case_path("room.blk"), 2));
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_background_save(background, case_path("room.blk"), -1));
    folder_holds(case_dir(), NULL, 0);
    cs_background_free(background);
}

/* A host saves over the file it opened while it still holds it open: the
 * handle holds what it read, and holds no file that would stop the
 * replace (Windows keeps an open file from being replaced). */
static void replace_the_file_open(void)
{
    static const char *const walk_only[] = {"walk.c16"};
    fixture("walk.c16", rows_s16()); /* an S16, whatever its name */
    cs_sprite *open = open_fixture("walk.c16", CS_KIND_UNKNOWN);
    cs_frames *frames = walk_frames(CS_KIND_C16);
    REQUIRE(open != NULL && frames != NULL, "the sprite is not opened and made");
    CHECK_OK(cs_frames_save(frames, case_path("walk.c16"), CS_SAVE_REPLACE));
    file_is("walk.c16", walk_c16());
    folder_holds(case_dir(), walk_only, 1);
    frame_is_words(open, 1, &ROWS_FRAMES[1], "the frame read before the replace");
    cs_sprite_free(open);
    cs_frames_free(frames);
}

static const struct test_case cases[] = {
    {"policies", policies},
    {"replace_leaves_only_the_file", replace_leaves_only_the_file},
    {"replace_the_file_open", replace_the_file_open},
    {"missing_folder", missing_folder},
    {"policy_out_of_range", policy_out_of_range},
};
const struct test_group saving_group = GROUP("saving", cases);
