/* The three programs' registration values and their load and save
 * functions, each in its own file so that a program links only its own. */
#ifndef GIMP2_FORMATS_H
#define GIMP2_FORMATS_H

#include "plugin.h"

extern const PluginFormat c16_format;
extern const PluginFormat s16_format;
extern const PluginFormat blk_format;

/* Each gives its result as PluginFormat says, with the reason of a failure
 * in *reason. */
gint32 load_c16image(const char *filename, std::string *reason);
int save_c16image(const char *filename, gint32 image, GimpRunMode run_mode, std::string *reason);
gint32 load_s16image(const char *filename, std::string *reason);
int save_s16image(const char *filename, gint32 image, GimpRunMode run_mode, std::string *reason);
gint32 load_blkimage(const char *filename, std::string *reason);
int save_blkimage(const char *filename, gint32 image, gint32 drawable, GimpRunMode run_mode,
                  std::string *reason);

#endif
