/* The file-s16 program: S16 sprites, frames stored as plain rows. */
#include "frames.h"

// Uses the same three functions as the C16 table. They are told the format by the kind they are
// passed, so the tables differ in kind, names and texts only.
static const HostFormat s16_format = {
    C16_FILE_S16, "S16", "s16",
    "file-s16-load", "file-s16-export", "file-s16-load-thumb",
    "Loads files in s16 image format: one layer per frame",
    "Saves files in s16 image format: one frame per layer",
    (GimpExportCapabilities)(GIMP_EXPORT_CAN_HANDLE_RGB | GIMP_EXPORT_CAN_HANDLE_ALPHA |
                             GIMP_EXPORT_CAN_HANDLE_LAYERS),
    true,
    frames_load, frames_fit, frames_save,
};

int main(int argc, char **argv)
{
    return gimp_main(host_plug_in_type(&s16_format), argc, argv);
}
