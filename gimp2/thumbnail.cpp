#include "thumbnail.h"

#include <string>

#include "spritecore/preview.h"

/* A new image holding one layer made of the picture (RGB or RGBA); -1 with
 * the reason set. */
static gint32 image_from_picture(const Picture &picture, const char *layer_name)
{
    guint width = picture.width, height = picture.height;
    gint32 image = gimp_image_new(width, height, GIMP_RGB);
    if (image == -1) {
        plugin_set_reason("GIMP could not make an image of %u x %u pixels", width, height);
        return -1;
    }
    bool alpha = picture.channels == 4;
    gint32 layer = gimp_layer_new(image, layer_name, width, height,
                                  alpha ? GIMP_RGBA_IMAGE : GIMP_RGB_IMAGE, 100.0,
                                  gimp_image_get_default_new_layer_mode(image));
    GimpDrawable *drawable = NULL;
    if (layer != -1 && gimp_image_insert_layer(image, layer, 0, -1))
        drawable = gimp_drawable_get(layer);
    if (drawable == NULL) {
        plugin_set_reason("GIMP could not add the preview as a layer");
        gimp_image_delete(image);
        return -1;
    }
    GimpPixelRgn region;
    gimp_pixel_rgn_init(&region, drawable, 0, 0, width, height, TRUE, FALSE);
    for (guint y = 0; y < height; y++)
        gimp_pixel_rgn_set_rect(&region, picture_row(picture, y), 0, y, width, 1);
    gimp_drawable_flush(drawable);
    gimp_drawable_detach(drawable);
    return image;
}

gint32 thumbnail_load(const char *filename, C16FileType kind, gint size, ThumbnailInfo *info)
{
    FilePreview preview;
    std::string reason;
    if (!file_preview(filename, kind, NULL, size > 0 ? (guint32)size : 1, &preview,
                      &reason)) {
        plugin_set_reason("%s", reason.c_str());
        return -1;
    }
    gint32 image = image_from_picture(preview.picture, preview.layer_name);
    info->width = preview.width;
    info->height = preview.height;
    info->type = preview.picture.channels == 4 ? GIMP_RGBA_IMAGE : GIMP_RGB_IMAGE;
    info->layers = preview.layers;
    file_preview_free(&preview);
    return image;
}
