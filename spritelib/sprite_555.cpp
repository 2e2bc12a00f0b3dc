/* 5-5-5 pixel words.  A file whose flags bit 0 is clear stores red in bits
 * 14..10, green in 9..5 and blue in 4..0; everything else in the library reads
 * words as 5-6-5, so such a sprite is turned into 5-6-5 words first.  Each
 * 5-bit channel keeps its value: shifted up by 3 it gives the same 8-bit
 * colour as the 5-6-5 word's channel, green's missing low bit being 0. */
#include "sprite.h"

#include <stddef.h>

#include "check.h"
#include "general.h"
#include "image_store.h"

/* Transparency is decided by the word being 0, so a non-zero word must stay
 * non-zero.  The only non-zero 5-5-5 words with no colour bits are those with
 * bit 15 set, which are black; 0x0020 (green 4) is the darkest colour a
 * non-zero 5-6-5 word can show. */
static uint16_t word_555_to_565(uint16_t w)
{
    uint16_t red = (uint16_t)((w >> 10) & 0x1F);
    uint16_t green = (uint16_t)((w >> 5) & 0x1F);
    uint16_t blue = (uint16_t)(w & 0x1F);
    uint16_t out = (uint16_t)((red << 11) | (green << 6) | blue);
    if (out == 0 && w != 0)
        out = C16_DARKEST_WORD;
    return out;
}

/* Every word of a plain store (0 stays 0), every colour word of a coded one. */
static void store_555_to_565(ImageStore *store)
{
    uint16_t *words = store_words(store);
    if (store->plain) {
        for (uint64_t k = 0; k < store->used; k++)
            words[k] = word_555_to_565(words[k]);
        return;
    }
    for (uint64_t k = 0; k < store->used;) {
        const uint16_t tag = words[k++];
        if ((tag & 1) != C16_RUN_COLOUR)
            continue;
        for (uint64_t end = k + (tag >> 1); k < end; k++)
            words[k] = word_555_to_565(words[k]);
    }
}

void c16_sprite_convert_555_to_565(C16Sprite *self)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    if ((self->flags & C16_FLAG_565) != 0) {
        c16_ERR = C16_ERR_NONE;
        return;
    }
    c16_return_if_fail(self->count == 0 || self->images != NULL, C16_ERR_NULL_ARG);

    /* Every check comes before the first word is changed, so a refused
     * sprite is never left half converted. */
    for (uint16_t i = 0; i < self->count; i++) {
        const C16Image *image = self->images[i];
        c16_return_if_fail(image != NULL, C16_ERR_NULL_ARG);
        if (image->store != NULL)
            continue;
        c16_return_if_fail(image->height == 0 || (image->run_nums != NULL && image->runs != NULL),
                           C16_ERR_NULL_ARG);
        for (uint16_t j = 0; j < image->height; j++) {
            C16Run *const *line = image->runs[j];
            c16_return_if_fail(image->run_nums[j] == 0 || line != NULL, C16_ERR_NULL_ARG);
            for (uint16_t k = 0; k < image->run_nums[j]; k++) {
                const C16Run *run = line[k];
                c16_return_if_fail(run != NULL, C16_ERR_NULL_ARG);
                c16_return_if_fail(run->type != C16_RUN_COLOUR || run->length == 0 ||
                                       run->pixels != NULL,
                                   C16_ERR_NULL_ARG);
            }
        }
    }

    for (uint16_t i = 0; i < self->count; i++) {
        const C16Image *image = self->images[i];
        if (image->store != NULL) {
            store_555_to_565(image->store);
            continue;
        }
        for (uint16_t j = 0; j < image->height; j++) {
            for (uint16_t k = 0; k < image->run_nums[j]; k++) {
                C16Run *run = image->runs[j][k];
                if (run->type != C16_RUN_COLOUR)
                    continue;
                for (uint16_t p = 0; p < run->length; p++)
                    run->pixels[p] = word_555_to_565(run->pixels[p]);
            }
        }
    }
    self->flags |= C16_FLAG_565;
    c16_ERR = C16_ERR_NONE;
}
