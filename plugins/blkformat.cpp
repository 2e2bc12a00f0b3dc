/*
 * Describes the BLK format in one table that ties procedure names and argument lists to the
 * functions that load, save and preview a file. Those functions hold no logic of their own and
 * pass their arguments on to the background code. Saving passes the drawable along, because a
 * background is made from one drawable and not from a stack of layers.
 */
#include "formats.h"
#include "thumbnail.h"
#include "background.h"

/* GimpParamDef holds plain char pointers. */
#define TEXT(s) const_cast<gchar *>(s)

static const GimpParamDef loadblk_args[] = {
    {GIMP_PDB_INT32, TEXT("run_mode"), TEXT("Interactive, non-interactive")},
    {GIMP_PDB_STRING, TEXT("filename"), TEXT("The name of the file to load")},
    {GIMP_PDB_STRING, TEXT("raw_filename"), TEXT("The name of the file to load")},
};
// Taken from the array itself, so the count follows when an argument is added or removed.
static const int nloadblk_args = G_N_ELEMENTS(loadblk_args);

static const GimpParamDef loadblk_return_vals[] = {
    {GIMP_PDB_IMAGE, TEXT("image"), TEXT("Output image")},
};
static const int nloadblk_return_vals = G_N_ELEMENTS(loadblk_return_vals);

static const GimpParamDef saveblk_args[] = {
    {GIMP_PDB_INT32, TEXT("run_mode"), TEXT("Interactive, non-interactive")},
    {GIMP_PDB_IMAGE, TEXT("image"), TEXT("Input image")},
    {GIMP_PDB_DRAWABLE, TEXT("drawable"), TEXT("Drawable to save")},
    {GIMP_PDB_STRING, TEXT("filename"), TEXT("The name of the file to save the image")},
    {GIMP_PDB_STRING, TEXT("raw_filename"), TEXT("The name of the file to save the image")},
    {GIMP_PDB_INT32, TEXT("type555"), TEXT("Currently not supported")},
};
static const int nsaveblk_args = G_N_ELEMENTS(saveblk_args);

gint32 load_blkimage(const char *filename)
{
    return background_load(filename);
}

int save_blkimage(const char *filename, gint32 image, gint32 drawable, GimpRunMode run_mode)
{
    return background_save(filename, image, drawable, run_mode);
}

static gint32 thumb(const char *filename, gint size, ThumbnailInfo *info)
{
    return background_thumbnail(filename, size, info);
}

// Filled by position: entries must keep the field order of PluginFormat, and two swapped texts
// would still compile.
const PluginFormat blk_format = {
    "file_blk_load", "Loads files in blk image format",
    "This plug-in loads Creatures backgroundimage files",
    "file_blk_save", "Saves files in blk image format",
    "This plug-in saves Creatures backgroundimage files",
    "BLK", "blk",
    loadblk_args, nloadblk_args, loadblk_return_vals, nloadblk_return_vals,
    saveblk_args, nsaveblk_args,
    load_blkimage, save_blkimage,
    "file_blk_thumb", thumb,
};
