/* What every host shows in words: the names of files and layers, and the
 * progress line. */
#ifndef SPRITECORE_TEXTS_H
#define SPRITECORE_TEXTS_H

#include <string>

/* The layer of an opened background, and of a background's preview. */
extern const char BACKGROUND_LAYER_NAME[];
/* The layer of a sprite's preview. */
extern const char PREVIEW_FRAME_LAYER_NAME[];

/* The text after the last '/' or '\\', or the whole name. */
const char *file_base_name(const char *path);

/* "Loading walk.c16, please wait..." (verb "Loading" or "Saving"). */
std::string progress_text(const char *verb, const char *path);

/* A clause made a sentence in place: its first letter in upper case (the
 * core's clauses and sentences are ASCII at their start). */
void text_capitalise(char *text);

/* What a person exporting a picture of width x height as a background is
 * told: that it is padded with black to whole tiles; empty when it fills
 * them already. */
std::string padding_note(unsigned width, unsigned height);

#endif
