/* NULL for any handle or pointer a call needs is the caller's fault,
 * CS_ERR_ARGUMENT with a sentence, never a crash; the handles given beside
 * it work on afterwards, and every release takes NULL. */
#include <stdlib.h>

#include "check.h"
#include "support.h"

/* Calls the library with NULL in place of a pointer it needs, and expects CS_ERR_ARGUMENT with a
   sentence as the reason. CALL wraps each such expression in a function of one signature, so that
   the CALLS table can hold it beside its name and a single loop can run them all on one shared
   struct handles. After the loop the same handles do real work, which shows that the refusals left
   them intact. A new check needs both a CALL line and an ENTRY line. */
struct handles {
    /* room is there for the grid and background row calls: cs_sprite_get_grid refuses a C16 with
       CS_ERR_ARGUMENT too, so with sprite those checks would pass for the wrong reason. */
    cs_sprite *sprite, *room;
    cs_frames *frames; /* a frame of 1 x 1 begun */
    /* 128 x 128, with no rows added. */
    cs_background *background;
    /* Borrowed: the test that fills the struct frees the string after the last call. */
    const char *path;
};

/* Outputs the calls write into, should they wrongly succeed. */
static uint32_t u, v;
static int k;
static const uint8_t *px;
static size_t st;
static char *text;
static cs_kind_info info;
/* Takes the output of the open calls; the sprite under test is h->sprite. */
static cs_sprite *sprite;
static cs_preview *preview;
/* One opaque white pixel, which is the whole of the 1 x 1 frame: one row, a stride of 4 bytes, 4
   bytes a pixel. */
static const uint8_t pixel[4] = {255, 255, 255, 255};

/* expr may use h. The cast to void keeps the compiler quiet about an unused parameter where the
   expression passes NULL instead of a handle. */
#define CALL(name, expr)                   \
    static int name(const struct handles *h) \
    {                                      \
        (void)h;                           \
        return expr;                       \
    }

/* The end of each name tells which argument is NULL. The rest are chosen not to give another
   ground for refusal: background_rows_pixels, for one, passes 128 rows of 384 bytes, which is 128
   pixels of 3 bytes, and the save calls use CS_SAVE_REPLACE because h->path exists already and
   CS_SAVE_NEW could answer CS_ERR_EXISTS. */
CALL(kind_info_out, cs_kind_get_info(CS_KIND_C16, NULL))
CALL(kind_name_path, cs_kind_from_name(NULL, &k))
CALL(kind_name_out, cs_kind_from_name("walk.c16", NULL))
CALL(kind_content_path, cs_kind_from_content(NULL, &k))
CALL(kind_content_out, cs_kind_from_content(h->path, NULL))
CALL(open_path, cs_sprite_open(NULL, CS_KIND_C16, &sprite))
CALL(open_out, cs_sprite_open(h->path, CS_KIND_C16, NULL))
CALL(get_kind_sprite, cs_sprite_get_kind(NULL, &k))
CALL(get_kind_out, cs_sprite_get_kind(h->sprite, NULL))
CALL(get_count_sprite, cs_sprite_get_count(NULL, &u))
CALL(get_count_out, cs_sprite_get_count(h->sprite, NULL))
CALL(frame_size_sprite, cs_sprite_get_frame_size(NULL, 0, &u, &v))
CALL(frame_size_width, cs_sprite_get_frame_size(h->sprite, 0, NULL, &v))
CALL(frame_size_height, cs_sprite_get_frame_size(h->sprite, 0, &u, NULL))
CALL(size_sprite, cs_sprite_get_size(NULL, &u, &v))
CALL(size_width, cs_sprite_get_size(h->sprite, NULL, &v))
CALL(size_height, cs_sprite_get_size(h->sprite, &u, NULL))
CALL(grid_sprite, cs_sprite_get_grid(NULL, &u, &v))
CALL(grid_across, cs_sprite_get_grid(h->room, NULL, &v))
CALL(grid_down, cs_sprite_get_grid(h->room, &u, NULL))
CALL(layer_name_sprite, cs_sprite_get_layer_name(NULL, 0, &text))
CALL(layer_name_out, cs_sprite_get_layer_name(h->sprite, 0, NULL))
CALL(layer_of_frame_out, cs_layer_of_frame(3, 0, NULL))
CALL(band_rows_out, cs_band_rows(10, 10, 4, NULL))
CALL(frame_rows_sprite, cs_sprite_get_frame_rows(NULL, 0, 0, 1, &px, &st))
CALL(frame_rows_pixels, cs_sprite_get_frame_rows(h->sprite, 0, 0, 1, NULL, &st))
CALL(frame_rows_stride, cs_sprite_get_frame_rows(h->sprite, 0, 0, 1, &px, NULL))
CALL(band_sprite, cs_sprite_get_background_rows(NULL, 0, &px, &st))
CALL(band_pixels, cs_sprite_get_background_rows(h->room, 0, NULL, &st))
CALL(band_stride, cs_sprite_get_background_rows(h->room, 0, &px, NULL))
CALL(preview_new_path, cs_preview_new(NULL, CS_KIND_C16, 16, &preview))
CALL(preview_new_out, cs_preview_new(h->path, CS_KIND_C16, 16, NULL))
CALL(preview_sprite, cs_sprite_preview(NULL, 0, 16, &preview))
CALL(preview_out, cs_sprite_preview(h->sprite, 0, 16, NULL))
CALL(frames_new_out, cs_frames_new(CS_KIND_C16, NULL, NULL, NULL))
CALL(frames_begin_frames, cs_frames_begin(NULL, 1, 1))
CALL(frames_rows_frames, cs_frames_add_rows(NULL, pixel, 1, 4, 4))
CALL(frames_rows_pixels, cs_frames_add_rows(h->frames, NULL, 1, 4, 4))
CALL(frames_count_frames, cs_frames_get_count(NULL, &u))
CALL(frames_count_out, cs_frames_get_count(h->frames, NULL))
CALL(frames_warning_frames, cs_frames_get_warning(NULL, &text))
CALL(frames_warning_out, cs_frames_get_warning(h->frames, NULL))
CALL(frames_save_frames, cs_frames_save(NULL, h->path, CS_SAVE_REPLACE))
CALL(frames_save_path, cs_frames_save(h->frames, NULL, CS_SAVE_REPLACE))
CALL(background_new_out, cs_background_new(128, 128, NULL, NULL))
CALL(background_rows_background, cs_background_add_rows(NULL, pixel, 1, 3, 3))
CALL(background_rows_pixels, cs_background_add_rows(h->background, NULL, 128, 384, 3))
CALL(background_save_background, cs_background_save(NULL, h->path, CS_SAVE_REPLACE))
CALL(background_save_path, cs_background_save(h->background, NULL, CS_SAVE_REPLACE))
CALL(padding_note_out, cs_padding_note(200, 130, NULL))
CALL(progress_verb, cs_progress_text(NULL, "walk.c16", &text))
CALL(progress_path, cs_progress_text("Loading", NULL, &text))
CALL(progress_out, cs_progress_text("Loading", "walk.c16", NULL))

static const struct {
    /* ENTRY makes this text from the function's own name, so a failure message points straight at
       its CALL line. */
    const char *name;
    int (*call)(const struct handles *);
} CALLS[] = {
#define ENTRY(name) {#name, name}
    ENTRY(kind_info_out),        ENTRY(kind_name_path),
    ENTRY(kind_name_out),        ENTRY(kind_content_path),
    ENTRY(kind_content_out),     ENTRY(open_path),
    ENTRY(open_out),             ENTRY(get_kind_sprite),
    ENTRY(get_kind_out),         ENTRY(get_count_sprite),
    ENTRY(get_count_out),        ENTRY(frame_size_sprite),
    ENTRY(frame_size_width),     ENTRY(frame_size_height),
    ENTRY(size_sprite),          ENTRY(size_width),
    ENTRY(size_height),          ENTRY(grid_sprite),
    ENTRY(grid_across),          ENTRY(grid_down),
    ENTRY(layer_name_sprite),    ENTRY(layer_name_out),
    ENTRY(layer_of_frame_out),   ENTRY(band_rows_out),
    ENTRY(frame_rows_sprite),    ENTRY(frame_rows_pixels),
    ENTRY(frame_rows_stride),    ENTRY(band_sprite),
    ENTRY(band_pixels),          ENTRY(band_stride),
    ENTRY(preview_new_path),     ENTRY(preview_new_out),
    ENTRY(preview_sprite),       ENTRY(preview_out),
    ENTRY(frames_new_out),       ENTRY(frames_begin_frames),
    ENTRY(frames_rows_frames),   ENTRY(frames_rows_pixels),
    ENTRY(frames_count_frames),  ENTRY(frames_count_out),
    ENTRY(frames_warning_frames), ENTRY(frames_warning_out),
    ENTRY(frames_save_frames),   ENTRY(frames_save_path),
    ENTRY(background_new_out),   ENTRY(background_rows_background),
    ENTRY(background_rows_pixels), ENTRY(background_save_background),
    ENTRY(background_save_path), ENTRY(padding_note_out),
    ENTRY(progress_verb),        ENTRY(progress_path),
    ENTRY(progress_out),
#undef ENTRY
};

/* All calls share one set of handles instead of getting fresh ones, so damage done by one refused
   call can show in a later call or in the checks after the loop. */
static void null_is_the_callers_fault(void)
{
    fixture("walk.c16", walk_c16());
    fixture("room.blk", pattern_blk(1, 1));
    char *path = text_dup(case_path("walk.c16"));
    /* In member order: sprite, room, frames, background, path. frames and background start as NULL
       and are made below, once both files are known to be open. */
    struct handles h = {open_fixture("walk.c16", CS_KIND_C16),
                        open_fixture("room.blk", CS_KIND_BLK), NULL, NULL, path};
    /* With a sprite that did not open, the calls would pass a NULL handle and earn CS_ERR_ARGUMENT
       for the wrong pointer. */
    REQUIRE(h.sprite != NULL && h.room != NULL, "the fixtures do not open");
    /* The two NULLs in the middle are allowed, so in frames_new_out only the last one, the output,
       is at fault. The same goes for the third argument of cs_background_new below. */
    CHECK_OK(cs_frames_new(CS_KIND_C16, NULL, NULL, &h.frames));
    CHECK_OK(cs_frames_begin(h.frames, 1, 1));
    CHECK_OK(cs_background_new(128, 128, NULL, &h.background));

    for (size_t i = 0; i < sizeof CALLS / sizeof CALLS[0]; i++) {
        int status = CALLS[i].call(&h);
        CHECK(status == CS_ERR_ARGUMENT, "%s gave %d (\"%s\"), not CS_ERR_ARGUMENT",
              CALLS[i].name, status, cs_reason());
        /* A call that succeeds leaves an empty reason, and the check above has already failed it.
           check_sentence is called directly so that its message carries the entry's name. */
        if (status != CS_OK)
            check_sentence(__FILE__, __LINE__, CALLS[i].name, cs_reason());
    }

    /* The handles the calls were given are as they were. */
    CHECK_OK(cs_frames_add_rows(h.frames, pixel, 1, 4, 4));
    /* The row just added completes the 1 x 1 frame, so the save has a whole sprite to write; the
       new name keeps it clear of the fixture. */
    CHECK_OK(cs_frames_save(h.frames, case_path("saved.c16"), CS_SAVE_NEW));
    frame_is_words(h.sprite, 0, &WALK_FRAMES[0], "walk.c16 frame 0 afterwards");
    band_is_pattern(h.room, 0, 1, 1, "room.blk afterwards");
    cs_sprite_free(h.sprite);
    cs_sprite_free(h.room);
    cs_frames_free(h.frames);
    cs_background_free(h.background);
    free(path);
}

/* The releases give no status to check: the case passes by getting through them and then finding
   the library still at work. */
static void releases_take_null(void)
{
    cs_free(NULL);
    cs_sprite_free(NULL);
    cs_preview_free(NULL);
    cs_frames_free(NULL);
    cs_background_free(NULL);
    /* Still here, and the thread's state sound. */
    CHECK_OK(cs_kind_get_info(CS_KIND_BLK, &info));
    /* The successful call just before must leave the reason empty, so nothing may come between the
       two. */
    CHECK_TEXT("", cs_reason());
}

/* Only functions listed here run. */
static const struct test_case cases[] = {
    {"null_is_the_callers_fault", null_is_the_callers_fault},
    {"releases_take_null", releases_take_null},
};
const struct test_group null_group = GROUP("null", cases);
