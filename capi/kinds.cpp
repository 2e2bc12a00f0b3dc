/* The kinds, as every host names them. */
#include "call.h"
#include "spritecore/kinds.h"
#include "spritecore/reading.h"

extern "C" {

int cs_kind_get_info(int kind, cs_kind_info *out)
{
    if (out == NULL)
        return fail_argument("cs_kind_get_info", "no record to fill");
    // The test needs the kinds from C16 to BLK to be numbered without a gap, and the cast below
    // needs them to match C16FileType.
    if (kind < CS_KIND_C16 || kind > CS_KIND_BLK)
        return fail_argument("cs_kind_get_info", "a number that is no kind");
    // The record's last field is false for BLK alone.
    return run_unlocked([&]() -> int {
        C16FileType k = (C16FileType)kind;
        *out = cs_kind_info{kind_label(k),       kind_extension(k),   kind_description(k),
                            kind_mime_type(k),   kind_gimp_magics(k), k != C16_FILE_BLK};
        return CS_OK;
    });
}

int cs_kind_from_name(const char *path, int *kind)
{
    if (path == NULL || kind == NULL)
        return fail_argument("cs_kind_from_name", "no name or no place for the kind");
    // Runs without the core's lock, which cs_kind_from_content takes through run.
    return run_unlocked([&]() -> int {
        *kind = (int)kind_from_name(path);
        return CS_OK;
    });
}

int cs_kind_from_content(const char *path, int *kind)
{
    if (path == NULL || kind == NULL)
        return fail_argument("cs_kind_from_content", "no name or no place for the kind");
    // A kind the content does not settle is no failure here: whatever sprite_content_kind answers
    // is handed on with CS_OK.
    return run([&]() -> int {
        *kind = (int)sprite_content_kind(path);
        return CS_OK;
    });
}

}
