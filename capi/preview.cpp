/* Previews of files and of open sprites. */
#include <cstdlib>

#include "call.h"
#include "general.h"
#include "handle.h"
#include "spritecore/preview.h"
#include "spritecore/reading.h"

/* The record for the caller, adopting the picture's pixels; false when
 * there is no memory for it (the picture is then released). */
static bool hand_out(Picture *picture, const FilePreview &about, cs_preview **out)
{
    // Taken with malloc because cs_preview_free returns it with free.
    cs_preview *p = (cs_preview *)malloc(sizeof *p);
    if (p == NULL) {
        picture_free(picture);
        return false;
    }
    *p = cs_preview{picture->width, picture->height, picture->channels,
                    picture_stride(*picture), picture->pixels, about.layer_name,
                    about.width, about.height, about.layers};
    // The record owns the pixels from here, so the picture must not keep a pointer through which
    // they could be freed a second time.
    picture->pixels = NULL;
    *out = p;
    return true;
}

extern "C" {

int cs_preview_new(const char *path, int kind, uint32_t size, cs_preview **out)
{
    if (out == NULL)
        return fail_argument("cs_preview_new", "no place for the preview");
    if (path == NULL || size == 0)
        return fail_argument("cs_preview_new", "no path or a size of 0");
    // CS_KIND_UNKNOWN is let through, so a caller need not know the kind beforehand.
    if (kind < CS_KIND_UNKNOWN || kind > CS_KIND_BLK)
        return fail_argument("cs_preview_new", "a number that is no kind");
    return run([&]() -> int {
        FilePreview preview;
        std::string reason;
        if (!file_preview(path, (C16FileType)kind, NULL, size, &preview, &reason))
            return fail_open(reason);
        // Nothing to release on failure, as hand_out has already freed the picture.
        if (!hand_out(&preview.picture, preview, out))
            return fail(CS_ERR_MEMORY, "not enough memory");
        return CS_OK;
    });
}

// Works from the sprite already open, so unlike cs_preview_new it needs no path or kind, and a
// failure is reported as a lack of memory, not through fail_open.
int cs_sprite_preview(cs_sprite *s, uint32_t index, uint32_t size, cs_preview **out)
{
    if (out == NULL)
        return fail_argument("cs_sprite_preview", "no place for the preview");
    if (s == NULL || size == 0)
        return fail_argument("cs_sprite_preview", "no sprite or a size of 0");
    // A background counts as a single layer and takes index 0 alone, while a sprite of 5 frames
    // takes 0 to 4.
    bool background = s->sprite->type == C16_FILE_BLK;
    if (background ? index != 0 : index >= s->sprite->count)
        return fail_argument("cs_sprite_preview", "a frame the sprite does not have");
    return run([&]() -> int {
        FilePreview preview;
        std::string reason;
        if (!sprite_preview(s->sprite, (uint16_t)index, size, &preview, &reason))
            return fail(CS_ERR_MEMORY, reason);
        if (!hand_out(&preview.picture, preview, out))
            return fail(CS_ERR_MEMORY, "not enough memory");
        return CS_OK;
    });
}

// The pixels go with the record, which took them over in hand_out, so a caller who needs them
// longer must copy them first.
void cs_preview_free(cs_preview *preview)
{
    if (preview == NULL)
        return;
    free(preview->pixels);
    free(preview);
}

}
