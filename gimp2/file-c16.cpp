/* The file-c16 program: C16 sprites, their lines stored as runs. */
#include "formats.h"
#include "frames.h"
#include "thumbnail.h"

// Ties the C16 kind to the shared frame code, which does the loading and saving, and publishes the
// result as a table that plugin_run calls through. The kind given here decides which sort of
// sprite frames_save builds, while the two strings serve the export step and its error text.
static const FramesFormat c16_frames = {C16_FILE_C16, "c16image", "Creatures C16 sprite"};

gint32 load_c16image(const char *filename, std::string *reason)
{
    return frames_load(filename, C16_FILE_C16, reason);
}

int save_c16image(const char *filename, gint32 image, GimpRunMode run_mode, std::string *reason)
{
    return frames_save(filename, image, run_mode, &c16_frames, reason);
}

// Fits the table's save signature, which carries a drawable; it is dropped because the layers of
// the whole image become frames.
static int save(const char *filename, gint32 image, gint32, GimpRunMode run_mode,
                std::string *reason)
{
    return save_c16image(filename, image, run_mode, reason);
}

static gint32 thumb(const char *filename, gint size, ThumbnailInfo *info, std::string *reason)
{
    return thumbnail_load(filename, C16_FILE_C16, size, info, reason);
}

const PluginFormat c16_format = {
    "file_c16_load", "Loads files in c16 image format",
    "This plug-in loads Creatures c16image files",
    "file_c16_save", "Saves files in c16 image format",
    "This plug-in saves Creatures c16image files",
    "C16", "c16",
    load_c16image, save,
    "file_c16_thumb", thumb,
};
