/* BLK backgrounds in GIMP 3.0: loads, exports and previews, the HostFormat
 * functions of file-blk. */
#ifndef GIMP3_BACKGROUND_H
#define GIMP3_BACKGROUND_H

#include "plugin.h"

GimpImage *background_load(const char *path, C16FileType kind, C16Sprite **opened,
                           std::string *reason);
/* The image's canvas is the picture. */
bool background_fits(GimpImage *image, std::string *reason);
/* Writes the one layer the export options flattened the image into. */
bool background_save(GimpImage *image, const char *path, C16FileType kind,
                     const FrameOptions &options, std::string *reason);

#endif
