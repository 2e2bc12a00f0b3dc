/*
 * Describes the S16 format in one table that ties procedure names and argument lists to the
 * functions that load, save and preview a file. Reading and writing are left to the frame code
 * shared with C16, which is told the kind of file on every call. The table is what the plug-in's
 * query and run callbacks pass on, so a new entry point has to be entered there to be found.
 */
#include "formats.h"
#include "thumbnail.h"
#include "frames.h"

/* GimpParamDef holds plain char pointers. */
#define TEXT(s) const_cast<gchar *>(s)

static const GimpParamDef loads16_args[] = {
    {GIMP_PDB_INT32, TEXT("run_mode"), TEXT("Interactive, non-interactive")},
    {GIMP_PDB_STRING, TEXT("filename"), TEXT("The name of the file to load")},
    {GIMP_PDB_STRING, TEXT("raw_filename"), TEXT("The name of the file to load")},
};
static const int nloads16_args = G_N_ELEMENTS(loads16_args);

static const GimpParamDef loads16_return_vals[] = {
    {GIMP_PDB_IMAGE, TEXT("image"), TEXT("Output image")},
};
static const int nloads16_return_vals = G_N_ELEMENTS(loads16_return_vals);

static const GimpParamDef saves16_args[] = {
    {GIMP_PDB_INT32, TEXT("run_mode"), TEXT("Interactive, non-interactive")},
    {GIMP_PDB_IMAGE, TEXT("image"), TEXT("Input image")},
    {GIMP_PDB_DRAWABLE, TEXT("drawable"), TEXT("Drawable to save")},
    {GIMP_PDB_STRING, TEXT("filename"), TEXT("The name of the file to save the image")},
    {GIMP_PDB_STRING, TEXT("raw_filename"), TEXT("The name of the file to save the image")},
    {GIMP_PDB_INT32, TEXT("type555"), TEXT("Currently not supported")},
};
static const int nsaves16_args = G_N_ELEMENTS(saves16_args);

// Differs from the C16 settings in every field; a pointer to it travels through frames_save down
// to the building of the sprite.
static const FramesFormat s16_frames = {C16_FILE_S16, 1, "s16image", "S16"};

gint32 load_s16image(const char *filename)
{
    return frames_load(filename, C16_FILE_S16);
}

int save_s16image(const char *filename, gint32 image, GimpRunMode run_mode)
{
    return frames_save(filename, image, run_mode, &s16_frames);
}

// The unnamed parameter is the drawable, unused because all layers are saved.
static int save(const char *filename, gint32 image, gint32, GimpRunMode run_mode)
{
    return save_s16image(filename, image, run_mode);
}

static gint32 thumb(const char *filename, gint size, ThumbnailInfo *info)
{
    return frames_thumbnail(filename, C16_FILE_S16, size, info);
}

const PluginFormat s16_format = {
    "file_s16_load", "Loads files in s16 image format",
    "This plug-in loads Creatures s16image files",
    "file_s16_save", "Saves files in s16 image format",
    "This plug-in saves Creatures s16image files",
    "S16", "s16",
    loads16_args, nloads16_args, loads16_return_vals, nloads16_return_vals,
    saves16_args, nsaves16_args,
    load_s16image, save,
    "file_s16_thumb", thumb,
};
