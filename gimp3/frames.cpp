#include "frames.h"

#include <stdlib.h>

#include "spritecore/frames.h"
#include "spritecore/preview.h"
#include "spritecore/reading.h"
#include "spritecore/reasons.h"
#include "spritecore/saving.h"

/* Pixels cross to and from GIMP as 8-bit gamma RGBA whatever the image's
 * precision; GEGL converts. */
static const Babl *rgba_u8(void)
{
    return babl_format("R'G'B'A u8");
}

/* One layer per frame, frame 0 at the bottom; each frame's pixels go to
 * GIMP in one call. */
GimpImage *frames_load(const char *path, C16FileType kind, C16Sprite **opened,
                       std::string *reason)
{
    C16Sprite *sprite = sprite_open(path, kind, NULL, reason);
    *opened = sprite;
    if (sprite == NULL)
        return NULL;
    uint32_t width = 0, height = 0;
    if (!sprite_frames_extent(sprite, &width, &height, reason))
        return NULL;
    for (uint32_t i = 0; i < sprite->count; i++) {
        const C16Image *frame = sprite->images[i];
        /* GIMP has no layer without pixels. */
        if (frame->width == 0 || frame->height == 0) {
            *reason = text_printf("Frame %u of '%s' is %u x %u pixels: GIMP has no empty layers",
                                  i, path, frame->width, frame->height);
            return NULL;
        }
    }
    GimpImage *image = gimp_image_new(width, height, GIMP_RGB);
    if (image == NULL) {
        *reason = text_printf("GIMP could not make an image of %u x %u pixels", width, height);
        return NULL;
    }
    host_progress_init("Loading", path);
    Picture pixels = {0, 0, 4, NULL};
    bool ok = picture_new(&pixels, width, height, 4, (uint64_t)width * height, reason);
    uint32_t count = sprite->count;
    for (uint32_t i = 0; ok && i < count; i++) {
        C16Image *frame = sprite->images[i];
        size_t stride = (size_t)frame->width * 4;
        ok = frame_to_rgba(frame, pixels.pixels, stride, reason);
        std::string name = frame_layer_name(path, i);
        GimpLayer *layer =
            ok ? host_add_layer(image, name.c_str(), frame->width, frame->height,
                                GIMP_RGBA_IMAGE, reason)
               : NULL;
        ok = layer != NULL;
        if (ok) {
            GeglBuffer *buffer = gimp_drawable_get_buffer(GIMP_DRAWABLE(layer));
            gegl_buffer_set(buffer, GEGL_RECTANGLE(0, 0, frame->width, frame->height), 0,
                            rgba_u8(), pixels.pixels, (gint)stride);
            g_object_unref(buffer);
            gimp_progress_update((i + 1.0) / count);
        }
    }
    picture_free(&pixels);
    if (!ok) {
        gimp_image_delete(image);
        return NULL;
    }
    return image;
}

/* The top-level layers, a group counting as one; NULL-terminated, freed
 * with g_free. */
static GimpLayer **top_layers(GimpImage *image, uint32_t *count)
{
    GimpLayer **layers = gimp_image_get_layers(image);
    uint32_t n = 0;
    while (layers != NULL && layers[n] != NULL)
        n++;
    *count = n;
    return layers;
}

bool frames_fit(GimpImage *image, std::string *reason)
{
    uint32_t count = 0;
    GimpLayer **layers = top_layers(image, &count);
    bool fits = frames_count_fits(count, "layer", reason);
    for (uint32_t i = 0; fits && i < count; i++) {
        GimpDrawable *drawable = GIMP_DRAWABLE(layers[i]);
        fits = frame_size_fits(gimp_drawable_get_width(drawable),
                               gimp_drawable_get_height(drawable), "layer", reason);
    }
    g_free(layers);
    return fits;
}

/* The layer's pixels as they show (a group's composite) in one call. */
static C16Image *frame_of_layer_pixels(GimpLayer *layer, const FrameOptions &options,
                                       std::string *reason)
{
    GimpDrawable *drawable = GIMP_DRAWABLE(layer);
    uint32_t width = gimp_drawable_get_width(drawable);
    uint32_t height = gimp_drawable_get_height(drawable);
    if (!frame_size_fits(width, height, "layer", reason))
        return NULL;
    Picture picture;
    if (!picture_new(&picture, width, height, 4, (uint64_t)width * height, reason))
        return NULL;
    GeglBuffer *buffer = gimp_drawable_get_buffer(drawable);
    gegl_buffer_get(buffer, GEGL_RECTANGLE(0, 0, (gint)width, (gint)height), 1.0, rgba_u8(),
                    picture.pixels, (gint)picture_stride(picture), GEGL_ABYSS_NONE);
    g_object_unref(buffer);
    C16Image *frame = frame_from_picture(picture, options, NULL, reason);
    picture_free(&picture);
    return frame;
}

bool frames_save(GimpImage *image, const char *path, C16FileType kind,
                 const FrameOptions &options, std::string *reason)
{
    uint32_t count = 0;
    GimpLayer **layers = top_layers(image, &count);
    if (!frames_count_fits(count, "layer", reason)) {
        g_free(layers);
        return false;
    }
    host_progress_init("Saving", path);
    C16Image **frames = (C16Image **)calloc(count, sizeof *frames);
    bool ok = frames != NULL;
    if (!ok)
        *reason = "Out of memory";
    for (uint32_t i = 0; ok && i < count; i++) {
        frames[i] = frame_of_layer_pixels(layers[layer_of_frame(count, i)], options, reason);
        ok = frames[i] != NULL;
        gimp_progress_update((i + 1.0) / count);
    }
    g_free(layers);
    if (!ok) {
        for (uint32_t i = 0; frames != NULL && i < count; i++)
            c16_image_free(frames[i]);
        free(frames);
        return false;
    }
    C16Sprite *sprite = sprite_of_frames(kind, frames, count, reason);
    free(frames);
    ok = sprite != NULL && sprite_save(sprite, path, NULL, reason);
    if (sprite != NULL)
        c16_sprite_free(sprite);
    return ok;
}
