/* The file-s16 program: S16 sprites, their lines stored as plain rows. */
#include "formats.h"
#include "frames.h"
#include "thumbnail.h"

// Joins the S16 kind to the frame code it shares with C16, so the two differ in the constants
// passed down and not in any logic here. Control comes in through the table at the end, whose
// functions return an image ID or a save result and leave the reason of a failure in the string
// they are given.
static const FramesFormat s16_frames = {C16_FILE_S16, "s16image", "Creatures S16 sprite"};

gint32 load_s16image(const char *filename, std::string *reason)
{
    return frames_load(filename, C16_FILE_S16, reason);
}

int save_s16image(const char *filename, gint32 image, GimpRunMode run_mode, std::string *reason)
{
    return frames_save(filename, image, run_mode, &s16_frames, reason);
}

// The unnamed drawable is ignored: which layer is active has no effect on the saved frames.
static int save(const char *filename, gint32 image, gint32, GimpRunMode run_mode,
                std::string *reason)
{
    return save_s16image(filename, image, run_mode, reason);
}

static gint32 thumb(const char *filename, gint size, ThumbnailInfo *info, std::string *reason)
{
    return thumbnail_load(filename, C16_FILE_S16, size, info, reason);
}

const PluginFormat s16_format = {
    "file_s16_load", "Loads files in s16 image format",
    "This plug-in loads Creatures s16image files",
    "file_s16_save", "Saves files in s16 image format",
    "This plug-in saves Creatures s16image files",
    "S16", "s16",
    load_s16image, save,
    "file_s16_thumb", thumb,
};
