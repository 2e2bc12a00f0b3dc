/* BLK backgrounds in GIMP: one RGB layer "Background", cut into 128 x 128
 * tiles column by column when saved. */
#ifndef GIMP2_BACKGROUND_H
#define GIMP2_BACKGROUND_H

#include <libgimp/gimp.h>

/* The new image's ID, or -1 with the reason in the log. */
gint32 background_load(const char *filename);

/* PLUGIN_SAVED, PLUGIN_CANCELLED, or 0 with the reason in the log.  Saves
 * the drawable alone, padded with black to whole tiles. */
int background_save(const char *filename, gint32 image, gint32 drawable, GimpRunMode run_mode);

#endif
