/* On failure nothing was made and every output is as it was: a host may
 * keep what a variable held (a handle it already has, a default) across a
 * refused call.  Each refusal here is for a reason other than a NULL
 * pointer, its outputs holding marks that must still be there. */
#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "support.h"

/* What the refusals share. The paths are borrowed: the function that fills this in owns them and
   frees them after the last call. */
struct marks {
    cs_sprite *walk, *room;
    const char *missing, *walk_path;
};

/* Marks: values no call would give. */
#define MARK_POINTER ((void *)&mark_target)
#define MARK_NUMBER 0xA5A5A5A5u
/* Only the address matters: it is a real object's, so it compares reliably and equals no pointer
   the library could allocate. It must never be freed or used as a handle. */
static char mark_target[] = "mark";

/* Makes one function per refusal: declare sets up the marked outputs, call is the library call,
   and kept, evaluated after it, says whether the marks survived. A comma outside parentheses would
   split a macro argument, so several variables are declared with semicolons between them, not as
   one list. The cast of m to void is for calls that need no handle or path. */
#define REFUSAL(name, declare, call, kept)     \
    static int name(const struct marks *m, int *status) \
    {                                          \
        declare;                               \
        (void)m;                               \
        *status = (call);                      \
        return (kept);                         \
    }

/* The whole struct is filled with 0xA5 bytes and copied before the call, so comparing the two
   afterwards shows a change in any field without naming the fields. */
REFUSAL(kind_info_past_the_last,
        cs_kind_info info; memset(&info, 0xA5, sizeof info); cs_kind_info was = info,
        cs_kind_get_info(CS_KIND_BLK + 1, &info), memcmp(&info, &was, sizeof info) == 0)
REFUSAL(open_missing, cs_sprite *s = (cs_sprite *)MARK_POINTER,
        cs_sprite_open(m->missing, CS_KIND_C16, &s), s == MARK_POINTER)
REFUSAL(open_kind_past_the_last, cs_sprite *s = (cs_sprite *)MARK_POINTER,
        cs_sprite_open(m->walk_path, CS_KIND_BLK + 1, &s), s == MARK_POINTER)
REFUSAL(frame_size_past_the_last, uint32_t w = MARK_NUMBER; uint32_t h = MARK_NUMBER,
        cs_sprite_get_frame_size(m->walk, 3, &w, &h), w == MARK_NUMBER && h == MARK_NUMBER)
REFUSAL(grid_of_a_sprite, uint32_t a = MARK_NUMBER; uint32_t d = MARK_NUMBER,
        cs_sprite_get_grid(m->walk, &a, &d), a == MARK_NUMBER && d == MARK_NUMBER)
REFUSAL(layer_name_past_the_last, char *name = (char *)MARK_POINTER,
        cs_sprite_get_layer_name(m->walk, 3, &name), name == MARK_POINTER)
REFUSAL(layer_of_frame_past_the_count, uint32_t top = MARK_NUMBER,
        cs_layer_of_frame(3, 3, &top), top == MARK_NUMBER)
REFUSAL(rows_past_the_frame,
        const uint8_t *px = (const uint8_t *)MARK_POINTER; size_t st = MARK_NUMBER,
        cs_sprite_get_frame_rows(m->walk, 0, 2, 2, &px, &st),
        px == MARK_POINTER && st == MARK_NUMBER)
REFUSAL(band_past_the_last,
        const uint8_t *px = (const uint8_t *)MARK_POINTER; size_t st = MARK_NUMBER,
        cs_sprite_get_background_rows(m->room, 1, &px, &st),
        px == MARK_POINTER && st == MARK_NUMBER)
REFUSAL(band_of_a_sprite,
        const uint8_t *px = (const uint8_t *)MARK_POINTER; size_t st = MARK_NUMBER,
        cs_sprite_get_background_rows(m->walk, 0, &px, &st),
        px == MARK_POINTER && st == MARK_NUMBER)
REFUSAL(preview_of_a_missing_file, cs_preview *p = (cs_preview *)MARK_POINTER,
        cs_preview_new(m->missing, CS_KIND_C16, 64, &p), p == MARK_POINTER)
REFUSAL(preview_of_size_0, cs_preview *p = (cs_preview *)MARK_POINTER,
        cs_preview_new(m->walk_path, CS_KIND_C16, 0, &p), p == MARK_POINTER)
REFUSAL(preview_past_the_last_frame, cs_preview *p = (cs_preview *)MARK_POINTER,
        cs_sprite_preview(m->walk, 3, 64, &p), p == MARK_POINTER)
REFUSAL(frames_of_a_background, cs_frames *f = (cs_frames *)MARK_POINTER,
        cs_frames_new(CS_KIND_BLK, NULL, NULL, &f), f == MARK_POINTER)
REFUSAL(frames_of_threshold_256, cs_frames *f = (cs_frames *)MARK_POINTER;
        cs_frame_options o; o.black_visible = 0; o.alpha_threshold = 256,
        cs_frames_new(CS_KIND_C16, &o, NULL, &f), f == MARK_POINTER)
REFUSAL(background_too_large, cs_background *b = (cs_background *)MARK_POINTER,
        cs_background_new(32768, 32768, NULL, &b), b == MARK_POINTER)

static const struct {
    /* Made from the function's own name by ENTRY, so a failure message names the exact refusal
       although all of them run as one test. */
    const char *name;
    /* Returns whether the outputs kept their marks; the call's status comes back through the
       pointer. */
    int (*call)(const struct marks *, int *);
} REFUSALS[] = {
#define ENTRY(name) {#name, name}
    ENTRY(kind_info_past_the_last),    ENTRY(open_missing),
    ENTRY(open_kind_past_the_last),    ENTRY(frame_size_past_the_last),
    ENTRY(grid_of_a_sprite),           ENTRY(layer_name_past_the_last),
    ENTRY(layer_of_frame_past_the_count), ENTRY(rows_past_the_frame),
    ENTRY(band_past_the_last),         ENTRY(band_of_a_sprite),
    ENTRY(preview_of_a_missing_file),  ENTRY(preview_of_size_0),
    ENTRY(preview_past_the_last_frame), ENTRY(frames_of_a_background),
    ENTRY(frames_of_threshold_256),    ENTRY(background_too_large),
#undef ENTRY
};

static void refusals_leave_outputs_as_they_were(void)
{
    /* The limits in the refusals rest on this file: it has 3 frames, so index 3 is the first past
       the end, and frame 0 is 3 rows high, so 2 rows from row 2 do not fit. */
    fixture("walk.c16", walk_c16());
    /* One tile, so band 0 is the only one and band 1 is refused. */
    fixture("room.blk", pattern_blk(1, 1));
    char *walk_path = text_dup(case_path("walk.c16"));
    /* No fixture of this name is written, which is what makes the opens of it fail. */
    char *missing = text_dup(case_path("missing.c16"));
    /* The order must follow the struct's. Both paths have the same type, so swapping them would
       compile, and open_missing would then be given a file that exists. */
    struct marks m = {open_fixture("walk.c16", CS_KIND_C16), open_fixture("room.blk", CS_KIND_BLK),
                      missing, walk_path};
    /* A plain if, so that the frees below are reached even when only one of the two opened. */
    if (m.walk != NULL && m.room != NULL) {
        for (size_t i = 0; i < sizeof REFUSALS / sizeof REFUSALS[0]; i++) {
            int status = CS_OK;
            /* Every refusal gets the same two handles, so they have to stay usable after each
               refused call. */
            int kept = REFUSALS[i].call(&m, &status);
            /* Success is reported by itself: a call that succeeds is meant to set its output, so
               kept says nothing then. Any status but CS_OK counts as a refusal; which one it was
               appears only in the message. */
            if (status == CS_OK)
                CHECK(0, "%s: the call succeeded", REFUSALS[i].name);
            else
                CHECK(kept, "%s: refused (%d, \"%s\"), but its output changed", REFUSALS[i].name,
                      status, cs_reason());
        }
    }
    cs_sprite_free(m.walk);
    cs_sprite_free(m.room);
    free(walk_path);
    free(missing);
}

static const struct test_case cases[] = {
    {"refusals_leave_outputs_as_they_were", refusals_leave_outputs_as_they_were},
};
const struct test_group refusals_group = GROUP("refusals", cases);
