/* Several threads at once, each with handles of its own: their files and
 * pixels correct, and each thread's reason its own.  The threads meet at
 * barriers, not after delays, so the order of what is checked does not
 * depend on timing. */
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "support.h"

/* barrier_wait lets nobody through until this many threads have arrived, and REASONS and the files
   of the second case have one entry for each thread, so all of these change together. */
#define THREADS 4
#define ROUNDS 3

/* The checks of check.h are for the main thread: a worker keeps its first
 * failure, which the main thread reports. */
struct worker {
    /* From 0 to THREADS - 1; it selects the thread's words, picture sizes and expected reason. */
    int id;
    /* Filled in by the main thread before the workers start. The first case uses sprite and room,
       the second failing. */
    char sprite[4096], room[4096], failing[4096];
    /* Empty means no failure so far. Only the owning worker writes it while threads run, and the
       main thread reads it after joining, so it needs no lock. */
    char error[512];
};

static void worker_fail(struct worker *w, const char *format, ...)
{
    /* Later failures often follow from the first, so they are dropped and callers may carry on
       after reporting one. */
    if (w->error[0] != '\0')
        return;
    va_list ap;
    va_start(ap, format);
    vsnprintf(w->error, sizeof w->error, format, ap);
    va_end(ap);
}

/* The thread's own words: frames and backgrounds of different threads
 * differ everywhere but by chance. */
static uint16_t thread_word(int id, unsigned frame, unsigned x, unsigned y)
{
    /* Transparent diagonals, shifted by the thread: in row 0, thread 0 has them at x = 0, 5, 10
       and thread 1 at x = 4, 9, 14. */
    if ((x + y + (unsigned)id) % 5 == 0)
        return 0;
    /* Depends on nothing but the arguments, so the reading side can work the words out again.
       Thread 1, frame 1, x 2, y 1: 0x1E1E ^ 0x3333 ^ 0x0082 ^ 0x0801 = 0x25AE. */
    return (uint16_t)(((unsigned)id + 1) * 0x0F0Fu ^ frame * 0x3333u ^ x * 0x41u ^ y * 0x801u);
}

/* Reads a frame band by band like frame_is, but works out each expected pixel on the spot and
   reports through worker_fail, as it runs on a worker. */
static int frame_of_thread(struct worker *w, cs_sprite *sprite, unsigned f, uint32_t width,
                           uint32_t height)
{
    uint32_t band = 0;
    if (cs_band_rows(width, height, 4, &band) != CS_OK) {
        worker_fail(w, "cs_band_rows: %s", cs_reason());
        return 0;
    }
    for (uint32_t first = 0; first < height; first += band) {
        uint32_t count = height - first < band ? height - first : band;
        const uint8_t *pixels = NULL;
        size_t stride = 0;
        if (cs_sprite_get_frame_rows(sprite, f, first, count, &pixels, &stride) != CS_OK) {
            worker_fail(w, "rows of frame %u: %s", f, cs_reason());
            return 0;
        }
        for (uint32_t y = 0; y < count; y++) {
            for (uint32_t x = 0; x < width; x++) {
                uint8_t want[4];
                /* y counts within the band, so first is added to get the row of the frame that the
                   word was made for. */
                rgba_of_word(thread_word(w->id, f, x, first + y), want);
                if (memcmp(pixels + y * stride + 4 * x, want, 4) != 0) {
                    worker_fail(w, "frame %u pixel (%u, %u) differs", f, x, first + y);
                    return 0;
                }
            }
        }
    }
    return 1;
}

static void sprite_round(struct worker *w, int round)
{
    /* Widths run from 17 to 28 and no two pairs of thread and round share one: thread 2 in round 1
       makes 24 x 11. */
    uint32_t width = 17 + 3 * (uint32_t)w->id + (uint32_t)round, height = 9 + (uint32_t)w->id;
    cs_frames *frames = NULL;
    /* Rounds 0 and 2 make a C16, round 1 an S16. */
    if (cs_frames_new(round % 2 ? CS_KIND_S16 : CS_KIND_C16, NULL, NULL, &frames) != CS_OK) {
        worker_fail(w, "cs_frames_new: %s", cs_reason());
        return;
    }
    uint8_t *row = (uint8_t *)malloc((size_t)width * 4);
    for (unsigned f = 0; f < 2; f++) {
        /* From here to the save a failure is only recorded and the round goes on, so row and
           frames are released in one place. */
        if (cs_frames_begin(frames, width, height) != CS_OK)
            worker_fail(w, "cs_frames_begin: %s", cs_reason());
        for (uint32_t y = 0; y < height; y++) {
            for (uint32_t x = 0; x < width; x++)
                rgba_of_word(thread_word(w->id, f, x, y), row + 4 * x);
            /* One row a call, from a buffer that is overwritten for the next row. */
            if (cs_frames_add_rows(frames, row, 1, (size_t)width * 4, 4) != CS_OK)
                worker_fail(w, "cs_frames_add_rows: %s", cs_reason());
        }
    }
    free(row);
    /* Each round saves to the same path, so from the second round on there is a file to replace. */
    if (cs_frames_save(frames, w->sprite, CS_SAVE_REPLACE) != CS_OK)
        worker_fail(w, "cs_frames_save: %s", cs_reason());
    cs_frames_free(frames);

    cs_sprite *sprite = NULL;
    uint32_t count = 0;
    /* The path ends in .c16 even in the round that saves an S16, so no fixed kind can be asked for
       here. */
    if (cs_sprite_open(w->sprite, CS_KIND_UNKNOWN, &sprite) != CS_OK) {
        worker_fail(w, "cs_sprite_open: %s", cs_reason());
        return;
    }
    if (cs_sprite_get_count(sprite, &count) != CS_OK || count != 2)
        worker_fail(w, "%u frames read back, not 2", count);
    /* The condition does the work; the loop ends at the first frame that differs. */
    for (unsigned f = 0; f < 2 && frame_of_thread(w, sprite, f, width, height); f++)
        ;
    cs_preview *preview = NULL;
    /* Only the status is checked, not the preview's pixels. */
    if (cs_sprite_preview(sprite, 1, 8, &preview) != CS_OK)
        worker_fail(w, "cs_sprite_preview: %s", cs_reason());
    cs_preview_free(preview);
    cs_sprite_free(sprite);
}

/* A background of 1 or 2 tiles across and 3 down, cut, saved, opened and
 * read band by band (each open has its second thread making bands). */
static void background_round(struct worker *w)
{
    /* Threads 0 and 2 make one tile across, threads 1 and 3 two. */
    uint32_t across = 1 + (uint32_t)w->id % 2, down = 3, width = across * CS_TILE;
    cs_background *background = NULL;
    if (cs_background_new(width, down * CS_TILE, NULL, &background) != CS_OK) {
        worker_fail(w, "cs_background_new: %s", cs_reason());
        return;
    }
    uint8_t *band = (uint8_t *)malloc((size_t)width * 3 * CS_TILE);
    for (uint32_t b = 0; b < down; b++) {
        for (uint32_t y = 0; y < CS_TILE; y++)
            for (uint32_t x = 0; x < width; x++)
                rgb_of_word(thread_word(w->id, 9, x, b * CS_TILE + y),
                            band + ((size_t)y * width + x) * 3);
        if (cs_background_add_rows(background, band, CS_TILE, (size_t)width * 3, 3) != CS_OK)
            worker_fail(w, "cs_background_add_rows: %s", cs_reason());
    }
    if (cs_background_save(background, w->room, CS_SAVE_REPLACE) != CS_OK)
        worker_fail(w, "cs_background_save: %s", cs_reason());
    cs_background_free(background);

    cs_sprite *room = NULL;
    if (cs_sprite_open(w->room, CS_KIND_BLK, &room) != CS_OK) {
        worker_fail(w, "cs_sprite_open of the background: %s", cs_reason());
        free(band);
        return;
    }
    for (uint32_t b = 0; b < down; b++) {
        const uint8_t *pixels = NULL;
        size_t stride = 0;
        if (cs_sprite_get_background_rows(room, b, &pixels, &stride) != CS_OK) {
            worker_fail(w, "band %u: %s", b, cs_reason());
            /* Leaves the loop rather than the function, so that band and room are still released
               below. */
            break;
        }
        for (uint32_t y = 0; y < CS_TILE; y++) {
            for (uint32_t x = 0; x < width; x++) {
                uint8_t want[3];
                rgb_of_word(thread_word(w->id, 9, x, b * CS_TILE + y), want);
                if (memcmp(pixels + y * stride + 3 * x, want, 3) != 0) {
                    worker_fail(w, "band %u pixel (%u, %u) differs", b, x, y);
                    /* The break leaves only the loop over x; setting y to its limit ends the loop
                       over rows too. */
                    y = CS_TILE;
                    break;
                }
            }
        }
    }
    free(band);
    cs_sprite_free(room);
}

/* The thread's return value carries nothing: the outcome is in the worker's error. */
static void *work(void *arg)
{
    struct worker *w = (struct worker *)arg;
    for (int round = 0; round < ROUNDS; round++) {
        sprite_round(w, round);
        background_round(w);
    }
    return NULL;
}

static void threads_make_and_read_their_own(void)
{
    struct worker workers[THREADS];
    pthread_t threads[THREADS];
    int started[THREADS];
    for (int i = 0; i < THREADS; i++) {
        /* Zeroing makes error an empty string, which worker_fail needs in order to accept the
           first failure. */
        memset(&workers[i], 0, sizeof workers[i]);
        workers[i].id = i;
        char name[32];
        snprintf(name, sizeof name, "thread%d.c16", i);
        snprintf(workers[i].sprite, sizeof workers[i].sprite, "%s", case_path(name));
        snprintf(name, sizeof name, "thread%d.blk", i);
        snprintf(workers[i].room, sizeof workers[i].room, "%s", case_path(name));
    }
    for (int i = 0; i < THREADS; i++) {
        /* Remembered for each thread, because joining one that was never created is undefined. */
        started[i] = pthread_create(&threads[i], NULL, work, &workers[i]) == 0;
        CHECK(started[i], "thread %d was not started", i);
    }
    /* The workers are on this function's stack, so every thread that started must have ended
       before it returns, and before error is read. */
    for (int i = 0; i < THREADS; i++)
        if (started[i])
            pthread_join(threads[i], NULL);
    for (int i = 0; i < THREADS; i++)
        CHECK(workers[i].error[0] == '\0', "thread %d: %s", i, workers[i].error);
}

/* ---- each thread's reason ---- */

struct barrier {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    /* Both are guarded by mutex: waiting counts the arrivals of the current meeting, generation
       the meetings completed. */
    unsigned waiting, generation;
};

static struct barrier meet = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, 0, 0};

static void barrier_wait(struct barrier *b)
{
    pthread_mutex_lock(&b->mutex);
    unsigned generation = b->generation;
    /* The last to arrive resets the count and opens the next generation. With 4 threads, three
       sleep with waiting at 1, 2 and 3; the fourth sets it back to 0 and wakes them. */
    if (++b->waiting == THREADS) {
        b->waiting = 0;
        b->generation++;
        pthread_cond_broadcast(&b->cond);
    } else {
        /* Repeated because a condition wait may wake without cause. Comparing generations, not
           waiting, lets a quick thread enter the next meeting while slower ones are still leaving
           this one. */
        while (generation == b->generation)
            pthread_cond_wait(&b->cond, &b->mutex);
    }
    pthread_mutex_unlock(&b->mutex);
}

/* Indexed by worker id, in the same order as the files of reason_is_each_threads_own. The texts
   are compared whole, so a change of wording in the library has to be made here too. */
static const char *const REASONS[THREADS] = {
    "The file is empty",
    "The file ends before its data is complete (it is truncated or damaged)",
    "The file is a PNG picture, not a C16 sprite",
    "It is a folder, not a file",
};

static int reason_is(struct worker *w, const char *want, const char *when)
{
    const char *got = cs_reason();
    if (got != NULL && strcmp(got, want) == 0)
        return 1;
    /* A NULL reason is replaced before printing, since passing NULL for %s is undefined. */
    worker_fail(w, "%s, the reason is \"%s\", not \"%s\"", when, got ? got : "(NULL)", want);
    return 0;
}

/* All fail at once, each with its own file; then the even threads succeed
 * while the odd ones wait; then every thread's reason is what its own last
 * call left. */
static void *fail_then_look(void *arg)
{
    /* A worker that records a failure must still pass all three barriers; returning early would
       leave the others waiting for ever. */
    struct worker *w = (struct worker *)arg;
    cs_sprite *sprite = NULL;
    cs_kind_info info;
    if (cs_sprite_open(w->failing, CS_KIND_C16, &sprite) != CS_ERR_FILE)
        worker_fail(w, "the open did not fail as it should");
    /* Nobody looks until all have failed: a reason shared between threads would by now hold one
       text for all, and the others would not match. */
    barrier_wait(&meet);
    reason_is(w, REASONS[w->id], "after every thread failed");
    /* Holds back the successful calls until every thread has read its first reason. */
    barrier_wait(&meet);
    if (w->id % 2 == 0 && cs_kind_get_info(CS_KIND_S16, &info) != CS_OK)
        worker_fail(w, "cs_kind_get_info failed: %s", cs_reason());
    /* The odd threads look again only after the even ones have succeeded, so a success that
       emptied another thread's reason would show. */
    barrier_wait(&meet);
    reason_is(w, w->id % 2 == 0 ? "" : REASONS[w->id], "after the even threads succeeded");
    return NULL;
}

static void reason_is_each_threads_own(void)
{
    bytes cut = walk_c16();
    /* Leaves off the last two bytes, so the file stops before its final data; the buffer itself is
       unchanged and fixture releases it. */
    cut.size -= 2;
    fixture("empty.c16", (bytes){0});
    fixture("cut.c16", cut);
    fixture("picture.c16", png_start());
    folder_make(case_path("folder.c16"));
    static const char *const files[THREADS] = {"empty.c16", "cut.c16", "picture.c16",
                                               "folder.c16"};
    struct worker workers[THREADS];
    pthread_t threads[THREADS];
    for (int i = 0; i < THREADS; i++) {
        memset(&workers[i], 0, sizeof workers[i]);
        workers[i].id = i;
        snprintf(workers[i].failing, sizeof workers[i].failing, "%s", case_path(files[i]));
    }
    /* Every thread must reach every barrier: should one not start, the test
     * fails here rather than waiting for ever. */
    int started = 0;
    for (; started < THREADS; started++)
        if (pthread_create(&threads[started], NULL, fail_then_look, &workers[started]) != 0)
            break;
    REQUIRE(started == THREADS, "only %d threads started", started);
    /* No flags are needed here, as this point is reached only with every thread started. */
    for (int i = 0; i < THREADS; i++)
        pthread_join(threads[i], NULL);
    for (int i = 0; i < THREADS; i++)
        CHECK(workers[i].error[0] == '\0', "thread %d: %s", i, workers[i].error);
}

static const struct test_case cases[] = {
    {"threads_make_and_read_their_own", threads_make_and_read_their_own},
    {"reason_is_each_threads_own", reason_is_each_threads_own},
};
const struct test_group threads_group = GROUP("threads", cases);
