/* Whatever the input, no call crashes, aborts or writes on stderr (the
 * harness catches stderr): files cut at every length, and with every byte
 * of their headers changed in turn, either fail with a sentence or open
 * with every row of every frame and band readable. */
#include <stdio.h>
#include <string.h>

#include "check.h"
#include "support.h"

/* Opens path as kind and reads all it shows; the status of the open. */
static int open_and_read_all(const char *path, int kind, const char *what)
{
    cs_sprite *sprite = NULL;
    int status = cs_sprite_open(path, kind, &sprite);
    /* A refusal must be CS_ERR_FILE with a proper sentence. The status goes back to the caller
       because cut_at_every_length demands a refusal, while every_header_byte_changed accepts
       either outcome. */
    if (status != CS_OK) {
        CHECK(status == CS_ERR_FILE, "%s: status %d (\"%s\"), not CS_ERR_FILE", what, status,
              cs_reason());
        check_sentence(__FILE__, __LINE__, what, cs_reason());
        return status;
    }
    int got = -1;
    uint32_t count = 0;
    cs_sprite_get_kind(sprite, &got);
    cs_sprite_get_count(sprite, &count);
    /* The kind the opened sprite reports picks the loop, since the caller may have passed
       CS_KIND_UNKNOWN. */
    if (got == CS_KIND_BLK) {
        uint32_t across = 0, down = 0;
        CHECK_OK(cs_sprite_get_grid(sprite, &across, &down));
        for (uint32_t b = 0; b < down; b++) {
            const uint8_t *pixels = NULL;
            size_t stride = 0;
            if (!CHECK_OK(cs_sprite_get_background_rows(sprite, b, &pixels, &stride)))
                break;
        }
    } else {
        for (uint32_t f = 0; f < count; f++) {
            uint32_t w = 0, h = 0, band = 0;
            if (!CHECK_OK(cs_sprite_get_frame_size(sprite, f, &w, &h)) ||
                !CHECK_OK(cs_band_rows(w, h, 4, &band)))
                break;
            for (uint32_t first = 0; first < h; first += band) {
                const uint8_t *pixels = NULL;
                size_t stride = 0;
                /* The last band is cut to the rows left: h = 10 with band = 4 asks for 4, 4 and 2
                   rows. A failed band ends this frame only; the next frame is still read. */
                uint32_t n = h - first < band ? h - first : band;
                if (!CHECK_OK(cs_sprite_get_frame_rows(sprite, f, first, n, &pixels, &stride)))
                    break;
            }
        }
    }
    /* Asked of whatever opens, even when the count is 0 and the loop above read nothing. */
    cs_preview *preview = NULL;
    CHECK_OK(cs_sprite_preview(sprite, 0, 8, &preview));
    cs_preview_free(preview);
    cs_sprite_free(sprite);
    return status;
}

/* Each make call builds a new buffer, which the calling case frees. The room is not in this table,
   so both cases below handle it apart. */
static const struct {
    const char *name;
    int kind;
    bytes (*make)(void);
    size_t header; /* bytes of preamble and image headers */
} FILES[] = {
    {"walk.c16", CS_KIND_C16, walk_c16, 42},
    {"rows.s16", CS_KIND_S16, rows_s16, 22},
};

static bytes room(void)
{
    return pattern_blk(2, 1);
}

/* Every cut of a file is incomplete: none opens. */
static void cut_at_every_length(void)
{
    for (size_t i = 0; i < sizeof FILES / sizeof FILES[0]; i++) {
        bytes whole = FILES[i].make();
        /* Stops one byte short of the whole file, so every length tried, 0 included, must be
           refused, both under the right kind and under CS_KIND_UNKNOWN. */
        for (size_t n = 0; n < whole.size; n++) {
            char what[64];
            snprintf(what, sizeof what, "%s cut to %zu bytes", FILES[i].name, n);
            file_write(case_path(FILES[i].name), whole.data, n);
            CHECK(open_and_read_all(case_path(FILES[i].name), FILES[i].kind, what) != CS_OK,
                  "%s opens", what);
            CHECK(open_and_read_all(case_path(FILES[i].name), CS_KIND_UNKNOWN, what) != CS_OK,
                  "%s opens by its own kind", what);
        }
        bytes_free(&whole);
    }
    bytes whole = room();
    /* Chosen lengths around the boundaries: 26 is the header size used in the next case, 32794 is
       26 + 32768, and 65561 is one byte short of 26 + 2 * 32768 = 65562. */
    static const size_t cuts[] = {0, 9, 10, 25, 26, 27, 32793, 32794, 65561};
    for (size_t i = 0; i < sizeof cuts / sizeof cuts[0]; i++) {
        char what[64];
        snprintf(what, sizeof what, "room.blk cut to %zu bytes", cuts[i]);
        file_write(case_path("room.blk"), whole.data, cuts[i]);
        CHECK(open_and_read_all(case_path("room.blk"), CS_KIND_BLK, what) != CS_OK, "%s opens",
              what);
    }
    bytes_free(&whole);
}

/* Each byte of the headers set to 0x00, 0x80 and 0xFF in turn. */
static void every_header_byte_changed(void)
{
    static const uint8_t values[] = {0x00, 0x80, 0xFF};
    /* One pass more than FILES has entries: the last is room.blk. FILES[i] would be out of bounds
       there, so every use of it below is guarded by blk. */
    for (size_t i = 0; i < sizeof FILES / sizeof FILES[0] + 1; i++) {
        int blk = i == sizeof FILES / sizeof FILES[0];
        bytes b = blk ? room() : FILES[i].make();
        const char *name = blk ? "room.blk" : FILES[i].name;
        size_t header = blk ? 26 : FILES[i].header;
        int kinds[2] = {blk ? CS_KIND_BLK : FILES[i].kind, CS_KIND_UNKNOWN};
        for (size_t at = 0; at < header; at++) {
            uint8_t was = b.data[at];
            for (size_t v = 0; v < sizeof values; v++) {
                /* Writing the value already there would leave the file undamaged; a byte of 0x00
                   gets only 0x80 and 0xFF. */
                if (values[v] == was)
                    continue;
                b.data[at] = values[v];
                file_write(case_path(name), b.data, b.size);
                char what[64];
                snprintf(what, sizeof what, "%s with byte %zu 0x%02X", name, at, values[v]);
                /* The status is ignored because some changed files may still open; the checks that
                   count are inside open_and_read_all. */
                for (int k = 0; k < 2; k++)
                    open_and_read_all(case_path(name), kinds[k], what);
            }
            /* Put back before moving on, so each file written differs from the whole one in
               exactly one byte. */
            b.data[at] = was;
        }
        bytes_free(&b);
    }
}

static const struct test_case cases[] = {
    {"cut_at_every_length", cut_at_every_length},
    {"every_header_byte_changed", every_header_byte_changed},
};
const struct test_group damaged_group = GROUP("damaged", cases);
