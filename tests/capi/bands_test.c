/* A background's bands of 128 rows: the library makes the next band on a
 * second thread once one is handed over, so bands asked in order, out of
 * order, again, between other calls or not at all after the first must all
 * be the picture's, every byte. */
#include <stdio.h>
#include <stdlib.h>

#include "check.h"
#include "support.h"

#define ACROSS 3
#define DOWN 4

static cs_sprite *open_room(void)
{
    fixture("room.blk", pattern_blk(ACROSS, DOWN));
    return open_fixture("room.blk", CS_KIND_BLK);
}

static void bands_in_any_order(void)
{
    static const struct {
        const char *name;
        uint32_t bands[10];
        size_t count;
    } orders[] = {
        {"in order", {0, 1, 2, 3}, 4},
        {"backwards", {3, 2, 1, 0}, 4},
        {"again and skipping", {1, 1, 3, 0, 0, 2, 3, 1}, 8},
    };
    for (size_t i = 0; i < sizeof orders / sizeof orders[0]; i++) {
        cs_sprite *room = open_room();
        REQUIRE(room != NULL, "room.blk does not open");
        for (size_t k = 0; k < orders[i].count; k++) {
            char what[64];
            snprintf(what, sizeof what, "%s, band %u", orders[i].name, orders[i].bands[k]);
            band_is_pattern(room, orders[i].bands[k], ACROSS, DOWN, what);
        }
        cs_sprite_free(room);
    }
}

/* Other calls on the same handle while the next band is being made. */
static void bands_between_other_calls(void)
{
    cs_sprite *room = open_room();
    REQUIRE(room != NULL, "room.blk does not open");
    uint16_t *words = (uint16_t *)malloc(128 * 128 * sizeof *words);
    for (unsigned y = 0; y < 128; y++)
        for (unsigned x = 0; x < 128; x++)
            words[y * 128 + x] = blk_pattern(5, x, y);
    const frame_words tile = {128, 128, words};

    band_is_pattern(room, 0, ACROSS, DOWN, "band 0");
    frame_is_words(room, 5, &tile, "tile 5 after band 0");
    band_is_pattern(room, 1, ACROSS, DOWN, "band 1 after tile 5");
    cs_preview *preview = NULL;
    CHECK_OK(cs_sprite_preview(room, 0, 32, &preview));
    cs_preview_free(preview);
    band_is_pattern(room, 2, ACROSS, DOWN, "band 2 after a preview");
    char *name = NULL;
    CHECK_OK(cs_sprite_get_layer_name(room, 0, &name));
    cs_free(name);
    band_is_pattern(room, 3, ACROSS, DOWN, "band 3 after the layer name");
    free(words);
    cs_sprite_free(room);
}

/* Released right after the first band, while the second is on its way;
 * the sanitizers and valgrind see what is left running or unreleased. */
static void freed_while_the_next_band_is_made(void)
{
    for (int round = 0; round < 3; round++) {
        cs_sprite *room = open_room();
        REQUIRE(room != NULL, "room.blk does not open");
        const uint8_t *pixels = NULL;
        size_t stride = 0;
        CHECK_OK(cs_sprite_get_background_rows(room, (uint32_t)round, &pixels, &stride));
        cs_sprite_free(room);
    }
}

static void bands_outside_are_refused(void)
{
    cs_sprite *room = open_room();
    fixture("walk.c16", walk_c16());
    cs_sprite *walk = open_fixture("walk.c16", CS_KIND_C16);
    REQUIRE(room != NULL && walk != NULL, "the fixtures do not open");
    const uint8_t *pixels = NULL;
    size_t stride = 0;
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_sprite_get_background_rows(room, DOWN, &pixels, &stride));
    CHECK_STATUS(CS_ERR_ARGUMENT,
                 cs_sprite_get_background_rows(room, UINT32_MAX, &pixels, &stride));
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_sprite_get_background_rows(walk, 0, &pixels, &stride));
    /* The handle still works after the refusals. */
    band_is_pattern(room, DOWN - 1, ACROSS, DOWN, "the last band after refusals");
    cs_sprite_free(room);
    cs_sprite_free(walk);
}

static const struct test_case cases[] = {
    {"bands_in_any_order", bands_in_any_order},
    {"bands_between_other_calls", bands_between_other_calls},
    {"freed_while_the_next_band_is_made", freed_while_the_next_band_is_made},
    {"bands_outside_are_refused", bands_outside_are_refused},
};
const struct test_group bands_group = GROUP("bands", cases);
