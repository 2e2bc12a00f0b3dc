/* Previews for GIMP's Open dialog: a small image made without loading the
 * whole file into GIMP. */
#ifndef GIMP2_THUMBNAIL_H
#define GIMP2_THUMBNAIL_H

#include "plugin.h"
#include "sprite.h"

/* A sprite's first frame, or a background, scaled down so that no side is
 * longer than size.  The new image's ID with *info filled, or -1 with
 * *reason set. */
gint32 thumbnail_load(const char *filename, C16FileType kind, gint size, ThumbnailInfo *info,
                      std::string *reason);

#endif
