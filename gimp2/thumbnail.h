/* Previews for GIMP's Open dialog: a small image made without loading the
 * whole file into GIMP. */
#ifndef GIMP2_THUMBNAIL_H
#define GIMP2_THUMBNAIL_H

#include "plugin.h"
#include "sprite.h"

/* The first frame of a C16 or S16 file, scaled down so that no side is
 * longer than size.  The new image's ID, or -1 with the reason set. */
gint32 frames_thumbnail(const char *filename, C16FileType kind, gint size, ThumbnailInfo *info);

/* The whole background scaled down the same way.  The new image's ID, or
 * -1 with the reason set. */
gint32 background_thumbnail(const char *filename, gint size, ThumbnailInfo *info);

#endif
