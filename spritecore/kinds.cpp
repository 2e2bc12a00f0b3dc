/*
 * Maps between file names, sprite kinds and the flags word a saver writes, with nothing but the
 * path's ending and fixed tables. The file itself is not opened, so a kind from kind_from_name
 * says only what the name claims.
 */
#include "kinds.h"

#include <cstring>
#include <strings.h>

static bool ends_with(const char *s, const char *suffix)
{
    size_t n = strlen(s), m = strlen(suffix);
    // The length test guards the pointer: for a name shorter than the suffix, s + n - m would lie
    // before its start.
    return n >= m && strcasecmp(s + n - m, suffix) == 0;
}

C16FileType kind_from_name(const char *path)
{
    if (ends_with(path, ".c16"))
        return C16_FILE_C16;
    if (ends_with(path, ".s16"))
        return C16_FILE_S16;
    if (ends_with(path, ".blk"))
        return C16_FILE_BLK;
    return C16_FILE_INVALID;
}

const char *kind_label(C16FileType kind)
{
    switch (kind) {
    case C16_FILE_C16:
        return "C16";
    case C16_FILE_S16:
        return "S16";
    case C16_FILE_BLK:
        return "BLK";
    default:
        return "unknown";
    }
}

const char *kind_extension(C16FileType kind)
{
    switch (kind) {
    case C16_FILE_C16:
        return "c16";
    case C16_FILE_S16:
        return "s16";
    case C16_FILE_BLK:
        return "blk";
    default:
        return "";
    }
}

uint32_t kind_save_flags(C16FileType kind)
{
    switch (kind) {
    case C16_FILE_C16:
        return C16_FLAGS_C16;
    case C16_FILE_BLK:
        return C16_FLAGS_BLK;
    // S16 shares this branch with C16_FILE_INVALID, so callers must settle the kind first.
    default:
        return C16_FLAGS_S16;
    }
}
