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

#endif
