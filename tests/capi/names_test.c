/* File names are UTF-8 on every system: sprites saved, found under the very
 * name (our folder listing reads the system's own names, wide ones on
 * Windows), known and opened under names in other scripts. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "support.h"

/* Takes files under non-ASCII names through a host's whole round: save, list, read back,
   recognise, open, preview and progress text. sprite_under does the round for one C16. One case
   calls it for each row of NAMES in the case's own folder; the other calls it in a subfolder with
   a non-ASCII name, then saves and opens a background there. folder_has compares names byte for
   byte, so a name altered on its way to the disk fails even where the file opens. */
static const struct {
    /* layer is the name expected for frame 0: the file name without its extension, then _0. */
    const char *script, *name, *layer;
} NAMES[] = {
    {"Latin", "Zoë-façade.c16", "Zoë-façade_0"},
    {"Greek", "Ελληνικά.c16", "Ελληνικά_0"},
    {"CJK", "精灵动画.c16", "精灵动画_0"},
    {"outside the BMP", "\xF0\x9D\x84\x9E-clef.c16", "\xF0\x9D\x84\x9E-clef_0"},
};

static int folder_has(const char *dir, const char *name)
{
    size_t n = 0;
    char **found = folder_names(dir, &n);
    int has = 0;
    for (size_t i = 0; i < n && !has; i++)
        has = strcmp(found[i], name) == 0;
    /* The message lists what found holds, so it has to come before names_free. */
    if (!has)
        CHECK(0, "no '%s' in the folder, which holds%s", name, names_text(found));
    names_free(found);
    return has;
}

/* Everything a host does with a file, under the name given. */
static void sprite_under(const char *path, const char *dir, const char *name, const char *layer)
{
    cs_frames *frames = walk_frames(CS_KIND_C16);
    if (frames == NULL)
        return;
    /* The order matters: the first save creates the file, the second must be refused because it
       exists, and the third may overwrite it. */
    int saved = CHECK_OK(cs_frames_save(frames, path, CS_SAVE_NEW));
    CHECK_STATUS(CS_ERR_EXISTS, cs_frames_save(frames, path, CS_SAVE_NEW));
    CHECK_OK(cs_frames_save(frames, path, CS_SAVE_REPLACE));
    cs_frames_free(frames);
    /* Without the file in the folder, the checks below would only repeat the same failure. */
    if (!saved || !folder_has(dir, name))
        return;

    bytes got = {0}, want = walk_c16();
    file_read(path, &got);
    CHECK(bytes_equal(&got, &want), "%s does not hold the sprite saved", name);
    bytes_free(&got);
    bytes_free(&want);

    /* -1 is no kind, so a call that leaves its output unset fails the check. */
    int by_name = -1, by_content = -1;
    CHECK_OK(cs_kind_from_name(path, &by_name));
    CHECK_OK(cs_kind_from_content(path, &by_content));
    CHECK(by_name == CS_KIND_C16 && by_content == CS_KIND_C16,
          "%s: kind %d by name, %d by content", name, by_name, by_content);

    cs_sprite *sprite = NULL;
    char *layer_name = NULL;
    /* The name is asked for only once the sprite is open; both releases below take the NULL left
       by a failure. */
    if (CHECK_OK(cs_sprite_open(path, CS_KIND_UNKNOWN, &sprite)) &&
        CHECK_OK(cs_sprite_get_layer_name(sprite, 0, &layer_name))) {
        CHECK_TEXT(layer, layer_name);
        frame_is_words(sprite, 0, &WALK_FRAMES[0], name);
    }
    cs_free(layer_name);
    cs_sprite_free(sprite);

    cs_preview *preview = NULL;
    CHECK_OK(cs_preview_new(path, CS_KIND_C16, 16, &preview));
    cs_preview_free(preview);
    char *progress = NULL;
    if (CHECK_OK(cs_progress_text("Saving", path, &progress))) {
        char want_progress[256];
        snprintf(want_progress, sizeof want_progress, "Saving %s, please wait...", name);
        CHECK_TEXT(want_progress, progress);
    }
    cs_free(progress);
}

static void sprites_under_names_in_every_script(void)
{
    for (size_t i = 0; i < sizeof NAMES / sizeof NAMES[0]; i++) {
        char *path = text_dup(case_path(NAMES[i].name));
        sprite_under(path, case_dir(), NAMES[i].name, NAMES[i].layer);
        free(path);
    }
}

/* A folder of a non-ASCII name, and a background in it. */
static void folder_and_background_of_such_names(void)
{
    static const char folder[] = "Ordner-äß-文件夹";
    static const char room[] = "Κήπος-庭.blk";
    char *dir = text_dup(case_path(folder));
    REQUIRE(folder_make(dir), "cannot make the folder %s", dir);
    /* The 64 spare bytes take the separator, the longer name (room, 18 bytes in UTF-8) and the
       final NUL. sprintf checks no bounds, so longer names need more room here. */
    char *path = (char *)malloc(strlen(dir) + 64);
    sprintf(path, "%s" PATH_SEP "%s", dir, NAMES[2].name);
    sprite_under(path, dir, NAMES[2].name, NAMES[2].layer);
    sprintf(path, "%s" PATH_SEP "%s", dir, room);
    cs_background *background = pattern_background(1, 2);
    if (background != NULL && CHECK_OK(cs_background_save(background, path, CS_SAVE_NEW)) &&
        folder_has(dir, room)) {
        cs_sprite *sprite = NULL;
        if (CHECK_OK(cs_sprite_open(path, CS_KIND_UNKNOWN, &sprite))) {
            band_is_pattern(sprite, 1, 1, 2, room);
            char *name = NULL;
            if (CHECK_OK(cs_sprite_get_layer_name(sprite, 0, &name)))
                CHECK_TEXT("Background", name);
            cs_free(name);
        }
        cs_sprite_free(sprite);
    }
    cs_background_free(background);
    free(path);
    free(dir);
}

static const struct test_case cases[] = {
    {"sprites_under_names_in_every_script", sprites_under_names_in_every_script},
    {"folder_and_background_of_such_names", folder_and_background_of_such_names},
};
const struct test_group names_group = GROUP("names", cases);
