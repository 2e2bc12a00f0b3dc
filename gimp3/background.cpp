#include "background.h"

#include <stdlib.h>

#include "spritecore/background.h"
#include "spritecore/lock.h"
#include "spritecore/preview.h"
#include "spritecore/reading.h"
#include "spritecore/texts.h"
#include "spritecore/reasons.h"
#include "spritecore/saving.h"

constexpr uint32_t BAND = C16_BLK_TILE;

static const Babl *rgb_u8(void)
{
    return babl_format("R'G'B' u8");
}

/* One band of 128 rows of the picture buffer at rows[0]. */
static void point_rows(uint8_t *block, size_t stride, uint8_t **rows)
{
    for (unsigned k = 0; k < BAND; k++)
        rows[k] = block + k * stride;
}

/* A band being made into RGB rows, on its own thread. */
struct BandJob {
    C16Sprite *sprite;
    uint32_t band;
    uint8_t *rows[BAND];
    bool ok;
    std::string reason;
};

/* The main thread calls nothing of the library while a band is made; the
 * lock is the core's rule for every thread that calls it all the same. */
static gpointer make_band(gpointer data)
{
    BandJob *job = (BandJob *)data;
    std::lock_guard<std::mutex> hold(core_lock());
    job->ok = background_band_to_rgb(job->sprite, job->band, job->rows, &job->reason);
    return NULL;
}

/* The picture goes to GIMP a band of tiles per call.  While GEGL takes one
 * band, the next is made on a second thread into a second buffer: the two
 * cost about the same, so a load takes little more than GIMP's part. */
static bool send_bands(C16Sprite *sprite, GeglBuffer *buffer, uint32_t width, std::string *reason)
{
    size_t stride = (size_t)width * 3;
    uint8_t *block = (uint8_t *)malloc(2 * stride * BAND);
    if (block == NULL) {
        *reason = "Out of memory";
        return false;
    }
    BandJob jobs[2];
    for (unsigned k = 0; k < 2; k++) {
        jobs[k].sprite = sprite;
        point_rows(block + k * stride * BAND, stride, jobs[k].rows);
    }
    uint32_t bands = background_bands(sprite);
    jobs[0].band = 0;
    make_band(&jobs[0]);
    bool ok = true;
    for (uint32_t band = 0; ok && band < bands; band++) {
        BandJob &now = jobs[band % 2], &next = jobs[(band + 1) % 2];
        ok = now.ok;
        if (!ok) {
            *reason = now.reason;
            break;
        }
        GThread *worker = NULL;
        if (band + 1 < bands) {
            next.band = band + 1;
            worker = g_thread_new("band", make_band, &next);
        }
        gegl_buffer_set(buffer, GEGL_RECTANGLE(0, (gint)(band * BAND), (gint)width, BAND), 0,
                        rgb_u8(), now.rows[0], (gint)stride);
        gimp_progress_update((band + 1.0) / bands);
        if (worker != NULL)
            g_thread_join(worker);
    }
    free(block);
    return ok;
}

GimpImage *background_load(const char *path, C16FileType kind, C16Sprite **opened,
                           std::string *reason)
{
    C16Sprite *sprite = sprite_open(path, kind, NULL, reason);
    *opened = sprite;
    if (sprite == NULL)
        return NULL;
    uint32_t width = 0, height = 0;
    background_extent(sprite, &width, &height);
    GimpImage *image = gimp_image_new(width, height, GIMP_RGB);
    if (image == NULL) {
        *reason = text_printf("GIMP could not make an image of %u x %u pixels", width, height);
        return NULL;
    }
    host_progress_init("Loading", path);
    GimpLayer *layer = host_add_layer(image, BACKGROUND_LAYER_NAME, width, height, GIMP_RGB_IMAGE, reason);
    bool ok = layer != NULL;
    if (ok) {
        GeglBuffer *buffer = gimp_drawable_get_buffer(GIMP_DRAWABLE(layer));
        ok = send_bands(sprite, buffer, width, reason);
        g_object_unref(buffer);
    }
    if (!ok) {
        gimp_image_delete(image);
        return NULL;
    }
    return image;
}

bool background_fits(GimpImage *image, std::string *reason)
{
    BackgroundCut *cut = background_cut_new(gimp_image_get_width(image),
                                            gimp_image_get_height(image), "picture", reason);
    bool fits = cut != NULL;
    background_cut_free(cut);
    return fits;
}

bool background_save(GimpImage *image, const char *path, C16FileType, const FrameOptions &,
                     std::string *reason)
{
    GimpLayer **layers = gimp_image_get_layers(image);
    if (layers == NULL || layers[0] == NULL || layers[1] != NULL) {
        *reason = "The export gave no single picture to save";
        g_free(layers);
        return false;
    }
    GimpDrawable *drawable = GIMP_DRAWABLE(layers[0]);
    g_free(layers);
    uint32_t width = gimp_drawable_get_width(drawable);
    uint32_t height = gimp_drawable_get_height(drawable);
    BackgroundCut *cut = background_cut_new(width, height, "picture", reason);
    if (cut == NULL)
        return false;
    host_progress_init("Saving", path);
    size_t stride = (size_t)width * 3;
    uint8_t *block = (uint8_t *)malloc(stride * BAND);
    bool ok = block != NULL;
    if (!ok)
        *reason = "Out of memory";
    if (ok) {
        uint8_t *rows[BAND];
        point_rows(block, stride, rows);
        GeglBuffer *buffer = gimp_drawable_get_buffer(drawable);
        for (uint32_t top = 0; ok && top < height; top += BAND) {
            uint32_t n = height - top < BAND ? height - top : BAND;
            gegl_buffer_get(buffer, GEGL_RECTANGLE(0, (gint)top, (gint)width, (gint)n), 1.0,
                            rgb_u8(), block, (gint)stride, GEGL_ABYSS_NONE);
            ok = background_cut_add_band(cut, rows, 3, reason);
            gimp_progress_update((double)(top + n) / height);
        }
        g_object_unref(buffer);
    }
    free(block);
    C16Sprite *sprite = ok ? background_cut_finish(cut, reason) : NULL;
    if (!ok)
        background_cut_free(cut);
    ok = sprite != NULL && sprite_save(sprite, path, NULL, reason);
    if (sprite != NULL)
        c16_sprite_free(sprite);
    return ok;
}
