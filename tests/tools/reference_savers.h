/* Sprite files made and read through exactly the library calls the GIMP
 * plug-ins make, written out here step by step without the tool's code, so
 * that the tool's files can be compared with them byte for byte. */
#ifndef SPRITE_TOOL_TEST_REFERENCE_SAVERS_H
#define SPRITE_TOOL_TEST_REFERENCE_SAVERS_H

#include <cstdint>
#include <string>
#include <vector>

#include "spritecore/background.h"
#include "spritecore/flatten.h"
#include "sprite.h"
#include "tool_support.h"

/* The C16 / S16 saver: layers bottom first, each read as RGBA; alpha 0
 * becomes black, the alpha itself is dropped; c16_image_new_with_rgb per
 * layer; flags 3 (C16) or 1 (S16); headers, write. */
void reference_save_frames(const std::string &path, C16FileType kind,
                           const std::vector<Rgba> &layers);

/* The BLK saver on an RGB drawable, the picture flattened onto the
 * background colour as GIMP's export does: padded picture of whole tiles,
 * zero-filled; a 128-row tile buffer copied column by column; flags 1. */
void reference_save_background(const std::string &path, const Rgba &picture,
                               Colour background = GIMP_DEFAULT_BACKGROUND);

/* A file whose pixel words are given as they are stored (one word matrix per
 * image, rows top first), for 5-5-5 files and other words the savers never
 * make.  BLK: across x down tiles of 128 x 128. */
void write_words_file(const std::string &path, C16FileType kind, uint32_t flags,
                      const std::vector<std::vector<std::vector<uint16_t>>> &images,
                      uint16_t across = 0, uint16_t down = 0);

/* What the loaders show: each frame's RGBA rows, after 5-5-5 words were
 * turned into 5-6-5 ones; the background's joined RGB rows as RGBA with
 * alpha 255. */
std::vector<Rgba> reference_load_frames(const std::string &path, C16FileType kind);
Rgba reference_load_background(const std::string &path);

#endif
