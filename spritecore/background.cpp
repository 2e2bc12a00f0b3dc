/*
 * Moves a BLK picture between its tiles and plain rows, one band of TILE rows at a time. On the
 * way out, a reader owns two band buffers: background_reader_band hands one over while a worker
 * thread fills the other with the next band through make_band, and background_send_bands drives
 * that loop for a sink. Both threads use the jobs, so the reader joins the worker before it looks
 * at them. On the way in, background_cut_new is followed by one background_cut_add_band for each
 * band, top first, then by background_cut_finish, which consumes the cut.
 */
#include "background.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "frames.h"
#include "general.h"
#include "kinds.h"
#include "lock.h"
#include "reasons.h"

enum { TILE = C16_BLK_TILE };

uint32_t background_bands(const C16Sprite *sprite)
{
    return sprite->blk_height;
}

bool background_band_to_rgb(C16Sprite *sprite, uint32_t band, uint8_t *const *rows,
                            std::string *reason)
{
    // The range test comes first because the cast would wrap: band 65536 would be read as band 0.
    if (band >= sprite->blk_height ||
        !c16_sprite_fill_blk_band(sprite, (uint16_t)band, rows)) {
        const char *last = c16_last_message();
        *reason = last[0] != '\0' ? last : "the background's tiles could not be read";
        return false;
    }
    return true;
}

namespace {

/* A band being made into RGB rows. */
struct BandJob {
    C16Sprite *sprite;
    uint32_t band;
    // Pointers into the reader's block, set once by background_reader_new.
    uint8_t *rows[TILE];
    // Written by make_band, so it can be read once that call has returned or its thread is joined.
    bool ok;
    // Empty while ok is false means that memory ran out; background_reader_band words that case.
    std::string reason;
};

/* On either thread; no exception may leave the second one's. */
void make_band(BandJob *job)
{
    // Held over both the fill and the reading of the library's last message, so no other holder of
    // the lock gets between the two.
    std::lock_guard<std::mutex> hold(core_lock());
    try {
        job->ok = background_band_to_rgb(job->sprite, job->band, job->rows, &job->reason);
    } catch (const std::bad_alloc &) {
        job->ok = false;
        // Clearing needs no memory, whereas setting a text here could throw again, outside the
        // try.
        job->reason.clear();
    }
}

} // namespace

struct BackgroundReader {
    C16Sprite *sprite;
    uint8_t *block; /* two bands, one in each job's rows */
    size_t stride;
    BandJob jobs[2];
    std::thread worker; /* making jobs[ahead_slot], band ahead */
    int64_t ahead;      /* -1: none */
    unsigned ahead_slot;
};

BackgroundReader *background_reader_new(C16Sprite *sprite, std::string *reason)
{
    // For a grid 5 tiles wide a row is 5 * 128 * 3 = 1920 bytes, and the two bands take 2 * 1920 *
    // 128 = 491520.
    const size_t stride = (size_t)sprite->blk_width * TILE * 3;
    uint8_t *block = (uint8_t *)malloc(2 * stride * TILE);
    BackgroundReader *r = NULL;
    try {
        /* Plain new, as delete releases it: a program may replace the two. */
        if (block != NULL)
            r = new BackgroundReader;
    } catch (const std::bad_alloc &) {
    }
    // Reached when either allocation failed; block is NULL or still owned here, and free takes
    // both.
    if (r == NULL) {
        free(block);
        *reason = text_printf("not enough memory for a background of %u x %u pixels",
                              sprite->blk_width * TILE, sprite->blk_height * TILE);
        return NULL;
    }
    r->sprite = sprite;
    r->block = block;
    r->stride = stride;
    r->ahead = -1;
    r->ahead_slot = 0;
    for (unsigned j = 0; j < 2; j++) {
        r->jobs[j].sprite = sprite;
        // Job 0 gets rows 0 to 127 of the block and job 1 rows 128 to 255, without gaps, so
        // rows[0] and the stride describe a whole band.
        for (unsigned k = 0; k < TILE; k++)
            r->jobs[j].rows[k] = block + (j * TILE + k) * stride;
    }
    return r;
}

bool background_reader_band(BackgroundReader *r, uint32_t band, const uint8_t **rows,
                            size_t *stride, std::string *reason)
{
    // The worker writes its job's rows, ok and reason, so it must have ended before they are read.
    // Assigning a new thread to one still joinable would also end the program.
    if (r->worker.joinable())
        r->worker.join();
    unsigned slot = 0;
    if (r->ahead == (int64_t)band) {
        slot = r->ahead_slot;
    } else {
        // A band that was not prepared is made on the calling thread, over whatever slot 0 held.
        r->jobs[0].band = band;
        make_band(&r->jobs[0]);
    }
    // Reset before the failure return too, so asking for a failed band again makes it anew instead
    // of finding the old failure.
    r->ahead = -1;
    const BandJob &now = r->jobs[slot];
    if (!now.ok) {
        *reason = !now.reason.empty() ? now.reason : std::string("not enough memory");
        return false;
    }
    if (band + 1 < background_bands(r->sprite)) {
        // The other slot, as the host is still reading this one: bands 0, 1, 2 asked in order come
        // from slots 0, 1, 0.
        BandJob &next = r->jobs[1 - slot];
        next.band = band + 1;
        try {
            r->worker = std::thread(make_band, &next);
            // Set after the thread has started; if starting it throws, ahead stays -1 and the next
            // call makes the band itself.
            r->ahead = band + 1;
            r->ahead_slot = 1 - slot;
        } catch (const std::system_error &) {
            /* No thread to be had: the next band when it is asked for. */
        } catch (const std::bad_alloc &) {
        }
    }
    *rows = now.rows[0];
    *stride = r->stride;
    return true;
}

void background_reader_free(BackgroundReader *r)
{
    if (r == NULL)
        return;
    // The worker may still be writing into the block, and destroying a joinable thread would end
    // the program.
    if (r->worker.joinable())
        r->worker.join();
    free(r->block);
    delete r;
}

bool background_send_bands(C16Sprite *sprite, BackgroundBandSink send, void *data,
                           std::string *reason)
{
    BackgroundReader *r = background_reader_new(sprite, reason);
    if (r == NULL)
        return false;
    const uint32_t bands = background_bands(sprite);
    bool ok = true;
    for (uint32_t band = 0; ok && band < bands; band++) {
        const uint8_t *rows = NULL;
        size_t stride = 0;
        ok = background_reader_band(r, band, &rows, &stride, reason) &&
             send(data, band, rows, stride, reason);
    }
    // After an early stop this still waits for the band being made ahead.
    background_reader_free(r);
    return ok;
}

struct BackgroundCut {
    uint32_t width, height;
    uint32_t across, down;
    // Bands taken so far, which is also the grid row of the next tiles.
    uint32_t next_band;
    C16Image **tiles;      /* across * down, column by column */
    uint16_t *band;        /* TILE padded rows of across tiles, as pixel words */
};

bool background_size_fits(uint64_t width, uint64_t height, const char *what,
                          std::string *reason)
{
    const unsigned long long w = width, h = height;
    if (width == 0 || height == 0) {
        *reason = text_printf("a %s of %llu x %llu pixels holds nothing to save as a background",
                              what, w, h);
        return false;
    }
    // Rounded up to whole tiles: 300 pixels give (300 + 127) / 128 = 3.
    uint64_t across = (width + TILE - 1) / TILE, down = (height + TILE - 1) / TILE;
    /* Each side is at most 2^32 / 128 tiles, so the product cannot wrap. */
    if (across > C16_MAX_U16_FIELD || down > C16_MAX_U16_FIELD ||
        across * down > C16_MAX_U16_FIELD) {
        *reason = text_printf("a %s of %llu x %llu pixels needs %llu x %llu tiles; a background "
                              "holds at most %d",
                              what, w, h, (unsigned long long)across, (unsigned long long)down,
                              C16_MAX_U16_FIELD);
        return false;
    }
    return true;
}

BackgroundCut *background_cut_new(uint32_t width, uint32_t height, const char *what,
                                  std::string *reason)
{
    if (!background_size_fits(width, height, what, reason))
        return NULL;
    uint64_t across = ((uint64_t)width + TILE - 1) / TILE;
    uint64_t down = ((uint64_t)height + TILE - 1) / TILE;
    BackgroundCut *cut = (BackgroundCut *)calloc(1, sizeof *cut);
    // Zeroed, so that background_cut_free can tell tiles not yet cut (NULL) from stray pointers
    // when a cut is dropped halfway.
    C16Image **tiles = (C16Image **)calloc(across * down, sizeof *tiles);
    uint16_t *band = (uint16_t *)malloc(across * TILE * TILE * sizeof *band);
    if (cut == NULL || tiles == NULL || band == NULL) {
        free(cut);
        free(tiles);
        free(band);
        *reason = text_printf("not enough memory for a background of %u x %u pixels", width,
                              height);
        return NULL;
    }
    *cut = BackgroundCut{width, height, (uint32_t)across, (uint32_t)down, 0, tiles, band};
    return cut;
}

bool background_cut_add_band(BackgroundCut *cut, const uint8_t *const *rows, unsigned channels,
                             std::string *reason)
{
    if (cut->next_band >= cut->down) {
        *reason = "the picture has more rows than its height";
        return false;
    }
    if (channels != 1 && channels != 3) {
        *reason = text_printf("only RGB and grey pixels can be saved as a background, not "
                              "pixels of %u bytes",
                              channels);
        return false;
    }
    uint32_t by = cut->next_band++;
    size_t band_row = (size_t)cut->across * TILE;
    // With a height of 300, bands 0 and 1 have 128 lines and band 2 has 300 - 256 = 44; rows is
    // not read past that many entries.
    uint32_t lines = cut->height - by * TILE < (uint32_t)TILE ? cut->height - by * TILE : (uint32_t)TILE;
    /* Black, the word 0, beyond the picture's right edge and below its last
     * row.  The words are the library's of the RGB bytes (grey as three
     * equal ones): the frames' rule with its defaults is that conversion
     * for opaque pixels. */
    for (uint32_t k = 0; k < TILE; k++) {
        uint16_t *dst = cut->band + k * band_row;
        uint32_t done = 0;
        if (k < lines) {
            frame_words_row(rows[k], channels, cut->width, FrameOptions(), NULL, dst);
            done = cut->width;
        }
        // A picture 300 pixels wide has rows of 384 words, of which the last 84 are cleared here;
        // below the last line done is 0 and the whole row is cleared.
        memset(dst + done, 0, (band_row - done) * sizeof *dst);
    }
    uint16_t *tile[TILE];
    for (uint32_t bx = 0; bx < cut->across; bx++) {
        for (uint32_t k = 0; k < TILE; k++)
            tile[k] = cut->band + k * band_row + (size_t)bx * TILE;
        C16Image *image = c16_image_new_with_pixels(TILE, TILE, tile);
        if (image == NULL) {
            *reason = c16_last_message();
            return false;
        }
        // With 3 tiles across and 2 down, tile (2, 1) is image 2 * 2 + 1 = 5.
        cut->tiles[bx * cut->down + by] = image;
    }
    return true;
}

void background_cut_free(BackgroundCut *cut)
{
    if (cut == NULL)
        return;
    for (uint32_t i = 0; i < cut->across * cut->down; i++)
        c16_image_free(cut->tiles[i]);
    free(cut->tiles);
    free(cut->band);
    free(cut);
}

C16Sprite *background_cut_finish(BackgroundCut *cut, std::string *reason)
{
    if (cut->next_band != cut->down) {
        *reason = "the picture ended before its last row";
        background_cut_free(cut);
        return NULL;
    }
    // background_size_fits has bounded this product, so the narrowing casts below lose nothing.
    uint32_t count = cut->across * cut->down;
    C16Sprite *sprite = c16_sprite_new_with_data(kind_save_flags(C16_FILE_BLK), (uint16_t)count,
                                                 C16_FILE_BLK, (uint16_t)cut->across,
                                                 (uint16_t)cut->down, NULL, cut->tiles);
    // The tiles still belong to the cut here, so freeing it releases them.
    if (sprite == NULL) {
        *reason = c16_last_message();
        background_cut_free(cut);
        return NULL;
    }
    // The sprite now holds the array and its images; with the grid set to 0 x 0,
    // background_cut_free releases just the band and the cut.
    cut->tiles = NULL;
    cut->across = cut->down = 0;
    background_cut_free(cut);
    return sprite;
}
