/* C16 and S16 sprites in GIMP: one RGBA layer per frame, frame 0 at the
 * bottom of the stack.  One implementation for both kinds. */
#ifndef GIMP2_FRAMES_H
#define GIMP2_FRAMES_H

#include <libgimp/gimp.h>

#include <string>

#include "sprite.h"

/* What tells the two sprite savers apart. */
typedef struct FramesFormat {
    C16FileType kind;         /* its flags word is the core's to choose */
    const char *program;      /* given to gimp_ui_init */
    const char *format_name;  /* given to gimp_export_image */
} FramesFormat;

/* The new image's ID, or -1 with *reason set.  Each frame goes to its layer
 * a band of rows at a time: besides the sprite, memory for one band. */
gint32 frames_load(const char *filename, C16FileType kind, std::string *reason);

/* PLUGIN_SAVED, PLUGIN_CANCELLED, or 0 with *reason set.  Works on a copy of
 * the image, which it deletes; the image itself is left as it is.  Each
 * layer is read a band at a time into the frame's words. */
int frames_save(const char *filename, gint32 image, GimpRunMode run_mode,
                const FramesFormat *format, std::string *reason);

#endif
