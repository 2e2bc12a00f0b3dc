/* Opening files the tests made: kinds, counts, sizes, layer names, and every
 * byte of the RGBA rows a host takes. */
#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "support.h"

/* A C16 named .s16, or an S16 named .c16, opens as what it holds; a kind
 * the caller asks for among the frame kinds gives way to the content too. */
static void files_open_as_what_they_hold(void)
{
    fixture("walk.c16", walk_c16());
    fixture("walk.s16", walk_c16());
    fixture("walk", walk_c16());
    fixture("rows.c16", rows_s16());
    fixture("room.blk", pattern_blk(2, 1));
    fixture("room.dat", pattern_blk(2, 1));
    /* The size is that of the whole sprite. walk's frame 0 is 4 x 3, so the width of 5 comes from
       another frame; the background's 2 tiles side by side make 2 x 128 = 256 by 128. */
    static const struct {
        const char *name;
        int asked, kind;
        uint32_t count, width, height;
    } files[] = {
        {"walk.c16", CS_KIND_UNKNOWN, CS_KIND_C16, 3, 5, 3},
        {"walk.c16", CS_KIND_C16, CS_KIND_C16, 3, 5, 3},
        {"walk.s16", CS_KIND_UNKNOWN, CS_KIND_C16, 3, 5, 3},
        {"walk.s16", CS_KIND_S16, CS_KIND_C16, 3, 5, 3},
        {"walk", CS_KIND_UNKNOWN, CS_KIND_C16, 3, 5, 3},
        {"rows.c16", CS_KIND_C16, CS_KIND_S16, 2, 3, 2},
        {"room.blk", CS_KIND_UNKNOWN, CS_KIND_BLK, 2, 256, 128},
        {"room.dat", CS_KIND_BLK, CS_KIND_BLK, 2, 256, 128},
    };
    for (size_t i = 0; i < sizeof files / sizeof files[0]; i++) {
        cs_sprite *sprite = open_fixture(files[i].name, files[i].asked);
        if (sprite == NULL)
            continue;
        /* Values no row expects, so an output left unset fails the comparison. */
        int kind = -1;
        uint32_t count = 0, width = 0, height = 0;
        CHECK_OK(cs_sprite_get_kind(sprite, &kind));
        CHECK_OK(cs_sprite_get_count(sprite, &count));
        CHECK_OK(cs_sprite_get_size(sprite, &width, &height));
        CHECK(kind == files[i].kind && count == files[i].count && width == files[i].width &&
                  height == files[i].height,
              "%s asked as %d: kind %d, %u frames, %u x %u; not kind %d, %u frames, %u x %u",
              files[i].name, files[i].asked, kind, count, width, height, files[i].kind,
              files[i].count, files[i].width, files[i].height);
        cs_sprite_free(sprite);
    }
}

/* Each frame's own size; the extent is the widest and the highest, which
 * are two frames here; a background's tiles are 128 x 128 in a grid. */
static void frame_sizes_and_grid(void)
{
    fixture("walk.c16", walk_c16());
    fixture("room.blk", pattern_blk(2, 1));
    cs_sprite *walk = open_fixture("walk.c16", CS_KIND_C16);
    cs_sprite *room = open_fixture("room.blk", CS_KIND_BLK);
    /* The calls below need both handles, and their refusals must come from the index or the kind,
       not from a NULL sprite. */
    REQUIRE(walk != NULL && room != NULL, "the fixtures do not open");
    for (uint32_t i = 0; i < 3; i++) {
        uint32_t w = 0, h = 0;
        if (CHECK_OK(cs_sprite_get_frame_size(walk, i, &w, &h)))
            CHECK(w == WALK_FRAMES[i].width && h == WALK_FRAMES[i].height,
                  "frame %u is %u x %u, not %u x %u", i, w, h, WALK_FRAMES[i].width,
                  WALK_FRAMES[i].height);
    }
    uint32_t w = 0, h = 0, across = 0, down = 0;
    /* walk has frames 0 to 2, so 3 is the first index past the end. */
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_sprite_get_frame_size(walk, 3, &w, &h));
    /* Only a background has a grid; a sprite of frames refuses the question instead of answering 0
       x 0. */
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_sprite_get_grid(walk, &across, &down));

    if (CHECK_OK(cs_sprite_get_grid(room, &across, &down)))
        CHECK(across == 2 && down == 1, "the grid is %u x %u, not 2 x 1", across, down);
    if (CHECK_OK(cs_sprite_get_frame_size(room, 1, &w, &h)))
        CHECK(w == 128 && h == 128, "tile 1 is %u x %u", w, h);
    /* The same edge for tiles: 1 is the last of two, 2 is refused. */
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_sprite_get_frame_size(room, 2, &w, &h));
    cs_sprite_free(walk);
    cs_sprite_free(room);
}

/* Every byte of every frame of a C16 (runs) and an S16 (rows), and a
 * background's tile read as a frame, where the word 0 is transparent. */
static void frames_give_their_rgba(void)
{
    fixture("walk.c16", walk_c16());
    fixture("rows.s16", rows_s16());
    fixture("room.blk", pattern_blk(2, 1));
    cs_sprite *walk = open_fixture("walk.c16", CS_KIND_C16);
    cs_sprite *rows = open_fixture("rows.s16", CS_KIND_S16);
    cs_sprite *room = open_fixture("room.blk", CS_KIND_BLK);
    REQUIRE(walk != NULL && rows != NULL && room != NULL, "the fixtures do not open");
    frame_is_words(walk, 0, &WALK_FRAMES[0], "walk.c16 frame 0");
    frame_is_words(walk, 1, &WALK_FRAMES[1], "walk.c16 frame 1");
    frame_is_words(walk, 2, &WALK_FRAMES[2], "walk.c16 frame 2");
    frame_is_words(rows, 0, &ROWS_FRAMES[0], "rows.s16 frame 0");
    frame_is_words(rows, 1, &ROWS_FRAMES[1], "rows.s16 frame 1");

    /* The expected tile, row by row: pixel x, y is at y * 128 + x. Tile 1 is used rather than 0,
       so that a reader which ignores the index is caught. */
    uint16_t *words = (uint16_t *)malloc(128 * 128 * sizeof *words);
    for (unsigned y = 0; y < 128; y++)
        for (unsigned x = 0; x < 128; x++)
            words[y * 128 + x] = blk_pattern(1, x, y);
    /* tile only points at words, so words is freed after the comparison. */
    const frame_words tile = {128, 128, words};
    frame_is_words(room, 1, &tile, "room.blk tile 1");
    free(words);
    cs_sprite_free(walk);
    cs_sprite_free(rows);
    cs_sprite_free(room);
}

/* Rows asked in any order give the same bytes; rows outside the frame, and
 * frames past the last, are refused. */
static void frame_rows_any_order(void)
{
    fixture("walk.c16", walk_c16());
    cs_sprite *walk = open_fixture("walk.c16", CS_KIND_C16);
    REQUIRE(walk != NULL, "walk.c16 does not open");
    /* Starts at the last row, steps back to the first and comes to row 2 again, which catches a
       decoder that can only go forward from where it stopped. */
    static const uint32_t order[] = {2, 0, 1, 2};
    for (size_t i = 0; i < sizeof order / sizeof order[0]; i++) {
        const uint8_t *pixels = NULL;
        size_t stride = 0;
        uint32_t y = order[i];
        if (!CHECK_OK(cs_sprite_get_frame_rows(walk, 0, y, 1, &pixels, &stride)))
            continue;
        for (uint32_t x = 0; x < 4; x++) {
            uint8_t want[4];
            /* Frame 0 is 4 pixels wide, hence y * 4 + x. */
            rgba_of_word(WALK_FRAMES[0].words[y * 4 + x], want);
            CHECK(memcmp(pixels + 4 * x, want, 4) == 0, "row %u pixel %u asked alone differs",
                  y, x);
        }
    }
    /* Frame 0 has rows 0 to 2. {0, 2, 2} starts inside and ends outside; {0, 4, 0} asks for no
       rows but starts past the end; {3, 0, 1} names a frame that is not there. In {0, UINT32_MAX,
       2} first + count wraps to 1 in 32 bits, so a plain sum compared with the height would let it
       through. */
    static const struct {
        uint32_t index, first, count;
    } refused[] = {{0, 3, 1}, {0, 0, 4}, {0, 2, 2}, {0, 4, 0}, {3, 0, 1}, {0, UINT32_MAX, 2}};
    for (size_t i = 0; i < sizeof refused / sizeof refused[0]; i++) {
        const uint8_t *pixels = NULL;
        size_t stride = 0;
        CHECK_STATUS(CS_ERR_ARGUMENT, cs_sprite_get_frame_rows(walk, refused[i].index,
                                                               refused[i].first,
                                                               refused[i].count, &pixels,
                                                               &stride));
    }
    cs_sprite_free(walk);
}

/* A frame 65535 pixels wide, 20 high: a band is fewer rows than the frame,
 * so asking one row more than cs_band_rows allows is refused; its lines
 * hold runs of the most a tag holds. */
static void wide_frame_keeps_to_the_band(void)
{
    /* A row takes 65535 x 4 = 262140 bytes, so 16 rows fit in 4 MiB and 17 do not; a height of 20
       is thus more than one band. */
    const uint32_t width = 65535, height = 20;
    uint16_t *words = (uint16_t *)calloc((size_t)width * height, sizeof *words);
    for (uint32_t y = 0; y < height; y++) {
        /* y is at most 19 and fits in the five blue bits, so the last pixel differs from row to
           row and a row given in place of another is noticed. */
        words[(size_t)y * width + width - 1] = (uint16_t)(0xF800 | y);
        /* Odd rows begin with a colour and even rows with a transparent run, so both ways for a
           line to start are covered. */
        if (y % 2 == 1)
            words[(size_t)y * width] = 0x07E0;
        /* On even rows this ends a transparent run of pixels 0 to 32766, which is 32767 pixels
           long. */
        words[(size_t)y * width + 32767] = 0x001F;
    }
    const frame_words frame = {width, height, words};
    /* Flags 3 has bit 0 set, so the words are 5-6-5, unlike the 5-5-5 files of the next case. */
    fixture("wide.c16", c16_file(&frame, 1, 3));
    cs_sprite *wide = open_fixture("wide.c16", CS_KIND_C16);
    uint32_t band = 0;
    if (wide != NULL && CHECK_OK(cs_band_rows(width, height, 4, &band))) {
        const uint8_t *pixels = NULL;
        size_t stride = 0;
        /* If the band held the whole frame, band + 1 would be refused for passing the last row,
           and the check below would prove nothing about the band's size. */
        CHECK(band < height, "a band of %u rows holds the whole 65535 x 20 frame", band);
        CHECK_OK(cs_sprite_get_frame_rows(wide, 0, 0, band, &pixels, &stride));
        CHECK_STATUS(CS_ERR_ARGUMENT,
                     cs_sprite_get_frame_rows(wide, 0, 0, band + 1, &pixels, &stride));
        /* Reads the frame after the refusal, so the handle must still work. */
        frame_is_words(wide, 0, &frame, "wide.c16 frame 0");
    }
    free(words);
    cs_sprite_free(wide);
}

/* 5-5-5 files (flags bit 0 clear) show their true colours: green's five
 * bits are not read as six, and black with the unused bit set stays
 * visible as the darkest colour. */
static void five_five_five_true_colours(void)
{
    /* 0x5AB3 splits into 22, 21 and 19, and times 8 that is 176, 168, 152. 0x8000 has only the
       unused bit set and must come out as the opaque 0, 4, 0, while 0x0000 is transparent. */
    static const uint16_t words[] = {0x7C00, 0x03E0, 0x001F, 0x5AB3, 0x8000, 0x0000};
    static const uint8_t rgba[] = {248, 0, 0, 255,     0, 248, 0, 255, 0, 0, 248, 255,
                                   176, 168, 152, 255, 0, 4, 0, 255,   0, 0, 0, 0};
    const frame_words frame = {6, 1, words};
    /* Both files clear bit 0 of the flags: 2 for the C16, 0 for the S16. */
    fixture("old.c16", c16_file(&frame, 1, 2));
    fixture("old.s16", s16_file(&frame, 1, 0));
    static const char *const names[] = {"old.c16", "old.s16"};
    for (size_t i = 0; i < 2; i++) {
        cs_sprite *sprite = open_fixture(names[i], CS_KIND_UNKNOWN);
        if (sprite != NULL)
            frame_is(sprite, 0, 6, 1, rgba, names[i]);
        cs_sprite_free(sprite);
    }

    /* The six words start the first row; the other pixels stay 0. */
    uint16_t *tile = (uint16_t *)calloc(128 * 128, sizeof *tile);
    memcpy(tile, words, sizeof words);
    const uint16_t *tiles[1] = {tile};
    fixture("old.blk", blk_file(1, 1, tiles, 0));
    free(tile);
    /* The expected band as RGB: 128 rows of 128 x 3 = 384 bytes. Copying 3 of every 4 bytes drops
       the alpha, so the word 0, transparent in a frame, is plain black in a background. */
    uint8_t *rgb = (uint8_t *)calloc(128 * 3, 128);
    for (size_t x = 0; x < 6; x++)
        memcpy(rgb + 3 * x, rgba + 4 * x, 3);
    cs_sprite *room = open_fixture("old.blk", CS_KIND_BLK);
    if (room != NULL)
        band_is(room, 0, 128, rgb, "old.blk band 0");
    free(rgb);
    cs_sprite_free(room);
}

static void layer_names(void)
{
    fixture("walk.left.c16", walk_c16());
    fixture("walk", walk_c16());
    fixture("room.blk", pattern_blk(2, 1));
    /* Only the last extension goes, so walk.left.c16 keeps its inner dot, and a file without one
       keeps its whole name. A background has a single fixed name. */
    static const struct {
        const char *file;
        uint32_t index;
        const char *name;
    } names[] = {
        {"walk.left.c16", 0, "walk.left_0"}, {"walk.left.c16", 2, "walk.left_2"},
        {"walk", 1, "walk_1"},               {"room.blk", 0, "Background"},
    };
    for (size_t i = 0; i < sizeof names / sizeof names[0]; i++) {
        cs_sprite *sprite = open_fixture(names[i].file, CS_KIND_UNKNOWN);
        char *name = NULL;
        if (sprite != NULL && CHECK_OK(cs_sprite_get_layer_name(sprite, names[i].index, &name)))
            CHECK_TEXT(names[i].name, name);
        cs_free(name);
        /* Once is enough for the index past the end: walk.left.c16 has three frames, so 3 is
           refused. */
        if (sprite != NULL && i == 0) {
            char *past = NULL;
            CHECK_STATUS(CS_ERR_ARGUMENT, cs_sprite_get_layer_name(sprite, 3, &past));
        }
        cs_sprite_free(sprite);
    }
}

/* Frame 0 is the bottom layer of the stack. */
static void layer_of_frame(void)
{
    /* top is count - 1 - frame: for frame 0 of 3 that is 2, and for a lone frame 0. */
    static const struct {
        uint32_t count, frame, top;
    } stack[] = {{3, 0, 2}, {3, 1, 1}, {3, 2, 0}, {1, 0, 0}, {65535, 0, 65534}};
    for (size_t i = 0; i < sizeof stack / sizeof stack[0]; i++) {
        /* 99 is not expected in any row, so an output left unset is noticed. */
        uint32_t top = 99;
        if (CHECK_OK(cs_layer_of_frame(stack[i].count, stack[i].frame, &top)))
            CHECK(top == stack[i].top, "frame %u of %u is layer %u from the top, not %u",
                  stack[i].frame, stack[i].count, top, stack[i].top);
    }
    uint32_t top = 0;
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_layer_of_frame(3, 3, &top));
    /* With no frames even frame 0 is out of range; count - 1 would wrap here. */
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_layer_of_frame(0, 0, &top));
}

/* A band stays within about 4 MiB (a row at least), is whole 64-row strips
 * when it holds more than 64 and not all of the frame, and is as large as
 * that allows. */
static void band_rows_keep_to_4_mib(void)
{
    static const struct {
        uint32_t width, height;
        unsigned bpp;
    } frames[] = {{65535, 65535, 4}, {65535, 3, 4}, {1000, 100000, 4}, {1000, 100, 4},
                  {4096, 4096, 3},   {1, 1, 4},     {7, 65535, 1},     {300, 65535, 2}};
    const uint64_t most = 4u << 20;
    for (size_t i = 0; i < sizeof frames / sizeof frames[0]; i++) {
        uint32_t rows = 0, w = frames[i].width, h = frames[i].height;
        if (!CHECK_OK(cs_band_rows(w, h, frames[i].bpp, &rows)))
            continue;
        /* In 64 bits, so that a band far too large shows as such: 65535 rows of 262140 bytes would
           wrap in 32 bits. */
        uint64_t row = (uint64_t)w * frames[i].bpp;
        /* The least by which the band could grow: a whole strip from 64 rows on, one row below
           that. */
        uint32_t step = rows >= 64 ? 64 : 1;
        CHECK(rows >= 1 && rows <= h, "%u x %u: %u rows", w, h, rows);
        /* A single row is allowed whatever its size, since a band cannot be empty. */
        CHECK(rows == 1 || rows * row <= most, "%u x %u x %u: %u rows pass 4 MiB", w, h,
              frames[i].bpp, rows);
        CHECK(rows <= 64 || rows == h || rows % 64 == 0, "%u x %u: %u rows, not whole strips", w,
              h, rows);
        /* For 1000 x 100000 at 4 bytes, 1048 rows fit, which whole strips bring down to 1024; one
           strip more, 1088 rows of 4000 bytes, is 4352000 and passes 4194304. */
        CHECK(rows == h || (rows + step) * row > most, "%u x %u x %u: %u rows, and more fit", w,
              h, frames[i].bpp, rows);
    }
}

static const struct test_case cases[] = {
    {"files_open_as_what_they_hold", files_open_as_what_they_hold},
    {"frame_sizes_and_grid", frame_sizes_and_grid},
    {"frames_give_their_rgba", frames_give_their_rgba},
    {"frame_rows_any_order", frame_rows_any_order},
    {"wide_frame_keeps_to_the_band", wide_frame_keeps_to_the_band},
    {"five_five_five_true_colours", five_five_five_true_colours},
    {"layer_names", layer_names},
    {"layer_of_frame", layer_of_frame},
    {"band_rows_keep_to_4_mib", band_rows_keep_to_4_mib},
};
const struct test_group open_group = GROUP("open", cases);
