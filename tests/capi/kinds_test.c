/* The three kinds: what hosts show of them, and a file's kind by its name
 * and by its content. */
#include <limits.h>
#include <string.h>

#include "check.h"
#include "support.h"

static const struct {
    int kind;
    const char *label, *extension, *description, *mime_type;
    int frames;
} KINDS[] = {
    {CS_KIND_C16, "C16", "c16", "Creatures C16 sprite", "image/x-c16", 1},
    {CS_KIND_S16, "S16", "s16", "Creatures S16 sprite", "image/x-s16", 1},
    {CS_KIND_BLK, "BLK", "blk", "Creatures BLK background", "image/x-blk", 0},
};

/* GIMP takes its magics as "offset,type,value" triples joined by commas. */
static int magic_fields(const char *magics)
{
    int fields = 1;
    for (const char *p = magics; *p != '\0'; p++)
        fields += *p == ',';
    return fields;
}

static void kinds_have_their_texts(void)
{
    for (size_t i = 0; i < sizeof KINDS / sizeof KINDS[0]; i++) {
        cs_kind_info info;
        memset(&info, 0, sizeof info);
        if (!CHECK_OK(cs_kind_get_info(KINDS[i].kind, &info)))
            continue;
        CHECK_TEXT(KINDS[i].label, info.label);
        CHECK_TEXT(KINDS[i].extension, info.extension);
        CHECK_TEXT(KINDS[i].description, info.description);
        CHECK_TEXT(KINDS[i].mime_type, info.mime_type);
        CHECK(info.frames == KINDS[i].frames, "%s: frames %d, not %d", KINDS[i].label,
              info.frames, KINDS[i].frames);
        CHECK(info.gimp_magics != NULL && info.gimp_magics[0] != '\0', "%s has no magics",
              KINDS[i].label);
        if (info.gimp_magics != NULL)
            CHECK(magic_fields(info.gimp_magics) % 3 == 0,
                  "%s: the magics \"%s\" are not offset, type, value triples", KINDS[i].label,
                  info.gimp_magics);
    }
}

/* A host lists the kinds by counting from 1 until the first refusal;
 * numbers outside them are refused too. */
static void kinds_end_after_the_last(void)
{
    int count = 0;
    cs_kind_info info;
    while (count < 100 && cs_kind_get_info(count + 1, &info) == CS_OK)
        count++;
    CHECK(count == 3, "counting from 1 finds %d kinds, not 3", count);

    static const int refused[] = {CS_KIND_BLK + 1, CS_KIND_UNKNOWN, -1, INT_MAX, INT_MIN};
    for (size_t i = 0; i < sizeof refused / sizeof refused[0]; i++) {
        CHECK_STATUS(CS_ERR_ARGUMENT, cs_kind_get_info(refused[i], &info));
        CHECK_SENTENCE(cs_reason());
    }
}

static void kind_by_name(void)
{
    static const struct {
        const char *path;
        int kind;
    } names[] = {
        {"walk.c16", CS_KIND_C16},
        {"WALK.C16", CS_KIND_C16},
        {"sprites/walk.S16", CS_KIND_S16},
        {"C:\\rooms\\garden.Blk", CS_KIND_BLK},
        {"walk.left.s16", CS_KIND_S16},
        {"walk.c16.png", CS_KIND_UNKNOWN},
        {"walk.c16x", CS_KIND_UNKNOWN},
        {"c16", CS_KIND_UNKNOWN},
        {"walk", CS_KIND_UNKNOWN},
        {"", CS_KIND_UNKNOWN},
    };
    for (size_t i = 0; i < sizeof names / sizeof names[0]; i++) {
        int kind = -1;
        if (CHECK_OK(cs_kind_from_name(names[i].path, &kind)))
            CHECK(kind == names[i].kind, "\"%s\" is kind %d, not %d", names[i].path, kind,
                  names[i].kind);
    }
}

/* The content decides, whatever the name says; what is no sprite file, or
 * cannot be read, is unknown (and not a failure: opening says why). */
static void kind_by_content(void)
{
    static const uint16_t five[] = {0x7C00, 0x03E0, 0x0000};
    const frame_words f555 = {3, 1, five};
    /* Cut in its last line: the table is whole, so by content it is the
     * C16 it was (opening it says it is truncated); cut inside the table, it
     * is no sprite file. */
    bytes cut = walk_c16(), table = walk_c16();
    cut.size -= 2;
    table.size = 30;
    fixture("walk.s16", walk_c16());
    fixture("rows.c16", rows_s16());
    fixture("room.c16", pattern_blk(2, 1));
    fixture("c16_555.s16", c16_file(&f555, 1, 2));
    fixture("s16_555.c16", s16_file(&f555, 1, 0));
    fixture("picture.c16", png_start());
    fixture("cut.c16", cut);
    fixture("table.c16", table);
    fixture("empty.c16", (bytes){0});
    folder_make(case_path("folder.c16"));
    static const struct {
        const char *name;
        int kind;
    } files[] = {
        {"walk.s16", CS_KIND_C16},     {"rows.c16", CS_KIND_S16},
        {"room.c16", CS_KIND_BLK},     {"c16_555.s16", CS_KIND_C16},
        {"s16_555.c16", CS_KIND_S16},      {"picture.c16", CS_KIND_UNKNOWN},
        {"cut.c16", CS_KIND_C16},      {"table.c16", CS_KIND_UNKNOWN},
        {"empty.c16", CS_KIND_UNKNOWN},
        {"folder.c16", CS_KIND_UNKNOWN}, {"missing.c16", CS_KIND_UNKNOWN},
    };
    for (size_t i = 0; i < sizeof files / sizeof files[0]; i++) {
        int kind = -1;
        if (CHECK_OK(cs_kind_from_content(case_path(files[i].name), &kind)))
            CHECK(kind == files[i].kind, "%s is kind %d by content, not %d", files[i].name, kind,
                  files[i].kind);
    }
}

/* The progress line names the file by its base name, whichever separator
 * the path has. */
static void progress_names_the_file(void)
{
    static const struct {
        const char *verb, *path, *text;
    } lines[] = {
        {"Loading", "walk.c16", "Loading walk.c16, please wait..."},
        {"Saving", "/data/sprites/walk.left.c16", "Saving walk.left.c16, please wait..."},
        {"Loading", "C:\\rooms\\garden.blk", "Loading garden.blk, please wait..."},
    };
    for (size_t i = 0; i < sizeof lines / sizeof lines[0]; i++) {
        char *text = NULL;
        if (CHECK_OK(cs_progress_text(lines[i].verb, lines[i].path, &text)))
            CHECK_TEXT(lines[i].text, text);
        cs_free(text);
    }
}

static const struct test_case cases[] = {
    {"kinds_have_their_texts", kinds_have_their_texts},
    {"kinds_end_after_the_last", kinds_end_after_the_last},
    {"kind_by_name", kind_by_name},
    {"kind_by_content", kind_by_content},
    {"progress_names_the_file", progress_names_the_file},
};
const struct test_group kinds_group = GROUP("kinds", cases);
