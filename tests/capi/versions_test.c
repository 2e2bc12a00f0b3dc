/* Versions, statuses and the calling thread's reason. */
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "support.h"

/* A caller checks the major version before anything else: the library and
 * the header it was built with must agree on all three parts. */
static void version_is_the_headers(void)
{
    CHECK(cs_version() == CS_VERSION, "cs_version() is %u, the header says %u", cs_version(),
          (unsigned)CS_VERSION);
    CHECK(cs_version() / 10000 == CS_VERSION_MAJOR, "major version %u, not %u",
          cs_version() / 10000, (unsigned)CS_VERSION_MAJOR);
}

/* Every int has a text (hosts print whatever a call returned), and the
 * statuses have texts of their own. */
static void every_status_has_a_text(void)
{
    static const int others[] = {-1, 8, 100, INT_MAX, INT_MIN};
    const char *texts[CS_ERR_INTERNAL + 1];
    for (int s = CS_OK; s <= CS_ERR_INTERNAL; s++) {
        texts[s] = cs_status_text(s);
        REQUIRE(texts[s] != NULL && texts[s][0] != '\0', "cs_status_text(%d) is empty or NULL",
                s);
        for (int t = CS_OK; t < s; t++)
            CHECK(strcmp(texts[s], texts[t]) != 0, "statuses %d and %d share the text \"%s\"",
                  t, s, texts[s]);
    }
    for (size_t i = 0; i < sizeof others / sizeof others[0]; i++) {
        const char *text = cs_status_text(others[i]);
        CHECK(text != NULL && text[0] != '\0', "cs_status_text(%d) is empty or NULL", others[i]);
    }
}

/* Failures of different sorts each leave a sentence; the next call that
 * succeeds empties it, and reading it does not. */
static void reason_follows_the_last_call(void)
{
    fixture("walk.c16", walk_c16());
    char *walk = text_dup(case_path("walk.c16"));
    const char *missing = case_path("missing.c16");
    cs_kind_info info;
    cs_sprite *sprite = NULL;
    uint32_t rows = 0;

    CHECK_STATUS(CS_ERR_FILE, cs_sprite_open(missing, CS_KIND_C16, &sprite));
    CHECK_SENTENCE(cs_reason());
    char *first = text_dup(cs_reason());
    CHECK_TEXT(first, cs_reason());

    CHECK_OK(cs_kind_get_info(CS_KIND_C16, &info));
    CHECK_TEXT("", cs_reason());

    CHECK_STATUS(CS_ERR_ARGUMENT, cs_kind_get_info(CS_KIND_BLK + 1, &info));
    CHECK_SENTENCE(cs_reason());
    CHECK_OK(cs_band_rows(10, 10, 4, &rows));
    CHECK_TEXT("", cs_reason());

    CHECK_STATUS(CS_ERR_LIMIT, cs_frame_fits(70000, 1, NULL));
    CHECK_SENTENCE(cs_reason());
    REQUIRE_OK(cs_sprite_open(walk, CS_KIND_UNKNOWN, &sprite));
    CHECK_TEXT("", cs_reason());
    cs_sprite_free(sprite);
    free(first);
    free(walk);
}

static const struct test_case cases[] = {
    {"version_is_the_headers", version_is_the_headers},
    {"every_status_has_a_text", every_status_has_a_text},
    {"reason_follows_the_last_call", reason_follows_the_last_call},
};
const struct test_group versions_group = GROUP("versions", cases);
