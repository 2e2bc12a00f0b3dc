/* BLK backgrounds in GIMP 3.0: one RGB layer "Background"; what file-blk
 * hands the plug-in as its HostFormat functions. */
#ifndef GIMP3_BACKGROUND_H
#define GIMP3_BACKGROUND_H

#include "plugin.h"

/* The picture goes to the layer a band of tiles at a time. */
GimpImage *background_load(const char *path, C16Sprite **opened, std::string *reason);
/* That the picture is padded to whole tiles, when it is. */
void background_tell(GimpImage *image);
/* The image's canvas is the picture. */
bool background_fits(GimpImage *image, std::string *reason);
/* Writes the one layer the export options flattened the image into. */
bool background_save(GimpImage *image, const char *path, std::string *reason);

#endif
