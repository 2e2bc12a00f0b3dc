/* Joining the tiles of a BLK background into one picture of RGB rows. */
#include "sprite.h"

#include <stdlib.h>

#include "check.h"
#include "kept_texts.h"
#include "general.h"
#include "image_fill.h"

enum { C16_BLK_TILE_ROW = 3 * C16_BLK_TILE }; /* bytes of one tile line */

static void free_rows(uint8_t **rows, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++)
        free(rows[i]);
    free(rows);
}

/* Whether the sprite has an image idx; when not, false after the line and
 * the code of the lookup that refuses it (an index past the count, no image
 * array), a call made for them.  An index past 16 bits is past every count. */
static bool tile_exists(C16Sprite *self, uint32_t idx)
{
    if (idx < self->count && self->images != NULL)
        return true;
    c16_fail_as(idx >= self->count ? KEPT_NO_SPRITE_IMAGE : KEPT_NO_SPRITE_IMAGES);
    return false;
}

/* The checks and lines are those of the whole join, and name it: a caller
 * that joins band by band reports a damaged file in the same words. */
static int check_tiles(C16Sprite *self, const char *func)
{
    c16_return_val_if_fail_func(self != NULL, C16_ERR_NULL_ARG, 0, func);

    if (self->type != C16_FILE_BLK) {
        c16_warning("Sprite is not of BLK type!");
        c16_ERR = C16_ERR_GENERAL;
        return 0;
    }

    /* Every tile is looked at before the picture is allocated: a grid of
     * 65535 by 65535 tiles claimed by a file that holds one tile must be
     * refused, not allocated.  Tiles are visited column by column, so the
     * first fault in that order is the one reported. */
    const uint32_t tiles = (uint32_t)self->blk_width * self->blk_height;
    for (uint32_t idx = 0; idx < tiles; idx++) {
        const C16Image *tile = tile_exists(self, idx) ? self->images[idx] : NULL;
        if (tile == NULL) {
            c16_fail_as(KEPT_NO_TILE);
            return 0;
        }
        uint16_t w = tile->width;
        uint16_t h = tile->height;
        c16_return_val_if_fail_func(w == C16_BLK_TILE && h == C16_BLK_TILE, C16_ERR_BAD_FILE, 0,
                                    func);
    }
    c16_ERR = C16_ERR_NONE;
    return 1;
}

/* Converts each tile of the band straight into its place in the rows; every
 * tile of the band is there and 128 x 128. */
static int fill_band(C16Sprite *self, uint16_t band, uint8_t *const *rows)
{
    for (uint32_t x = 0; x < self->blk_width; x++) {
        C16Image *tile = self->images[x * self->blk_height + band];
        if (!image_fill_rgb(tile, rows, (size_t)x * C16_BLK_TILE_ROW))
            return 0;
    }
    return 1;
}

uint8_t **c16_sprite_get_blk_image(C16Sprite *self)
{
    if (!check_tiles(self, __func__))
        return NULL;

    uint32_t rows = (uint32_t)self->blk_height * C16_BLK_TILE;
    size_t row_bytes = (size_t)self->blk_width * C16_BLK_TILE_ROW;
    uint8_t **blk_image = (uint8_t **)malloc((rows > 0 ? rows : 1) * sizeof *blk_image);
    c16_return_val_if_no_memory(blk_image != NULL, NULL);
    for (uint32_t i = 0; i < rows; i++) {
        /* Not cleared: the tiles cover every byte. */
        blk_image[i] = (uint8_t *)malloc(row_bytes > 0 ? row_bytes : 1);
        if (blk_image[i] == NULL) {
            free_rows(blk_image, i);
            c16_fail_memory(__FILE__, __LINE__, __func__, "blk_image[i] != NULL");
            return NULL;
        }
    }
    for (uint32_t y = 0; y < self->blk_height; y++) {
        if (!fill_band(self, (uint16_t)y, blk_image + y * C16_BLK_TILE)) {
            free_rows(blk_image, rows);
            return NULL;
        }
    }
    c16_ERR = C16_ERR_NONE;
    return blk_image;
}

int c16_sprite_check_blk_tiles(C16Sprite *self)
{
    return check_tiles(self, "c16_sprite_get_blk_image");
}

int c16_sprite_fill_blk_band(C16Sprite *self, uint16_t band, uint8_t *const *rows)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_return_val_if_fail(rows != NULL, C16_ERR_NULL_ARG, 0);
    c16_return_val_if_fail_text(band < self->blk_height, KEPT_BAND_INDEX,
                                C16_ERR_RANGE, 0);
    /* The tile checks are repeated for this band only: cheap next to the
     * conversion, and a sprite changed since its check cannot be read out of
     * bounds. */
    for (uint32_t x = 0; x < self->blk_width; x++) {
        uint32_t idx = x * self->blk_height + band;
        if (!tile_exists(self, idx))
            return 0;
        const C16Image *tile = self->images[idx];
        c16_return_val_if_fail_text(tile != NULL && tile->width == C16_BLK_TILE &&
                                        tile->height == C16_BLK_TILE,
                                    KEPT_TILE_SIZE,
                                    C16_ERR_BAD_FILE, 0);
    }
    if (!fill_band(self, band, rows))
        return 0;
    c16_ERR = C16_ERR_NONE;
    return 1;
}
