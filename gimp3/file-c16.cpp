/* The file-c16 program: C16 sprites, frames stored as runs. */
#include "frames.h"

// Fits frames_load, which the S16 program shares, to HostFormat's load pointer by fixing the kind.
static GimpImage *load(const char *path, C16Sprite **opened, std::string *reason)
{
    return frames_load(path, C16_FILE_C16, opened, reason);
}

static bool save(GimpImage *image, const char *path, GimpProcedureConfig *config,
                 std::string *reason)
{
    return frames_save(image, path, C16_FILE_C16, config, reason);
}

// Alpha and layers are declared so that the export keeps them apart instead of flattening the
// image. The NULL means there is no message to show before an export.
static const HostFormat c16_format = {
    C16_FILE_C16, "C16", "c16",
    "file-c16-load", "file-c16-export", "file-c16-load-thumb",
    "Loads files in c16 image format: one layer per frame",
    "Saves files in c16 image format: one frame per layer",
    (GimpExportCapabilities)(GIMP_EXPORT_CAN_HANDLE_RGB | GIMP_EXPORT_CAN_HANDLE_ALPHA |
                             GIMP_EXPORT_CAN_HANDLE_LAYERS),
    load, frames_fit, NULL, frames_add_export_arguments, save,
};

// The registered class keeps a pointer to c16_format, which is static and so outlives it.
int main(int argc, char **argv)
{
    return gimp_main(host_plug_in_type(&c16_format), argc, argv);
}
