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

/* The flags word is all a file starts with, and S16 and BLK files share
 * theirs, so these are weak hints: gdk-pixbuf as Debian builds it picks a
 * loader by the MIME type of the file's name instead.  The flags words of
 * 5-5-5 files (0 and 2) are left out, as four zero bytes start far too many
 * other files.  In a mask, ' ' matches the byte and 'z' a zero byte. */
GdkPixbufModulePattern c16_signature[] = {
    {(char *)"\x03---", (char *)" zzz", 30},
    {(char *)"\x02---", (char *)" zzz", 20},
    {NULL, NULL, 0},
};
GdkPixbufModulePattern s16_signature[] = {
    {(char *)"\x01---", (char *)" zzz", 10},
    {NULL, NULL, 0},
};
GdkPixbufModulePattern blk_signature[] = {
    {(char *)"\x01---", (char *)" zzz", 10},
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
