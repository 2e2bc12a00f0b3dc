/*
 * Moves a background between a BLK file and a single RGB layer, one band of tile height at a time.
 * On loading, the core makes the bands and send_band puts them into the layer. On saving,
 * background_save reads the bands from the layer into a BackgroundCut, which is finished into a
 * sprite and written. A loaded sprite passes to the caller through *opened, while a sprite made
 * for saving is freed here.
 */
#include "background.h"

#include <stdlib.h>

#include "spritecore/background.h"
#include "spritecore/reading.h"
#include "spritecore/reasons.h"
#include "spritecore/saving.h"
#include "spritecore/texts.h"

constexpr uint32_t BAND = C16_BLK_TILE;

// Three bytes a pixel, which the width * 3 stride in background_save relies on.
static const Babl *rgb_u8(void)
{
    return babl_format("R'G'B' u8");
}

/* One band of 128 rows of the picture buffer at rows[0]. */
static void point_rows(uint8_t *block, size_t stride, uint8_t **rows)
{
    // With a width of 256 the stride is 768, so rows[2] points 1536 bytes into the block.
    for (unsigned k = 0; k < BAND; k++)
        rows[k] = block + k * stride;
}

struct LayerSink {
    GeglBuffer *buffer;
    uint32_t width, bands;
};

/* A band per GEGL call, while the core makes the next. */
static bool send_band(void *data, uint32_t band, const uint8_t *rows, size_t stride,
                      std::string *)
{
    const LayerSink *sink = (const LayerSink *)data;
    // Band 2 starts at row 256 and covers rows 256 to 383.
    gegl_buffer_set(sink->buffer, GEGL_RECTANGLE(0, (gint)(band * BAND), (gint)sink->width, BAND),
                    0, rgb_u8(), rows, (gint)stride);
    // Bands count from 0, so the added 1.0 makes the last of them report 1.0; it also keeps the
    // division in floating point.
    gimp_progress_update((band + 1.0) / sink->bands);
    return true;
}

GimpImage *background_load(const char *path, C16Sprite **opened, std::string *reason)
{
    // Handed over before anything else can fail: the caller releases the sprite whether or not an
    // image comes back.
    C16Sprite *sprite = sprite_open(path, C16_FILE_BLK, NULL, reason);
    *opened = sprite;
    if (sprite == NULL)
        return NULL;
    uint32_t width = 0, height = 0;
    background_extent(sprite, &width, &height);
    GimpImage *image = host_new_image(width, height, reason);
    if (image == NULL)
        return NULL;
    host_progress_init("Loading", path);
    GimpLayer *layer = host_add_layer(image, BACKGROUND_LAYER_NAME, width, height, GIMP_RGB_IMAGE, reason);
    bool ok = layer != NULL;
    if (ok) {
        // This reference to the buffer is owned here and dropped below on success and failure
        // alike.
        LayerSink sink = {gimp_drawable_get_buffer(GIMP_DRAWABLE(layer)), width,
                          background_bands(sprite)};
        ok = background_send_bands(sprite, send_band, &sink, reason);
        g_object_unref(sink.buffer);
    }
    if (!ok) {
        gimp_image_delete(image);
        return NULL;
    }
    return image;
}

void background_tell(GimpImage *image)
{
    std::string note = padding_note((unsigned)gimp_image_get_width(image),
                                    (unsigned)gimp_image_get_height(image));
    if (!note.empty())
        gimp_message(note.c_str());
}

bool background_fits(GimpImage *image, std::string *reason)
{
    return background_size_fits(gimp_image_get_width(image), gimp_image_get_height(image),
                                "picture", reason);
}

bool background_save(GimpImage *image, const char *path, std::string *reason)
{
    GimpLayer **layers = gimp_image_get_layers(image);
    // The list ends in NULL, so layers[1] may be read only after layers[0] is known to be a layer.
    if (layers == NULL || layers[0] == NULL || layers[1] != NULL) {
        *reason = "The export gave no single picture to save";
        g_free(layers);
        return false;
    }
    GimpDrawable *drawable = GIMP_DRAWABLE(layers[0]);
    // Frees the array alone; the layers belong to the image, so drawable stays valid.
    g_free(layers);
    uint32_t width = gimp_drawable_get_width(drawable);
    uint32_t height = gimp_drawable_get_height(drawable);
    BackgroundCut *cut = background_cut_new(width, height, "picture", reason);
    if (cut == NULL)
        return false;
    host_progress_init("Saving", path);
    size_t stride = (size_t)width * 3;
    // One block serves all bands: 1000 pixels across take 3000 * 128 = 384000 bytes.
    uint8_t *block = (uint8_t *)malloc(stride * BAND);
    bool ok = block != NULL;
    if (!ok)
        *reason = text_printf("not enough memory for a background of %u x %u pixels", width,
                              height);
    if (ok) {
        uint8_t *rows[BAND];
        point_rows(block, stride, rows);
        GeglBuffer *buffer = gimp_drawable_get_buffer(drawable);
        for (uint32_t top = 0; ok && top < height; top += BAND) {
            // A height of 300 gives bands of 128, 128 and 44 rows. The cut is not told n, so it
            // has to work out the short last band from the height it was created with; the rows
            // past n still hold the band before.
            uint32_t n = height - top < BAND ? height - top : BAND;
            gegl_buffer_get(buffer, GEGL_RECTANGLE(0, (gint)top, (gint)width, (gint)n), 1.0,
                            rgb_u8(), block, (gint)stride, GEGL_ABYSS_NONE);
            ok = background_cut_add_band(cut, rows, 3, reason);
            gimp_progress_update((double)(top + n) / height);
        }
        g_object_unref(buffer);
    }
    free(block);
    // Finishing ends this function's hold on the cut, so it is freed here only when a band or the
    // block failed.
    C16Sprite *sprite = ok ? background_cut_finish(cut, reason) : NULL;
    if (!ok)
        background_cut_free(cut);
    ok = sprite != NULL && sprite_save(sprite, path, NULL, reason);
    if (sprite != NULL)
        c16_sprite_free(sprite);
    return ok;
}
