/* Previews for GIMP's Open dialog: a small image made without loading the
 * whole file into GIMP. */
#ifndef PLUGINS_THUMBNAIL_H
#define PLUGINS_THUMBNAIL_H

#include "plugin.h"
#include "sprite.h"

/* The first frame of a C16 or S16 file, at its own size.  The new image's
 * ID, or -1 once the reason is set or logged by the library. */
gint32 frames_thumbnail(const char *filename, C16FileType kind, gint size, ThumbnailInfo *info);

/* The whole background scaled down, each pixel the average of the pixels it
 * covers, so that its longer side is at most size; made tile by tile,
 * without joining the full picture.  The new image's ID, or -1. */
gint32 background_thumbnail(const char *filename, gint size, ThumbnailInfo *info);

#endif
