/* The file-blk program: BLK backgrounds, one picture in 128 x 128 tiles. */
#include "background.h"
#include "formats.h"
#include "thumbnail.h"

// Binds the BLK kind to the shared background and thumbnail code through a table of function
// pointers, from which plugin_run picks by procedure name. Load and save pass their arguments on
// unchanged, the drawable included, because a background is saved from that one drawable.
gint32 load_blkimage(const char *filename, std::string *reason)
{
    return background_load(filename, reason);
}

int save_blkimage(const char *filename, gint32 image, gint32 drawable, GimpRunMode run_mode,
                  std::string *reason)
{
    return background_save(filename, image, drawable, run_mode, reason);
}

static gint32 thumb(const char *filename, gint size, ThumbnailInfo *info, std::string *reason)
{
    return thumbnail_load(filename, C16_FILE_BLK, size, info, reason);
}

// The extension also decides the file kind: kind_of puts a dot before it and looks up ".blk".
const PluginFormat blk_format = {
    "file_blk_load", "Loads files in blk image format",
    "This plug-in loads Creatures backgroundimage files",
    "file_blk_save", "Saves files in blk image format",
    "This plug-in saves Creatures backgroundimage files",
    "BLK", "blk",
    load_blkimage, save_blkimage,
    "file_blk_thumb", thumb,
};
