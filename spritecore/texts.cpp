#include "texts.h"

#include <cctype>

const char BACKGROUND_LAYER_NAME[] = "Background";
const char PREVIEW_FRAME_LAYER_NAME[] = "Frame";

const char *file_base_name(const char *path)
{
    const char *base = path;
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
    if (text[0] != '\0')
        text[0] = (char)toupper((unsigned char)text[0]);
}
