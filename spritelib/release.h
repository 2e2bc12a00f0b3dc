/* Releasing records from inside the library.  Private to spritelib.
 *
 * The public c16_*_free functions store C16_ERR_NONE once they have released
 * a record, as they always have.  An operation that gives up must release
 * what it built and still report its own code, so inside the library records
 * go through these, which leave c16_ERR alone.  Each takes NULL.
 */
#ifndef SPRITELIB_RELEASE_H
#define SPRITELIB_RELEASE_H

#include <stdlib.h>

#include "sprite.h"

static inline void run_release(C16Run *run)
{
    if (run == NULL)
        return;
    free(run->pixels);
    free(run);
}

/* The first n runs of runs; the array itself stays. */
static inline void runs_release(C16Run *const *runs, size_t n)
{
    for (size_t i = 0; i < n; i++)
        run_release(runs[i]);
}

static inline void header_release(C16Header *header)
{
    if (header == NULL)
        return;
    free(header->offsets);
    free(header);
}

/* The first n headers of headers, and the array. */
static inline void headers_release(C16Header **headers, size_t n)
{
    if (headers == NULL)
        return;
    for (size_t i = 0; i < n; i++)
        header_release(headers[i]);
    free(headers);
}

static inline void image_release(C16Image *image)
{
    if (image == NULL)
        return;
    /* An image abandoned half way through reading has sizes but no lines. */
    if (image->run_nums != NULL && image->runs != NULL) {
        for (uint32_t i = 0; i < image->height; i++) {
            C16Run **line = image->runs[i];
            if (line == NULL)
                continue;
            runs_release(line, image->run_nums[i]);
            free(line);
        }
    }
    free(image->runs);
    free(image->run_nums);
    free(image->store);
    free(image);
}

static inline void sprite_release(C16Sprite *sprite)
{
    if (sprite == NULL)
        return;
    for (uint32_t i = 0; i < sprite->count; i++) {
        if (sprite->headers != NULL)
            header_release(sprite->headers[i]);
        if (sprite->images != NULL)
            image_release(sprite->images[i]);
    }
    free(sprite->headers);
    free(sprite->images);
    free(sprite);
}

#endif
