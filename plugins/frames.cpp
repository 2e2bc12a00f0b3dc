/*
 * Turns sprite files into GIMP images with one layer per frame, and such images back into sprite
 * files. Frame 0 is the bottom layer in both directions, so a file that is loaded and saved keeps
 * its frame order. Saving checks counts and sizes on the user's image, then works on a duplicate
 * or an exported copy, which it deletes afterwards. Rows that come from the library are released
 * with free, rows made here with g_free, and the two must not be mixed.
 */
#include "frames.h"

#include <stdlib.h>
#include <string.h>

#include "general.h"
#include "plugin.h"

/* Width, height and count fields of a sprite file are 16 bits wide. */
static const gint max_field = 65535;

// Copies the rows into the layer and frees each one as soon as it is written, so the pixels are
// not held twice for long. On success the caller has only the array itself left to free; on
// failure no row has been touched and the caller frees them all.
static gboolean write_layer(gint32 layer, uint8_t **rows)
{
    GimpDrawable *drawable = gimp_drawable_get(layer);
    if (drawable == NULL) {
        plugin_set_reason("GIMP gave no access to the pixels of a new layer");
        return FALSE;
    }
    plugin_tile_cache_for_width(drawable->width);
    GimpPixelRgn region;
    gimp_pixel_rgn_init(&region, drawable, 0, 0, drawable->width, drawable->height, TRUE, FALSE);
    for (guint y = 0; y < drawable->height; y++) {
        gimp_pixel_rgn_set_rect(&region, rows[y], 0, y, drawable->width, 1);
        free(rows[y]);
        rows[y] = NULL;
    }
    gimp_drawable_flush(drawable);
    gimp_drawable_detach(drawable);
    return TRUE;
}

// Rows already released are NULL, which free ignores.
static void free_rows(uint8_t **rows, guint height)
{
    for (guint y = 0; y < height; y++)
        free(rows[y]);
    free(rows);
}

gint32 frames_load(const char *filename, C16FileType kind)
{
    C16Sprite *sprite = plugin_read_sprite(filename, kind);
    if (sprite == NULL)
        return -1;

    guint16 count = c16_sprite_get_count(sprite);
    // Borrowed from the sprite and used until the end of the loop, so the sprite must stay alive
    // until then.
    C16Image **frames = c16_sprite_get_images(sprite);
    guint16 width = 0, height = 0;
    // The canvas takes the largest width and the largest height separately: frames of 10 x 40 and
    // 30 x 20 give 30 x 40. Each layer keeps its own frame's size.
    for (guint16 i = 0; i < count; i++) {
        width = MAX(width, c16_image_get_width(frames[i]));
        height = MAX(height, c16_image_get_height(frames[i]));
    }
    if (width == 0 || height == 0) {
        plugin_set_reason("The sprite holds no frame to show");
        c16_sprite_free(sprite);
        return -1;
    }
    gint32 image = gimp_image_new(width, height, GIMP_RGB);
    if (image == -1) {
        plugin_set_reason("GIMP could not make an image of %u x %u pixels", width,
                height);
        c16_sprite_free(sprite);
        return -1;
    }
    gimp_image_set_filename(image, filename);

    const char *base = plugin_base_name(filename);
    gchar *text = g_strdup_printf("Loading %s, please wait...", base);
    gimp_progress_init(text);
    g_free(text);
    /* Only the last extension goes: "walk.left.c16" gives "walk.left". */
    const char *dot = strrchr(base, '.');
    gchar *stem = dot != NULL ? g_strndup(base, dot - base) : g_strdup(base);

    GimpLayerMode mode = gimp_image_get_default_new_layer_mode(image);
    // Count is at least 1 here, because a sprite without frames has width 0 and has already
    // returned.
    double step = 1.0 / count;
    for (guint16 i = 0; i < count; i++) {
        guint16 w = c16_image_get_width(frames[i]);
        guint16 h = c16_image_get_height(frames[i]);
        uint8_t **rows = c16_image_get_lines_as_rgba(frames[i]);
        if (rows == NULL) {
            gimp_image_delete(image);
            image = -1;
            break;
        }
        gchar *name = g_strdup_printf("%s_%i", stem, (int)i);
        gint32 layer = gimp_layer_new(image, name, w, h, GIMP_RGBA_IMAGE, 100.0, mode);
        g_free(name);
        /* -1 puts each new layer above the one added before it. */
        gboolean added = layer != -1 && gimp_image_insert_layer(image, layer, 0, -1);
        if (!added)
            plugin_set_reason("GIMP could not add frame %u as a layer", i);
        // If the layer was not added, write_layer is not called and all rows are still there to
        // free. Deleting the image also removes the frames loaded so far, so the result is
        // complete or -1.
        if (!added || !write_layer(layer, rows)) {
            free_rows(rows, h);
            gimp_image_delete(image);
            image = -1;
            break;
        }
        // The rows went in write_layer; this is only the array of pointers.
        free(rows);
        plugin_progress((i + 1) * step);
    }
    g_free(stem);
    c16_sprite_free(sprite);
    return image;
}

/* The layer's lines as RGB rows; a pixel whose alpha is 0 becomes black,
 * which the library then stores as transparent. */
static uint8_t **read_rgb_rows(gint32 layer, guint *width, guint *height)
{
    // Tells RGB from RGBA by depth alone. On success the caller owns the rows and the array, both
    // for g_free; on failure width and height are left as they were.
    gint bpp = gimp_drawable_bpp(layer);
    if (bpp != 3 && bpp != 4) {
        plugin_set_reason("A layer has %d bytes per pixel; only RGB and RGBA can be saved",
                bpp);
        return NULL;
    }
    GimpDrawable *drawable = gimp_drawable_get(layer);
    if (drawable == NULL) {
        plugin_set_reason("GIMP gave no access to the pixels of a layer");
        return NULL;
    }
    guint w = drawable->width, h = drawable->height;
    plugin_tile_cache_for_width(w);
    GimpPixelRgn region;
    gimp_pixel_rgn_init(&region, drawable, 0, 0, w, h, FALSE, FALSE);
    uint8_t **rows = g_new(uint8_t *, h);
    guchar *line = g_new(guchar, (gsize)w * bpp);
    for (guint y = 0; y < h; y++) {
        // Zeroed, so pixels skipped below are black without being written.
        rows[y] = g_new0(uint8_t, (gsize)w * 3);
        gimp_pixel_rgn_get_rect(&region, line, 0, y, w, 1);
        if (bpp == 3) {
            memcpy(rows[y], line, (gsize)w * 3);
            continue;
        }
        // Alpha is a yes or no here: 1 keeps the full colour just as 255 does. Pixel 2 is read at
        // byte 8 and stored at byte 6, its alpha being at byte 11.
        for (guint x = 0; x < w; x++)
            if (line[4 * x + 3] != 0)
                memcpy(rows[y] + 3 * x, line + 4 * x, 3);
    }
    g_free(line);
    gimp_drawable_detach(drawable);
    *width = w;
    *height = h;
    return rows;
}

/* Frames from the bottom of the stack up, then the file; 1 when written. */
static int write_sprite(gint32 work, const char *filename, const FramesFormat *format)
{
    gint count = 0;
    gint *layers = gimp_image_get_layers(work, &count);
    // Checked again although fits_sprite has passed, because work may be an exported copy and not
    // the image that was measured.
    if (count <= 0 || count > max_field) {
        plugin_set_reason("The image to save has %d layers", count);
        g_free(layers);
        return 0;
    }
    // Zeroed, so frames not reached after a failure are NULL when the sprite is built from the
    // array.
    C16Image **frames = g_new0(C16Image *, count);

    gchar *text = g_strdup_printf("Saving %s, please wait...", plugin_base_name(filename));
    gimp_progress_init(text);
    g_free(text);

    double step = 1.0 / count;
    int result = 1;
    for (gint i = 0; i < count && result; i++) {
        guint w = 0, h = 0;
        // GIMP lists layers from the top down, so the index runs backwards: with 3 layers, frame 0
        // comes from layers[2].
        uint8_t **rows = read_rgb_rows(layers[count - 1 - i], &w, &h);
        if (rows == NULL) {
            result = 0;
            break;
        }
        if (w > (guint)max_field || h > (guint)max_field) {
            plugin_set_reason("A layer of %u x %u pixels does not fit a sprite frame",
                    w, h);
            result = 0;
        } else {
            frames[i] = c16_image_new_with_rgb((uint16_t)w, (uint16_t)h, rows);
            result = frames[i] != NULL;
        }
        // Reached for a layer that is too large as well, so its rows are not lost when the loop
        // ends.
        for (guint y = 0; y < h; y++)
            g_free(rows[y]);
        g_free(rows);
        plugin_progress((i + 1) * step);
    }
    g_free(layers);

    // Built after a failure too, as the frames made so far are reachable only through the sprite
    // from here on.
    C16Sprite *sprite = c16_sprite_new_with_data(format->flags, (uint16_t)count, format->kind,
                                                 0, 0, NULL, frames);
    if (result) {
        c16_sprite_compute_headers(sprite);
        result = c16_ERR == C16_ERR_NONE;
    }
    if (result)
        result = plugin_write_sprite(sprite, filename);
    c16_sprite_free(sprite);
    return result;
}

/* The sizes checked on the image itself, before any copy is made. */
static gboolean fits_sprite(gint32 *layers, gint count)
{
    if (count <= 0) {
        plugin_set_reason("The image has no layer to save");
        return FALSE;
    }
    if (count > max_field) {
        plugin_set_reason("The image has %d layers; a sprite holds at most %d frames",
                count, max_field);
        return FALSE;
    }
    // Every layer is measured, because one that is too large would be cut short by the 16 bit
    // casts.
    for (gint i = 0; i < count; i++) {
        gint w = gimp_drawable_width(layers[i]), h = gimp_drawable_height(layers[i]);
        if (w > max_field || h > max_field) {
            plugin_set_reason("A layer of %d x %d pixels is too large: sprite frames are at most %d x %d",
                    w, h, max_field, max_field);
            return FALSE;
        }
    }
    return TRUE;
}

int frames_save(const char *filename, gint32 image, GimpRunMode run_mode,
                const FramesFormat *format)
{
    gint count = 0;
    gint32 *layers = gimp_image_get_layers(image, &count);
    if (!fits_sprite(layers, count)) {
        g_free(layers);
        return 0;
    }
    /* The first layer from the top that is not plain RGB decides. */
    GimpImageType type = GIMP_RGB_IMAGE;
    // Still -1 after the loop when all layers are plain RGB; then type is GIMP_RGB_IMAGE and the
    // export branch, which needs a real drawable, is not taken.
    gint32 decider = -1;
    for (gint i = 0; i < count && decider == -1; i++) {
        type = gimp_drawable_type(layers[i]);
        if (type != GIMP_RGB_IMAGE)
            decider = layers[i];
    }
    g_free(layers);

    gint32 work;
    if (type == GIMP_RGB_IMAGE || type == GIMP_RGBA_IMAGE) {
        // Nothing needs converting, but a duplicate lets both branches end with an image that may
        // be deleted below.
        work = gimp_image_duplicate(image);
        if (work == -1) {
            plugin_set_reason("GIMP could not copy the image");
            return 0;
        }
    } else {
        work = image;
        gint32 drawable = decider;
        GimpExportReturn exported = plugin_export(
            &work, &drawable, format->program, format->format_name,
            (GimpExportCapabilities)(GIMP_EXPORT_CAN_HANDLE_RGB | GIMP_EXPORT_CAN_HANDLE_ALPHA |
                                     GIMP_EXPORT_CAN_HANDLE_LAYERS),
            run_mode);
        if (exported == GIMP_EXPORT_CANCEL)
            return PLUGIN_CANCELLED;
        // If work were still the user's image, the deletion at the end would destroy it.
        if (exported != GIMP_EXPORT_EXPORT || work == image) {
            plugin_set_reason("%s images must be RGB: the image was not converted",
                    format->format_name);
            return 0;
        }
    }
    int result = write_sprite(work, filename, format);
    gimp_image_delete(work);
    return result;
}
