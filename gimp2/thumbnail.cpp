#include "thumbnail.h"

#include <string>

#include "spritecore/preview.h"
#include "spritecore/reading.h"

/* A new image holding one layer made of the picture (RGB or RGBA); -1 with
 * the reason set. */
static gint32 image_from_picture(const Picture &picture)
{
    guint width = picture.width, height = picture.height;
    gint32 image = gimp_image_new(width, height, GIMP_RGB);
    if (image == -1) {
        plugin_set_reason("GIMP could not make an image of %u x %u pixels", width, height);
        return -1;
    }
    bool alpha = picture.channels == 4;
    gint32 layer = gimp_layer_new(image, alpha ? "Frame" : "Background", width, height,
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

/* The preview the core made, as a new image, with the sizes a full load
 * gives in *info. */
static gint32 thumbnail_of(C16Sprite *sprite, bool frames, gint size, ThumbnailInfo *info)
{
    guint32 width = 0, height = 0;
    if (frames)
        sprite_extent(sprite, &width, &height);
    else
        background_extent(sprite, &width, &height);
    Picture picture = {0, 0, 0, NULL};
    std::string reason;
    guint32 limit = size > 0 ? (guint32)size : 1;
    bool made = frames ? preview_frame(sprite, 0, limit, &picture, &reason)
                       : preview_background(sprite, limit, &picture, &reason);
    gint32 image = -1;
    if (made)
        image = image_from_picture(picture);
    else
        plugin_set_reason("%s", reason.c_str());
    picture_free(&picture);
    info->width = width;
    info->height = height;
    info->type = frames ? GIMP_RGBA_IMAGE : GIMP_RGB_IMAGE;
    info->layers = frames ? sprite->count : 1;
    c16_sprite_free(sprite);
    return image;
}

gint32 frames_thumbnail(const char *filename, C16FileType kind, gint size, ThumbnailInfo *info)
{
    C16Sprite *sprite = plugin_open_sprite(filename, kind);
    return sprite != NULL ? thumbnail_of(sprite, true, size, info) : -1;
}

gint32 background_thumbnail(const char *filename, gint size, ThumbnailInfo *info)
{
    C16Sprite *sprite = plugin_open_sprite(filename, C16_FILE_BLK);
    return sprite != NULL ? thumbnail_of(sprite, false, size, info) : -1;
}
