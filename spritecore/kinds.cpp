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

const char *kind_description(C16FileType kind)
{
    switch (kind) {
    case C16_FILE_C16:
        return "Creatures C16 sprite";
    case C16_FILE_S16:
        return "Creatures S16 sprite";
    case C16_FILE_BLK:
        return "Creatures BLK background";
    default:
        return NULL;
    }
}

const char *kind_mime_type(C16FileType kind)
{
    switch (kind) {
    case C16_FILE_C16:
        return "image/x-c16";
    case C16_FILE_S16:
        return "image/x-s16";
    case C16_FILE_BLK:
        return "image/x-blk";
    default:
        return NULL;
    }
}

const char *kind_noun(C16FileType kind)
{
    switch (kind) {
    case C16_FILE_C16:
        return "a C16 sprite";
    case C16_FILE_S16:
        return "an S16 sprite";
    case C16_FILE_BLK:
        return "a BLK background";
    default:
        return "a sprite";
    }
}

/* Little-endian fields read big-endian: flags 3 is 0x03000000.  The first
 * offset of a C16 is 6 plus 4 for each header and line, so 2 modulo 4, and
 * below 16 MiB (its last byte 0); of an S16 or BLK exactly 6 + 8 x count, so
 * 6 modulo 8 and below 512 KiB.  A C16 ends with its last line's end word
 * and the image's (four zero bytes); a BLK's first tile is 128 x 128.  Each
 * rule is given for both pixel layouts (5-6-5 and 5-5-5 flags). */
#define C16_RULE(flags)                                                          \
    "0&,long," flags ",4&,short,>0,6&,long&0x030000ff,0x02000000,10&,short,>0," \
    "12&,short,>0,-4,long,0"
#define S16_RULE(flags)                                                          \
    "0&,long," flags ",4&,short,>0,6&,long&0x0700f8ff,0x06000000,10&,short,>0," \
    "12,short,>0"
#define BLK_RULE(flags)                                                          \
    "0&,long," flags ",4&,short,>0,6&,short,>0,8&,short,>0,"                    \
    "10&,long&0x0700f8ff,0x06000000,14,long,0x80008000"

const char *kind_gimp_magics(C16FileType kind)
{
    switch (kind) {
    case C16_FILE_C16:
        return C16_RULE("0x03000000") "," C16_RULE("0x02000000");
    case C16_FILE_S16:
        return S16_RULE("0x01000000") "," S16_RULE("0");
    case C16_FILE_BLK:
        return BLK_RULE("0x01000000") "," BLK_RULE("0");
    default:
        return "";
    }
}
