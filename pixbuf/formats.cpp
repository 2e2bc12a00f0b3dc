#include "loader.h"

namespace {

struct FormatText {
    const char *name;
    const char *description;
    const char *mime_types[2];
    const char *extensions[2];
};

const FormatText C16_TEXT = {"c16", "Creatures C16 sprite", {"image/x-c16", NULL},
                             {"c16", NULL}};
const FormatText S16_TEXT = {"s16", "Creatures S16 sprite", {"image/x-s16", NULL},
                             {"s16", NULL}};
const FormatText BLK_TEXT = {"blk", "Creatures BLK background", {"image/x-blk", NULL},
                             {"blk", NULL}};

/* Weaker than the checks of spritecore/identify.h, which the loader makes
 * on a file's first 64 KiB: gdk-pixbuf compares bytes only.  A C16's first offset
 * is below 16 MiB, an S16's and a BLK's below 512 KiB (byte 9 zero); a BLK's
 * first tile is 128 x 128, which makes it far the strongest.  S16 files
 * with 5-5-5 words (flags 0) are left out, as zero bytes start too many
 * other files; the MIME type of the name finds them.  In a mask, ' '
 * matches the byte, 'z' a zero byte and 'x' any byte. */
GdkPixbufModulePattern c16_signature[] = {
    {(char *)"\x03---------", (char *)" zzzxxxxxz", 40},
    {(char *)"\x02---------", (char *)" zzzxxxxxz", 30},
    {NULL, NULL, 0},
};
GdkPixbufModulePattern s16_signature[] = {
    {(char *)"\x01---------", (char *)" zzzxxxxxz", 20},
    {NULL, NULL, 0},
};
GdkPixbufModulePattern blk_signature[] = {
    {(char *)"\x01-------------\x80-\x80-", (char *)" zzzxxxxxxxxxz z z", 60},
    /* A pattern's first byte cannot be 0: '-' stands in, masked 'z'. */
    {(char *)"--------------\x80-\x80-", (char *)"zzzzxxxxxxxxxz z z", 50},
    {NULL, NULL, 0},
};

}  // namespace

void loader_fill_info(GdkPixbufFormat *info, C16FileType kind)
{
    const FormatText &text = kind == C16_FILE_BLK ? BLK_TEXT : kind == C16_FILE_S16 ? S16_TEXT
                                                                                    : C16_TEXT;
    info->name = (gchar *)text.name;
    info->signature = kind == C16_FILE_BLK   ? blk_signature
                      : kind == C16_FILE_S16 ? s16_signature
                                             : c16_signature;
    info->domain = NULL;
    info->description = (gchar *)text.description;
    info->mime_types = (gchar **)text.mime_types;
    info->extensions = (gchar **)text.extensions;
    info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
    info->license = (gchar *)"";
}
