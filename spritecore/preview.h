/* Previews: a sprite's first frame or a background scaled down to a size,
 * each preview pixel the average of the pixels it covers, made straight
 * from the sprite without the full-size picture. */
#ifndef SPRITECORE_PREVIEW_H
#define SPRITECORE_PREVIEW_H

#include <cstdint>
#include <string>

#include "picture.h"
#include "sprite.h"

/* The size a side of longer pixels' picture gets so that its longer side is
 * at most size, keeping proportions; never 0, never larger than it was. */
uint32_t preview_side(uint32_t side, uint32_t longer, uint32_t size);

/* Frame index of a C16 or S16 sprite as RGBA, no side longer than size
 * (colours averaged weighted by alpha).  false with *reason set. */
bool preview_frame(C16Sprite *sprite, uint16_t index, uint32_t size, Picture *out,
                   std::string *reason);

/* The whole background as RGB, no side longer than size. */
bool preview_background(C16Sprite *sprite, uint32_t size, Picture *out, std::string *reason);

/* What a host's open dialog shows for a file: the preview (a sprite's first
 * frame as RGBA, a background as RGB) with the name of the layer it goes in,
 * and the size and number of layers a full load gives. */
struct FilePreview {
    Picture picture;
    const char *layer_name;
    uint32_t width, height;
    uint32_t layers;
};

/* The same for an open sprite: frame index of a C16 or S16 sprite (a
 * background has only the one picture, index 0); false with *reason set. */
bool sprite_preview(C16Sprite *sprite, uint16_t index, uint32_t size, FilePreview *out,
                    std::string *reason);

/* Opens path as sprite_open does (kind C16_FILE_INVALID: the file's own;
 * name: what reasons call it) and makes its preview, no side longer than
 * size; false with *reason set.  Free with file_preview_free. */
bool file_preview(const char *path, C16FileType kind, const char *name, uint32_t size,
                  FilePreview *out, std::string *reason);
void file_preview_free(FilePreview *preview);

#endif
