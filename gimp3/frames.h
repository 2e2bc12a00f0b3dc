/* C16 and S16 sprites in GIMP 3.0: one layer per frame, frame 0 at the
 * bottom; what file-c16 and file-s16 hand the plug-in as their HostFormat
 * functions. */
#ifndef GIMP3_FRAMES_H
#define GIMP3_FRAMES_H

#include "plugin.h"

/* Each frame goes to its layer a band of rows at a time: besides the
 * sprite, memory for one band. */
GimpImage *frames_load(const char *path, C16FileType kind, C16Sprite **opened,
                       std::string *reason);
/* Every top-level layer is a frame, the bottom one first. */
bool frames_fit(GimpImage *image, std::string *reason);
/* The export's arguments: black-visible and alpha-threshold, the core's
 * FrameOptions. */
void frames_add_export_arguments(GimpProcedure *procedure);
/* Each layer is read a band at a time into the frame's words. */
bool frames_save(GimpImage *image, const char *path, C16FileType kind,
                 GimpProcedureConfig *config, std::string *reason);

#endif
