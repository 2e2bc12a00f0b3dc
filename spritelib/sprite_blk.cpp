/* Joining the tiles of a BLK background into one picture of RGB rows. */
#include "sprite.h"

#include <stdlib.h>

#include "check.h"
#include "image_fill.h"

enum { C16_BLK_TILE_ROW = 3 * C16_BLK_TILE }; /* bytes of one tile line */

static void free_rows(uint8_t **rows, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++)
        free(rows[i]);
    free(rows);
}

uint8_t **c16_sprite_get_blk_image(C16Sprite *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, NULL);

    if (c16_sprite_get_type(self) != C16_FILE_BLK) {
        c16_warning("Sprite is not of BLK type!");
        c16_ERR = C16_ERR_GENERAL;
        return NULL;
    }
    uint16_t blk_width = c16_sprite_get_blk_width(self);
    if (c16_ERR != C16_ERR_NONE)
        return NULL;
    uint16_t blk_height = c16_sprite_get_blk_height(self);
    if (c16_ERR != C16_ERR_NONE)
        return NULL;

    /* Every tile is looked at before the picture is allocated: a grid of
     * 65535 by 65535 tiles claimed by a file that holds one tile must be
     * refused, not allocated.  Tiles are visited in the order the copy
     * below takes them, so the first fault is the one reported. */
    uint32_t tiles = (uint32_t)blk_width * blk_height;
    for (uint32_t idx = 0; idx < tiles; idx++) {
        /* idx stays within 16 bits: a sprite holds at most 65535 images, so
         * the lookup of index 65535 fails at the latest. */
        C16Image *tile = c16_sprite_get_image_nth(self, (uint16_t)idx);
        if (c16_ERR != C16_ERR_NONE || tile == NULL) {
            /* Hand the missing tile to the conversion as the copy loop
             * would: its "self != NULL" line and code end the call. */
            uint8_t **none = c16_image_get_lines_as_rgb(NULL);
            free(none);
            return NULL;
        }
        uint16_t w = c16_image_get_width(tile);
        uint16_t h = c16_image_get_height(tile);
        c16_return_val_if_fail(w == C16_BLK_TILE && h == C16_BLK_TILE, C16_ERR_BAD_FILE, NULL);
    }

    uint32_t rows = (uint32_t)blk_height * C16_BLK_TILE;
    size_t row_bytes = (size_t)blk_width * C16_BLK_TILE_ROW;
    uint8_t **blk_image = (uint8_t **)malloc((rows > 0 ? rows : 1) * sizeof *blk_image);
    c16_assert(blk_image != NULL);
    for (uint32_t i = 0; i < rows; i++) {
        /* Not cleared: the tiles cover every byte. */
        blk_image[i] = (uint8_t *)malloc(row_bytes > 0 ? row_bytes : 1);
        c16_assert(blk_image[i] != NULL);
    }

    /* Each tile is converted straight into its place in the picture; the
     * checks above made sure every tile is there and 128 x 128. */
    for (uint32_t x = 0; x < blk_width; x++) {
        for (uint32_t y = 0; y < blk_height; y++) {
            C16Image *tile = c16_sprite_get_image_nth(self, (uint16_t)(x * blk_height + y));
            if (c16_ERR != C16_ERR_NONE ||
                !c16_image_fill_rgb(tile, blk_image + y * C16_BLK_TILE,
                                    (size_t)x * C16_BLK_TILE_ROW)) {
                free_rows(blk_image, rows);
                return NULL;
            }
        }
    }
    c16_ERR = C16_ERR_NONE;
    return blk_image;
}
