/* Making sprites from 8-bit pixels: what the savers' rule and its options
 * make of them, the warning, and the files written, byte for byte. */
#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "support.h"

/* Our encoder makes the hand-written walk.c16 from its frames, so files it
 * makes are what a correct saver writes. */
static int encoder_is_sound(void)
{
    bytes made = c16_file(WALK_FRAMES, 3, 3), hand = walk_c16();
    int same = bytes_equal(&made, &hand);
    CHECK(same, "the tests' C16 encoder does not make walk.c16 (%zu bytes, not %zu)", made.size,
          hand.size);
    bytes_free(&made);
    bytes_free(&hand);
    return same;
}

static void file_is(const char *name, bytes expected)
{
    bytes got = {0};
    CHECK(file_read(case_path(name), &got), "%s cannot be read", name);
    CHECK(bytes_equal(&got, &expected), "%s: %zu bytes not those expected (%zu)", name, got.size,
          expected.size);
    bytes_free(&got);
    bytes_free(&expected);
}

/* The frames as RGBA, handed over two rows at a time with a stride longer
 * than a row, saved as C16 and S16: the files are the hand-made ones, and
 * open with the same pixels. */
static void frames_saved_and_read_back(void)
{
    REQUIRE(encoder_is_sound(), "no sound encoder");
    static const struct {
        int kind;
        const char *name;
    } kinds[] = {{CS_KIND_C16, "walk.c16"}, {CS_KIND_S16, "walk.s16"}};
    for (size_t i = 0; i < 2; i++) {
        cs_frames *frames = walk_frames(kinds[i].kind);
        if (frames == NULL)
            continue;
        uint32_t count = 0;
        char *warning = (char *)"untouched";
        CHECK_OK(cs_frames_get_count(frames, &count));
        CHECK(count == 3, "%s: %u frames made, not 3", kinds[i].name, count);
        CHECK_OK(cs_frames_get_warning(frames, &warning));
        CHECK_TEXT(NULL, warning);
        cs_free(warning);
        if (CHECK_OK(cs_frames_save(frames, case_path(kinds[i].name), CS_SAVE_NEW)))
            file_is(kinds[i].name, i == 0 ? walk_c16() : s16_file(WALK_FRAMES, 3, 1));
        cs_frames_free(frames);

        cs_sprite *sprite = open_fixture(kinds[i].name, CS_KIND_UNKNOWN);
        int kind = -1;
        if (sprite != NULL && CHECK_OK(cs_sprite_get_kind(sprite, &kind))) {
            CHECK(kind == kinds[i].kind, "%s opens as kind %d", kinds[i].name, kind);
            for (uint32_t f = 0; f < 3; f++)
                frame_is_words(sprite, f, &WALK_FRAMES[f], kinds[i].name);
        }
        cs_sprite_free(sprite);
    }
}

/* Grey, grey and alpha, RGB and RGBA pixels: channels' values cut to their
 * top bits, grey as three equal channels, alpha 0 transparent. */
static void every_channel_count(void)
{
    static const struct {
        unsigned channels;
        uint8_t pixels[4 * 4];
        uint16_t words[4];
    } cases[] = {
        {1, {8, 100, 255, 77}, {0x0841, 0x632C, 0xFFFF, 0x4A69}},
        {2, {8, 255, 100, 0, 255, 1, 77, 255}, {0x0841, 0x0000, 0xFFFF, 0x4A69}},
        {3, {255, 0, 0, 7, 255, 9, 16, 16, 16, 200, 100, 50}, {0xF800, 0x07E1, 0x1082, 0xCB26}},
        {4, {255, 0, 0, 255, 7, 255, 9, 0, 16, 16, 16, 255, 200, 100, 50, 255},
         {0xF800, 0x0000, 0x1082, 0xCB26}},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        cs_frames *frames = NULL;
        REQUIRE_OK(cs_frames_new(CS_KIND_S16, NULL, NULL, &frames));
        /* Two rows of two pixels. */
        if (CHECK_OK(frames_add(frames, 2, 2, cases[i].channels, cases[i].pixels, 1)) &&
            CHECK_OK(cs_frames_save(frames, case_path("grey.s16"), CS_SAVE_REPLACE))) {
            const frame_words frame = {2, 2, cases[i].words};
            bytes got = {0}, want = s16_file(&frame, 1, 1);
            file_read(case_path("grey.s16"), &got);
            CHECK(bytes_equal(&got, &want), "%u channels: the words are not those expected",
                  cases[i].channels);
            bytes_free(&got);
            bytes_free(&want);
        }
        cs_frames_free(frames);
    }
}

/* The rule and its options on one row of pixels; the words saved and the
 * warning. */
static void options_and_warnings(void)
{
    static const cs_frame_options zeros = {0, 0}, black = {1, 0}, half = {0, 128},
                                  strict = {1, 255};
    static const struct {
        const char *name;
        const cs_frame_options *options;
        uint32_t width;
        uint8_t pixels[5 * 4];
        uint16_t words[5];
        const char *warning;
    } cases[] = {
        {"defaults", NULL, 5,
         {0, 0, 0, 255, 7, 3, 7, 255, 255, 0, 0, 0, 255, 0, 0, 1, 0, 0, 248, 255},
         {0, 0, 0, 0xF800, 0x001F},
         "2 visible pixels too dark for the format became transparent; 1 partly transparent "
         "pixel became opaque"},
        {"a record of zeros", &zeros, 5,
         {0, 0, 0, 255, 7, 3, 7, 255, 255, 0, 0, 0, 255, 0, 0, 1, 0, 0, 248, 255},
         {0, 0, 0, 0xF800, 0x001F},
         "2 visible pixels too dark for the format became transparent; 1 partly transparent "
         "pixel became opaque"},
        {"black visible", &black, 3, {0, 0, 0, 255, 7, 3, 7, 255, 255, 255, 255, 255},
         {0x0020, 0x0020, 0xFFFF}, NULL},
        {"alpha threshold 128", &half, 4,
         {255, 0, 0, 127, 255, 0, 0, 128, 0, 255, 0, 255, 0, 0, 255, 0},
         {0, 0xF800, 0x07E0, 0},
         "1 pixel below the alpha threshold became transparent; 1 partly transparent pixel "
         "became opaque"},
        {"threshold 255, black visible", &strict, 2, {0, 0, 0, 254, 0, 0, 0, 255}, {0, 0x0020},
         "1 pixel below the alpha threshold became transparent"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        cs_frames *frames = NULL;
        char *warning = NULL;
        if (!CHECK_OK(cs_frames_new(CS_KIND_S16, cases[i].options, NULL, &frames)))
            continue;
        if (CHECK_OK(frames_add(frames, cases[i].width, 1, 4, cases[i].pixels, 1)) &&
            CHECK_OK(cs_frames_get_warning(frames, &warning)) &&
            CHECK_OK(cs_frames_save(frames, case_path("rule.s16"), CS_SAVE_REPLACE))) {
            if (!check_text(__FILE__, __LINE__, cases[i].name, cases[i].warning, warning))
                continue;
            const frame_words frame = {cases[i].width, 1, cases[i].words};
            bytes got = {0}, want = s16_file(&frame, 1, 1);
            file_read(case_path("rule.s16"), &got);
            CHECK(bytes_equal(&got, &want), "%s: the words are not those expected",
                  cases[i].name);
            bytes_free(&got);
            bytes_free(&want);
        }
        cs_free(warning);
        cs_frames_free(frames);
    }
    static const cs_frame_options past = {0, 256};
    cs_frames *frames = NULL;
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_frames_new(CS_KIND_C16, &past, NULL, &frames));
}

/* The warning counts every frame made so far. */
static void warning_counts_every_frame(void)
{
    static const uint8_t dark[] = {0, 0, 0, 255, 255, 255, 255, 255};
    cs_frames *frames = NULL;
    REQUIRE_OK(cs_frames_new(CS_KIND_C16, NULL, NULL, &frames));
    for (int f = 0; f < 3; f++)
        CHECK_OK(frames_add(frames, 2, 1, 4, dark, 1));
    char *warning = NULL;
    if (CHECK_OK(cs_frames_get_warning(frames, &warning)))
        CHECK_TEXT("3 visible pixels too dark for the format became transparent", warning);
    cs_free(warning);
    cs_frames_free(frames);
}

/* A save seals the sprite: a frame begun after it is refused, and a second
 * save writes the same sprite to another file. */
static void frames_after_a_save(void)
{
    cs_frames *frames = NULL;
    REQUIRE_OK(cs_frames_new(CS_KIND_C16, NULL, NULL, &frames));
    for (unsigned i = 0; i < 3; i++)
        CHECK_OK(frames_add_words(frames, &WALK_FRAMES[i], 1));
    CHECK_OK(cs_frames_save(frames, case_path("first.c16"), CS_SAVE_NEW));
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_frames_begin(frames, 2, 2));
    uint32_t count = 0;
    CHECK_OK(cs_frames_get_count(frames, &count));
    CHECK(count == 3, "%u frames after a refused frame", count);
    if (CHECK_OK(cs_frames_save(frames, case_path("again.c16"), CS_SAVE_NEW)))
        file_is("again.c16", walk_c16());
    file_is("first.c16", walk_c16());
    cs_frames_free(frames);
}

static const struct test_case cases[] = {
    {"frames_saved_and_read_back", frames_saved_and_read_back},
    {"every_channel_count", every_channel_count},
    {"options_and_warnings", options_and_warnings},
    {"warning_counts_every_frame", warning_counts_every_frame},
    {"frames_after_a_save", frames_after_a_save},
};
const struct test_group frames_group = GROUP("frames", cases);
