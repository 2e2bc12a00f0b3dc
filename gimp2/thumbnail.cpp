/*
 * Turns the core's scaled-down picture of a file into a one-layer GIMP image. thumbnail_load has
 * file_preview decode the picture, image_from_picture copies its pixels into a new layer, and the
 * preview is freed once both the pixels and the figures for *info have been taken from it.
 */
#include "thumbnail.h"

#include <string>

#include "spritecore/preview.h"

/* A new image holding one layer made of the picture (RGB or RGBA); -1 with
 * *reason set. */
static gint32 image_from_picture(const Picture &picture, const char *layer_name,
                                 std::string *reason)
{
    guint width = picture.width, height = picture.height;
    gint32 image = plugin_new_image(NULL, width, height, reason);
    if (image == -1)
        return -1;
    bool alpha = picture.channels == 4;
    gint32 layer = plugin_add_layer(image, layer_name, width, height,
                                    alpha ? GIMP_RGBA_IMAGE : GIMP_RGB_IMAGE, reason);
    GimpDrawable *drawable = layer != -1 ? gimp_drawable_get(layer) : NULL;
    if (drawable == NULL) {
        // When the layer is -1, plugin_add_layer has already set *reason, which must not be
        // overwritten.
        if (layer != -1)
            *reason = "GIMP gave no access to the pixels of the preview";
        gimp_image_delete(image);
        return -1;
    }
    GimpPixelRgn region;
    gimp_pixel_rgn_init(&region, drawable, 0, 0, width, height, TRUE, FALSE);
    gimp_pixel_rgn_set_rect(&region, picture.pixels, 0, 0, width, height);
    // Hands the written tiles to GIMP before the drawable is released.
    gimp_drawable_flush(drawable);
    gimp_drawable_detach(drawable);
    return image;
}

gint32 thumbnail_load(const char *filename, C16FileType kind, gint size, ThumbnailInfo *info,
                      std::string *reason)
{
    FilePreview preview;
    // A size of 0 or less becomes 1, so a negative one never turns into a huge unsigned number.
    if (!file_preview(filename, kind, NULL, size > 0 ? (guint32)size : 1, &preview, reason))
        return -1;
    gint32 image = image_from_picture(preview.picture, preview.layer_name, reason);
    // Filled even when the image is -1, so callers must go by the returned ID.
    info->width = preview.width;
    info->height = preview.height;
    info->type = preview.picture.channels == 4 ? GIMP_RGBA_IMAGE : GIMP_RGB_IMAGE;
    info->layers = preview.layers;
    file_preview_free(&preview);
    return image;
}
