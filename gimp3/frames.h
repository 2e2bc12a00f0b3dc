/* C16 and S16 sprites in GIMP 3.0: loads, exports and previews, the
 * HostFormat functions of file-c16 and file-s16. */
#ifndef GIMP3_FRAMES_H
#define GIMP3_FRAMES_H

#include "plugin.h"

GimpImage *frames_load(const char *path, C16FileType kind, C16Sprite **opened,
                       std::string *reason);
/* Every top-level layer is a frame, the bottom one first. */
bool frames_fit(GimpImage *image, std::string *reason);
bool frames_save(GimpImage *image, const char *path, C16FileType kind,
                 const FrameOptions &options, std::string *reason);

#endif
