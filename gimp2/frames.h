/* C16 and S16 sprites in GIMP: one RGBA layer per frame, frame 0 at the
 * bottom of the stack.  One implementation for both kinds. */
#ifndef GIMP2_FRAMES_H
#define GIMP2_FRAMES_H

#include <libgimp/gimp.h>

#include "sprite.h"

/* What tells the two sprite savers apart. */
typedef struct FramesFormat {
    C16FileType kind;         /* its flags word is the core's to choose */
    const char *program;      /* given to gimp_ui_init */
    const char *format_name;  /* given to gimp_export_image */
} FramesFormat;

/* The new image's ID, or -1 with the reason in the log. */
gint32 frames_load(const char *filename, C16FileType kind);

/* PLUGIN_SAVED, PLUGIN_CANCELLED, or 0 with the reason in the log.  Works on
 * a copy of the image, which it deletes; the image itself is left as it is. */
int frames_save(const char *filename, gint32 image, GimpRunMode run_mode,
                const FramesFormat *format);

#endif
