/*
 * Builds the short wording shown for files, layers and progress, and the note about padding a
 * picture to whole tiles. The functions keep no state; file_base_name returns a pointer into the
 * path it was given, so that path must outlive the result.
 */
#include "texts.h"

#include <cctype>

#include "reasons.h"
#include "sprite.h"

const char BACKGROUND_LAYER_NAME[] = "Background";
const char PREVIEW_FRAME_LAYER_NAME[] = "Frame";

const char *file_base_name(const char *path)
{
    const char *base = path;
    // A path that ends in a separator gives an empty name.
    for (const char *p = path; *p != '\0'; p++)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    return base;
}

std::string progress_text(const char *verb, const char *path)
{
    return std::string(verb) + " " + file_base_name(path) + ", please wait...";
}

void text_capitalise(char *text)
{
    // The cast matters: toupper is undefined for most negative values.
    if (text[0] != '\0')
        text[0] = (char)toupper((unsigned char)text[0]);
}

std::string padding_note(unsigned width, unsigned height)
{
    const unsigned tile = C16_BLK_TILE;
    if (width % tile == 0 && height % tile == 0)
        return std::string();
    // Rounds up, so one pixel past two tiles makes three.
    unsigned across = (width + tile - 1) / tile, down = (height + tile - 1) / tile;
    return text_printf("The image is %u x %u pixels. A BLK background is made of whole tiles of "
                       "%u x %u, so it is saved as %u x %u pixels (%u x %u tiles), padded with "
                       "black on the right and at the bottom.",
                       width, height, tile, tile, across * tile, down * tile, across, down);
}
