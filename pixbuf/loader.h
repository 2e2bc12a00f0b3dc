/* The gdk-pixbuf loader shared by the three modules: each module is one
 * kind of file, as gdk-pixbuf tells a module neither the file's name nor the
 * MIME type it chose it for, and a file of one kind can be a valid file of
 * another byte for byte.
 *
 * A C16 or S16 file loads as the sheet of its frames (spritecore/sheet.h),
 * RGBA; a BLK file as the whole background, RGB; either at the size the
 * host asks for in its size callback, made straight at that size.  The
 * header is checked as its bytes come, and the host hears the size from it
 * alone.  Reasons are the core's reasons about "the file", as the GIMP
 * plug-ins show them. */
#ifndef PIXBUF_LOADER_H
#define PIXBUF_LOADER_H

#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <cstddef>

#include "sprite.h"
#include "spritecore/picture.h"

/* The most bytes a loader holds: four for every pixel of the largest
 * picture, more than any file within that limit needs unless it has gaps
 * between its images.  The loader keeps the file up to the end of its
 * images' data in memory (the reader takes complete files), so a larger
 * one is refused as it comes in instead of growing until the host program
 * runs out of memory. */
constexpr size_t LOADER_MAX_BYTES = (size_t)(4 * PICTURE_MAX_PIXELS);

/* The functions of the module for files of kind (one-shot and incremental
 * loading; no saving). */
void loader_fill_vtable(GdkPixbufModule *module, C16FileType kind);

/* What the module tells gdk-pixbuf about its format: name, MIME type,
 * extension, signature.  Threadsafe: the loader serializes its calls into
 * the library itself. */
void loader_fill_info(GdkPixbufFormat *info, C16FileType kind);

#endif
