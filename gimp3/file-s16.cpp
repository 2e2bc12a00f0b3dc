/* The file-s16 program: S16 sprites, frames stored as plain rows. */
#include "frames.h"

static GimpImage *load(const char *path, C16Sprite **opened, std::string *reason)
{
    return frames_load(path, C16_FILE_S16, opened, reason);
}

// Passes the export's config on, since frames_save reads its options from it.
static bool save(GimpImage *image, const char *path, GimpProcedureConfig *config,
                 std::string *reason)
{
    return frames_save(image, path, C16_FILE_S16, config, reason);
}

// Differs from the C16 table in kind, names and texts alone. Having frames_add_export_arguments
// here is also what makes an interactive export open the options dialog.
static const HostFormat s16_format = {
    C16_FILE_S16, "S16", "s16",
    "file-s16-load", "file-s16-export", "file-s16-load-thumb",
    "Loads files in s16 image format: one layer per frame",
    "Saves files in s16 image format: one frame per layer",
    (GimpExportCapabilities)(GIMP_EXPORT_CAN_HANDLE_RGB | GIMP_EXPORT_CAN_HANDLE_ALPHA |
                             GIMP_EXPORT_CAN_HANDLE_LAYERS),
    load, frames_fit, NULL, frames_add_export_arguments, save,
};

// The label "S16" becomes part of the registered type's name.
int main(int argc, char **argv)
{
    return gimp_main(host_plug_in_type(&s16_format), argc, argv);
}
