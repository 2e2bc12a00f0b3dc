/*
 * Describes the C16 format in one table that ties procedure names and argument lists to the
 * functions that load, save and preview a file. The work is done by the frame code shared with
 * S16; what is added here is the file kind and the settings for saving. Run mode reaches only the
 * saving side, as loading takes nothing but the file name.
 */
#include "formats.h"
#include "thumbnail.h"
#include "frames.h"

/* GimpParamDef holds plain char pointers. */
#define TEXT(s) const_cast<gchar *>(s)

static const GimpParamDef loadc16_args[] = {
    {GIMP_PDB_INT32, TEXT("run_mode"), TEXT("Interactive, non-interactive")},
    {GIMP_PDB_STRING, TEXT("filename"), TEXT("The name of the file to load")},
    {GIMP_PDB_STRING, TEXT("raw_filename"), TEXT("The name of the file to load")},
};
static const int nloadc16_args = G_N_ELEMENTS(loadc16_args);

static const GimpParamDef loadc16_return_vals[] = {
    {GIMP_PDB_IMAGE, TEXT("image"), TEXT("Output image")},
};
static const int nloadc16_return_vals = G_N_ELEMENTS(loadc16_return_vals);

static const GimpParamDef savec16_args[] = {
    {GIMP_PDB_INT32, TEXT("run_mode"), TEXT("Interactive, non-interactive")},
    {GIMP_PDB_IMAGE, TEXT("image"), TEXT("Input image")},
    {GIMP_PDB_DRAWABLE, TEXT("drawable"), TEXT("Drawable to save")},
    {GIMP_PDB_STRING, TEXT("filename"), TEXT("The name of the file to save the image")},
    {GIMP_PDB_STRING, TEXT("raw_filename"), TEXT("The name of the file to save the image")},
    {GIMP_PDB_INT32, TEXT("type555"), TEXT("Currently not supported")},
};
static const int nsavec16_args = G_N_ELEMENTS(savec16_args);

// frames_save hands the kind and the number to c16_sprite_new_with_data, and the two texts to
// plugin_export when the image needs converting.
static const FramesFormat c16_frames = {C16_FILE_C16, 3, "c16image", "C16"};

gint32 load_c16image(const char *filename)
{
    return frames_load(filename, C16_FILE_C16);
}

int save_c16image(const char *filename, gint32 image, GimpRunMode run_mode)
{
    return frames_save(filename, image, run_mode, &c16_frames);
}

// Fits save_c16image to the signature the table needs. The drawable is dropped because every layer
// of the image becomes a frame, whichever one is active.
static int save(const char *filename, gint32 image, gint32, GimpRunMode run_mode)
{
    return save_c16image(filename, image, run_mode);
}

static gint32 thumb(const char *filename, gint size, ThumbnailInfo *info)
{
    return frames_thumbnail(filename, C16_FILE_C16, size, info);
}

const PluginFormat c16_format = {
    "file_c16_load", "Loads files in c16 image format",
    "This plug-in loads Creatures c16image files",
    "file_c16_save", "Saves files in c16 image format",
    "This plug-in saves Creatures c16image files",
    "C16", "c16",
    loadc16_args, nloadc16_args, loadc16_return_vals, nloadc16_return_vals,
    savec16_args, nsavec16_args,
    load_c16image, save,
    "file_c16_thumb", thumb,
};
