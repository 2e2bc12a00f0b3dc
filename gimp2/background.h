/* BLK backgrounds in GIMP: one RGB layer "Background", cut into 128 x 128
 * tiles column by column when saved. */
#ifndef GIMP2_BACKGROUND_H
#define GIMP2_BACKGROUND_H

#include <libgimp/gimp.h>

#include <string>

/* The new image's ID, or -1 with *reason set. */
gint32 background_load(const char *filename, std::string *reason);

/* PLUGIN_SAVED, PLUGIN_CANCELLED, or 0 with *reason set.  Saves the drawable
 * alone, padded with black to whole tiles. */
int background_save(const char *filename, gint32 image, gint32 drawable, GimpRunMode run_mode,
                    std::string *reason);

#endif
