/* Files that do not open, each with its status and its sentence, through
 * cs_sprite_open and through cs_preview_new, which opens as it does. */
#include <string.h>

#include "check.h"
#include "support.h"

/* Writes files that must not open and checks the status and the exact sentence for each.
   make_fixtures builds them from good sprites cut short, altered in one byte or saved under
   another kind's name, along with an empty file, a PNG start, a text and a folder. Both cases walk
   the one FAILURES table, the first through cs_sprite_open and the second through cs_preview_new,
   so a row added there tests both. */
#define TRUNCATED "The file ends before its data is complete (it is truncated or damaged)"

/* Only the size is lowered, the data stays in the same buffer; n must not exceed b.size, which is
   not checked. */
static bytes cut_by(bytes b, size_t n)
{
    b.size -= n;
    return b;
}

/* A background whose header says 2 x 2 tiles over the 2 it holds. */
static bytes grid_past_tiles(void)
{
    bytes b = pattern_blk(2, 1);
    /* Low byte of a two-byte count. The header now claims 2 x 2 = 4 tiles while the file still
       holds 2. */
    b.data[6] = 2; /* tiles down */
    return b;
}

/* A background whose second tile is 64 pixels wide. */
static bytes narrow_tile(void)
{
    bytes b = pattern_blk(2, 1);
    /* The header takes 10 bytes and each tile's entry 8, with the width 4 bytes into it, so tile
       1's width starts at byte 22. Its low byte goes from 128 to 64. */
    b.data[10 + 8 + 4] = 64; /* tile 1's width */
    return b;
}

static void make_fixtures(void)
{
    static const char junk[] = "a text file, not a sprite\n";
    bytes text = {0};
    /* The size less one leaves out the string's final NUL. */
    bytes_put(&text, junk, sizeof junk - 1);
    fixture("empty.c16", (bytes){0});
    /* The cuts fall in the pixel data at the end and leave the header and table whole, so the file
       is still known for its kind and the reason is the truncation. */
    fixture("cut.c16", cut_by(walk_c16(), 2));
    fixture("cut.s16", cut_by(rows_s16(), 1));
    fixture("cut.blk", cut_by(pattern_blk(2, 1), 100));
    fixture("picture.c16", png_start());
    /* Sound sprites, refused only because a background is asked for: C16 and S16 may stand in for
       each other, but not for a BLK. */
    fixture("walk.blk", walk_c16());
    fixture("rows.blk", rows_s16());
    fixture("room.c16", pattern_blk(2, 1));
    fixture("grid.blk", grid_past_tiles());
    fixture("narrow.blk", narrow_tile());
    fixture("notes.dat", text);
    folder_make(case_path("folder.c16"));
}

static const struct {
    const char *file;
    /* kind is what the caller asks for, not what the file holds; CS_KIND_UNKNOWN leaves it to the
       content. */
    int kind, status;
    const char *reason; /* NULL: any sentence */
} FAILURES[] = {
    {"missing.c16", CS_KIND_C16, CS_ERR_FILE,
     "Could not open the file for reading: No such file or directory"},
    {"missing.c16", CS_KIND_UNKNOWN, CS_ERR_FILE,
     "Could not open the file for reading: No such file or directory"},
    {"empty.c16", CS_KIND_C16, CS_ERR_FILE, "The file is empty"},
    {"empty.c16", CS_KIND_UNKNOWN, CS_ERR_FILE, "The file is empty"},
    {"cut.c16", CS_KIND_C16, CS_ERR_FILE, TRUNCATED},
    {"cut.c16", CS_KIND_UNKNOWN, CS_ERR_FILE, TRUNCATED},
    {"cut.s16", CS_KIND_S16, CS_ERR_FILE, TRUNCATED},
    {"cut.blk", CS_KIND_BLK, CS_ERR_FILE, TRUNCATED},
    {"picture.c16", CS_KIND_C16, CS_ERR_FILE, "The file is a PNG picture, not a C16 sprite"},
    {"walk.blk", CS_KIND_BLK, CS_ERR_FILE, "The file is a C16 sprite, not a BLK background"},
    {"rows.blk", CS_KIND_BLK, CS_ERR_FILE, "The file is an S16 sprite, not a BLK background"},
    {"room.c16", CS_KIND_C16, CS_ERR_FILE, "The file is a BLK background, not a C16 sprite"},
    {"grid.blk", CS_KIND_BLK, CS_ERR_FILE,
     "The background holds 2 tiles, but its grid of 2 x 2 tiles needs 4 tiles"},
    {"narrow.blk", CS_KIND_BLK, CS_ERR_FILE, "Tile 1 is 64 x 128 pixels, not 128 x 128"},
    {"folder.c16", CS_KIND_C16, CS_ERR_FILE, "It is a folder, not a file"},
    {"notes.dat", CS_KIND_UNKNOWN, CS_ERR_FILE,
     "The file is neither a C16 or S16 sprite nor a BLK background"},
    {"walk.blk", CS_KIND_BLK + 1, CS_ERR_ARGUMENT, NULL},
    {"walk.blk", -1, CS_ERR_ARGUMENT, NULL},
};

static void sprite_open_refuses(void)
{
    make_fixtures();
    for (size_t i = 0; i < sizeof FAILURES / sizeof FAILURES[0]; i++) {
        cs_sprite *sprite = NULL;
        /* After a wrong status the reason belongs to some other outcome, so its text is not
           compared. */
        if (!CHECK_STATUS(FAILURES[i].status,
                          cs_sprite_open(case_path(FAILURES[i].file), FAILURES[i].kind, &sprite)))
            continue;
        if (FAILURES[i].reason != NULL)
            CHECK_REASON(FAILURES[i].reason);
        CHECK_SENTENCE(cs_reason());
    }
}

static void preview_new_refuses_alike(void)
{
    make_fixtures();
    for (size_t i = 0; i < sizeof FAILURES / sizeof FAILURES[0]; i++) {
        cs_preview *preview = NULL;
        /* The expected texts are those of cs_sprite_open: a preview has to pass on why the file
           did not open, not a reason of its own. */
        if (!CHECK_STATUS(FAILURES[i].status, cs_preview_new(case_path(FAILURES[i].file),
                                                             FAILURES[i].kind, 64, &preview)))
            continue;
        if (FAILURES[i].reason != NULL)
            CHECK_REASON(FAILURES[i].reason);
        CHECK_SENTENCE(cs_reason());
    }
}

static const struct test_case cases[] = {
    {"sprite_open_refuses", sprite_open_refuses},
    {"preview_new_refuses_alike", preview_new_refuses_alike},
};
const struct test_group open_failures_group = GROUP("open_failures", cases);
