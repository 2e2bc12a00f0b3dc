/* The file-blk program: BLK backgrounds, one picture in 128 x 128 tiles. */
#include "background.h"

static bool save(GimpImage *image, const char *path, GimpProcedureConfig *,
                 std::string *reason)
{
    return background_save(image, path, reason);
}

/* RGB only: the export options merge the visible layers over the canvas and
 * flatten them onto the background colour, which is what a background is.
 * The export has no arguments of its own. */
static const HostFormat blk_format = {
    C16_FILE_BLK, "BLK", "blk",
    "file-blk-load", "file-blk-export", "file-blk-load-thumb",
    "Loads files in blk image format: one layer of the whole background",
    "Saves files in blk image format: the image flattened, cut into tiles",
    GIMP_EXPORT_CAN_HANDLE_RGB,
    background_load, background_fits, background_tell, NULL, save,
};

int main(int argc, char **argv)
{
    return gimp_main(host_plug_in_type(&blk_format), argc, argv);
}
