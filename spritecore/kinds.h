/* The three kinds of sprite file: names, extensions, the flags word each
 * saver writes. */
#ifndef SPRITECORE_KINDS_H
#define SPRITECORE_KINDS_H

#include <cstdint>

#include "sprite.h"

/* The kind a file name's extension names (.c16, .s16, .blk, any case), or
 * C16_FILE_INVALID. */
C16FileType kind_from_name(const char *path);
/* "C16", "S16", "BLK", or "unknown". */
const char *kind_label(C16FileType kind);
/* "c16", "s16", "blk", or "". */
const char *kind_extension(C16FileType kind);
/* The flags word a saved file of this kind carries: 5-6-5 words, and lines
 * stored as runs for C16. */
uint32_t kind_save_flags(C16FileType kind);

/* The names every host shows for a kind: "Creatures C16 sprite" (file-type
 * lists, dialogs, the MIME comment), "image/x-c16", and "a C16 sprite" for
 * reasons; NULL, NULL and "a sprite" for another kind. */
const char *kind_description(C16FileType kind);
const char *kind_mime_type(C16FileType kind);
const char *kind_noun(C16FileType kind);

/* The kind's content rule as GIMP's file procedures take it (offset, type,
 * value; an offset with '&' joins the next test; numbers read big-endian),
 * the same tests as the desktop's magic: flags word, counts and sizes
 * above 0, the first offset where a header table can end. */
const char *kind_gimp_magics(C16FileType kind);

#endif
