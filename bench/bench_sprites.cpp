/* Library benchmarks beside their ceilings, in one run.
 *
 * Two workloads, each at full size and at a quarter of its pixels (to show
 * the cost grows with the pixels): a background of 58 x 16 tiles
 * (7424 x 2048) and 200 frames of 64 x 96 with transparent borders, as C16
 * and S16.  Every library figure has a ceiling of the same shape (ceilings.h);
 * the table at the end gives each figure as a multiple of its ceiling. */
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <ftw.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ceilings.h"
#include "pictures.h"
#include "general.h"
#include "sprite.h"

namespace {

// Builds two sets of input files in a temporary directory, proves that the library and the plain
// ceiling code produce the same bytes, then times both with Google Benchmark and prints their
// ratios. The ceiling encoders write the inputs, so both sides load identical files. Registration
// only stores closures; they run later and reach the shared global workloads through pointers, so
// the workloads must be built before registering and released after the run. The closing table
// finds its figures by benchmark name, so a name changed at registration has to change in the
// table code too.
struct Size {
    const char *name; /* "full" or "quarter", the last part of the benchmark names */
    int tiles_x, tiles_y, frames;
};

// The quarter halves both sides of the background: 58 x 16 = 928 tiles against 29 x 8 = 232, and
// 200 frames against 50, so both workloads shrink by exactly 4. Keep the full size first: main
// takes index 0 for the kernels, parts and reads, and summary fills its columns in this order.
const Size sizes[] = {{"full", 58, 16, 200}, {"quarter", 29, 8, 50}};

// Holds the paths of the encoded files and the RGB rows they were made from. The rows stay alive
// for the whole run because the save benchmarks encode them anew in each round; main releases them
// at the end.
struct Workload {
    std::string blk, c16, s16; /* source files */
    uint8_t **picture;         /* tiles_x * 128 x tiles_y * 128 RGB */
    std::vector<uint8_t **> frames;
    int tiles_x, tiles_y;
};

std::string dir;
// Filled by main before anything is registered. The benchmark closures keep pointers to these two
// elements, so the array must neither move nor go out of scope before the run ends.
Workload work[2];

std::string out_path(const char *name) { return dir + "/out-" + name; }

// Takes over bytes and frees them once written. A failure ends the program, since the checks and
// the load benchmarks both depend on these files.
void save_file(const std::string &path, uint8_t *bytes, size_t size)
{
    if (!write_whole(path.c_str(), bytes, size)) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        exit(1);
    }
    free(bytes);
}

// The order matters: the pictures are drawn first, then encoded by the ceiling encoders. The
// resulting files serve both as input to the loaders and as the reference bytes in run_checks, so
// the library must not be used to write them here.
void make_workload(Workload &w, const Size &s)
{
    w.tiles_x = s.tiles_x;
    w.tiles_y = s.tiles_y;
    w.picture = background_rgb(s.tiles_x * C16_BLK_TILE, s.tiles_y * C16_BLK_TILE);
    for (int i = 0; i < s.frames; i++)
        w.frames.push_back(frame_rgb(i));
    const std::string base = dir + "/" + s.name;
    w.blk = base + ".blk";
    w.c16 = base + ".c16";
    w.s16 = base + ".s16";
    size_t n;
    uint8_t *bytes = encode_blk(w.picture, w.tiles_x, w.tiles_y, &n);
    save_file(w.blk, bytes, n);
    // The same frames are encoded twice: true stores them as runs for the C16 file, false as plain
    // rows for the S16 file.
    bytes = encode_frames(w.frames.data(), s.frames, FRAME_W, FRAME_H, true, &n);
    save_file(w.c16, bytes, n);
    bytes = encode_frames(w.frames.data(), s.frames, FRAME_W, FRAME_H, false, &n);
    save_file(w.s16, bytes, n);
}

/* ---- the library, the way the plug-ins call it ---- */

void free_rows(uint8_t **rows, int h)
{
    // Expects one heap block per row plus one for the array, the shape that blk_to_rows returns
    // and that the library's joined and RGBA rows are released by here as well. h must be the
    // height the rows were made with.
    for (int y = 0; y < h; y++)
        free(rows[y]);
    free(rows);
}

/* Loader of a background: file to joined rows. */
bool lib_blk_load(const Workload &w)
{
    C16Sprite *s = c16_sprite_new_from_file(w.blk.c_str(), C16_FILE_BLK);
    if (s == NULL)
        return false;
    uint8_t **rows = c16_sprite_get_blk_image(s);
    // The library gives the height in tiles, so 16 becomes 2048 rows. It has to be asked for
    // before the sprite is released, because the rows outlive the sprite and still need h to be
    // freed.
    const int h = c16_sprite_get_blk_height(s) * C16_BLK_TILE;
    c16_sprite_free(s);
    if (rows == NULL)
        return false;
    // Reading one byte from the middle row makes the result count as used, so the compiler cannot
    // drop the work being timed.
    benchmark::DoNotOptimize(rows[h / 2][0]);
    free_rows(rows, h);
    return true;
}

/* Loader of frames: file to each frame's RGBA rows, one frame at a time. */
bool lib_frames_load(const std::string &path, C16FileType type)
{
    C16Sprite *s = c16_sprite_new_from_file(path.c_str(), type);
    if (s == NULL)
        return false;
    const uint16_t n = c16_sprite_get_count(s);
    // The image array belongs to the sprite and is not freed here; only the RGBA rows made from
    // each image are. Releasing them inside the loop keeps one frame's rows in memory at a time,
    // as frames_to_rgba does on the ceiling side.
    C16Image **images = c16_sprite_get_images(s);
    for (uint16_t i = 0; i < n; i++) {
        uint8_t **rows = c16_image_get_lines_as_rgba(images[i]);
        const int h = c16_image_get_height(images[i]);
        benchmark::DoNotOptimize(rows[h / 2][0]);
        free_rows(rows, h);
    }
    c16_sprite_free(s);
    return true;
}

/* Tiles of a padded picture, cut through one reused tile buffer. */
C16Image **lib_blk_tiles(const Workload &w)
{
    const int count = w.tiles_x * w.tiles_y;
    // The array goes into the sprite through lib_blk_sprite, and nothing here frees it separately
    // afterwards.
    C16Image **images = (C16Image **)malloc(sizeof *images * (size_t)count);
    uint8_t *tile[C16_BLK_TILE];
    std::vector<uint8_t> buffer((size_t)C16_BLK_TILE * C16_BLK_TILE * 3);
    // The tile rows are windows into one contiguous buffer, 128 * 3 = 384 bytes apart, so tile[2]
    // starts at byte 768.
    for (int k = 0; k < C16_BLK_TILE; k++)
        tile[k] = buffer.data() + (size_t)k * C16_BLK_TILE * 3;
    // Tiles are stored column by column: with 16 tiles in a column, the tile at x = 2, y = 3 lands
    // at 2 * 16 + 3 = 35. Swapping the two factors would put the tiles in another order and the
    // byte comparison in run_checks would report it.
    for (int x = 0; x < w.tiles_x; x++)
        for (int y = 0; y < w.tiles_y; y++) {
            // Copies 128 rows of one tile out of the wide picture; tile column 1 starts 384 bytes
            // into each row. The next tile overwrites the buffer, so this relies on the image
            // constructor having finished with the rows when it returns.
            for (int k = 0; k < C16_BLK_TILE; k++)
                memcpy(tile[k], w.picture[y * C16_BLK_TILE + k] + x * C16_BLK_TILE * 3,
                       C16_BLK_TILE * 3);
            images[x * w.tiles_y + y] = c16_image_new_with_rgb(C16_BLK_TILE, C16_BLK_TILE, tile);
        }
    return images;
}

C16Sprite *lib_blk_sprite(const Workload &w)
{
    // The count is narrowed to 16 bits below, so a workload may have at most 65535 tiles; the full
    // size has 928.
    const int count = w.tiles_x * w.tiles_y;
    return c16_sprite_new_with_data(1, (uint16_t)count, C16_FILE_BLK, (uint16_t)w.tiles_x,
                                    (uint16_t)w.tiles_y, NULL, lib_blk_tiles(w));
}

C16Sprite *lib_frames_sprite(const Workload &w, C16FileType type)
{
    // Both formats start from the same RGB frames, and only the flags and the type differ. The two
    // grid arguments are 0 because frames, unlike background tiles, form no grid. The frame count
    // must fit in 16 bits.
    const size_t n = w.frames.size();
    C16Image **images = (C16Image **)malloc(sizeof *images * n);
    for (size_t i = 0; i < n; i++)
        images[i] = c16_image_new_with_rgb(FRAME_W, FRAME_H, w.frames[i]);
    return c16_sprite_new_with_data(type == C16_FILE_C16 ? 3 : 1, (uint16_t)n, type, 0, 0,
                                    NULL, images);
}

bool lib_write(C16Sprite *s, const std::string &path)
{
    // The headers are computed before each write, so the save benchmarks include that cost.
    // Success needs both the return value 1 and a clear c16_ERR.
    c16_sprite_compute_headers(s);
    return c16_sprite_write_to_file(s, path.c_str()) == 1 && c16_ERR == C16_ERR_NONE;
}

/* ---- checks that the library and the ceilings do the same work ---- */

bool same_file(const std::string &a, const std::string &b)
{
    // The sizes are compared only after both reads have succeeded, because the conditions are
    // tested from left to right. A file that cannot be read therefore counts as different, and
    // free accepts the NULL it leaves behind.
    size_t na, nb;
    uint8_t *pa = read_whole(a.c_str(), &na), *pb = read_whole(b.c_str(), &nb);
    const bool same = pa != NULL && pb != NULL && na == nb && memcmp(pa, pb, na) == 0;
    free(pa);
    free(pb);
    return same;
}

bool check_blk_rows(const Workload &w)
{
    size_t n;
    uint8_t *file = read_whole(w.blk.c_str(), &n);
    int h = 0;
    uint8_t **want = blk_to_rows(file, n, &h);
    free(file);
    C16Sprite *s = c16_sprite_new_from_file(w.blk.c_str(), C16_FILE_BLK);
    uint8_t **got = s != NULL ? c16_sprite_get_blk_image(s) : NULL;
    bool same = want != NULL && got != NULL;
    // Each row is its own heap block, so the pictures are compared row by row: 58 * 128 * 3 =
    // 22272 bytes at full size. The loop stops at the first row that differs.
    const size_t row_bytes = (size_t)w.tiles_x * C16_BLK_TILE * 3;
    for (int y = 0; same && y < h; y++)
        same = memcmp(want[y], got[y], row_bytes) == 0;
    if (want != NULL)
        free_rows(want, h);
    if (got != NULL)
        free_rows(got, h);
    c16_sprite_free(s);
    return same;
}

// Adds one to the count on a mismatch and goes on, so a single run lists every disagreement. main
// turns the total into the exit status.
void check(const char *what, bool ok, int &failures)
{
    printf("check: %-52s %s\n", what, ok ? "ok" : "MISMATCH");
    failures += !ok;
}

int run_checks()
{
    int failures = 0;
    for (int i = 0; i < 2; i++) {
        Workload &w = work[i];
        std::string tag = std::string(" (") + sizes[i].name + ")";
        C16Sprite *s = lib_blk_sprite(w);
        // The write comes first in the condition, so the files are compared only when the library
        // reported success; otherwise an output left by an earlier size could be read instead.
        check(("library BLK write = ceiling bytes" + tag).c_str(),
              lib_write(s, out_path("check.blk")) && same_file(out_path("check.blk"), w.blk),
              failures);
        c16_sprite_free(s);
        s = lib_frames_sprite(w, C16_FILE_C16);
        check(("library C16 write = ceiling bytes" + tag).c_str(),
              lib_write(s, out_path("check.c16")) && same_file(out_path("check.c16"), w.c16),
              failures);
        c16_sprite_free(s);
        s = lib_frames_sprite(w, C16_FILE_S16);
        check(("library S16 write = ceiling bytes" + tag).c_str(),
              lib_write(s, out_path("check.s16")) && same_file(out_path("check.s16"), w.s16),
              failures);
        c16_sprite_free(s);
        check(("library BLK rows = ceiling rows" + tag).c_str(), check_blk_rows(w), failures);
    }
    return failures;
}

/* ---- benchmarks ---- */

void fail(benchmark::State &st, const char *what)
{
    // Marks the run as failed, which makes the Collector leave it out and the table show 0.00.
    // Returning void lets the benchmark bodies write return fail(...) and leave in one statement.
    st.SkipWithError(what);
}

// Call it after the timing loop, when the iteration count is final. The library divides a rate
// counter by the elapsed time: a full background is 15.2 million pixels, so 10 ms per round gives
// about 1520 Mpix/s.
void set_pixels(benchmark::State &st, double pixels)
{
    st.counters["Mpix/s"] = benchmark::Counter(pixels * 1e-6 * (double)st.iterations(),
                                               benchmark::Counter::kIsRate);
}

double blk_pixels(const Workload &w)
{
    return (double)w.tiles_x * w.tiles_y * C16_BLK_TILE * C16_BLK_TILE;
}
double frame_pixels(const Workload &w) { return (double)w.frames.size() * FRAME_W * FRAME_H; }

typedef std::function<void(benchmark::State &)> Body;

// The body is captured by value because it runs only when main starts the benchmarks, long after
// the registering function has returned. UseRealTime also appends /real_time to the reported name,
// which the Collector cuts off again.
void add(const std::string &name, Body body)
{
    benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State &st) { body(st); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

/* A save benchmark: save(out) writes the file; with fresh, out is removed
 * before each round, outside the timing. */
void add_save(const std::string &name, const std::string &out, bool fresh, double pixels,
              std::function<bool(const std::string &)> save)
{
    // Everything is captured by value, since the path and the save function are often temporaries
    // of the caller.
    add(name, [out, fresh, pixels, save](benchmark::State &st) {
        for (auto _ : st) {
            if (fresh) {
                st.PauseTiming();
                // The result is ignored because on the very first round there is no file to
                // remove.
                unlink(out.c_str());
                st.ResumeTiming();
            }
            if (!save(out))
                return fail(st, "save");
        }
        set_pixels(st, pixels);
    });
}

void register_kernels(const Workload &w)
{
    const size_t n = (size_t)w.tiles_x * w.tiles_y * C16_BLK_TILE * C16_BLK_TILE;
    add("kernel/565_to_rgb", [n](benchmark::State &st) {
        // The buffers are made and filled outside the loop, so neither allocation nor the first
        // touch of their pages is timed.
        std::vector<uint16_t> words(n);
        // Spreads the index over the 16-bit range so that neighbouring words differ: 0 gives 0,
        // and 1 gives 2654435761 >> 7 = 20737779, whose low 16 bits are 28403.
        for (size_t i = 0; i < n; i++)
            words[i] = (uint16_t)(i * 2654435761u >> 7);
        std::vector<uint8_t> rgb(3 * n);
        for (auto _ : st) {
            words_to_rgb(words.data(), rgb.data(), n);
            // Tells the compiler that the written memory may be observed, so it cannot skip the
            // conversion or merge repeated rounds.
            benchmark::ClobberMemory();
        }
        st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)(3 * n));
    });
    // Moves exactly as many bytes as the 5-6-5 kernel puts out, 3 per pixel, so the two speeds can
    // be compared directly.
    add("kernel/memcpy_rgb", [n](benchmark::State &st) {
        std::vector<uint8_t> from(3 * n, 7), to(3 * n);
        for (auto _ : st) {
            memcpy(to.data(), from.data(), 3 * n);
            benchmark::ClobberMemory();
        }
        st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)(3 * n));
    });
    const std::string path = w.blk;
    add("kernel/read_whole_blk", [path](benchmark::State &st) {
        // Declared outside the loop because the byte count is needed after it. Each round takes
        // and frees a fresh block, so allocation is part of the figure, as it is in a loader.
        size_t size = 0;
        for (auto _ : st) {
            uint8_t *bytes = read_whole(path.c_str(), &size);
            if (bytes == NULL)
                return fail(st, "read");
            benchmark::DoNotOptimize(bytes[size / 2]);
            free(bytes);
        }
        st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)size);
    });
}

void register_workload(const Workload &w, const char *size)
{
    // The closures copy this pointer, not the reference. It stays valid after this function
    // returns because w is an element of the global work array.
    const Workload *pw = &w;
    const std::string sz = std::string("/") + size;

    /* Loading. */
    add("ceiling/blk_load" + sz, [pw](benchmark::State &st) {
        for (auto _ : st) {
            size_t n;
            int h = 0;
            // Reading, converting and releasing are all timed, matching what lib_blk_load covers;
            // leaving one out would make the ratio compare unlike work.
            uint8_t *file = read_whole(pw->blk.c_str(), &n);
            uint8_t **rows = blk_to_rows(file, n, &h);
            free(file);
            if (rows == NULL)
                return fail(st, "blk_to_rows");
            free_rows(rows, h);
        }
        set_pixels(st, blk_pixels(*pw));
    });
    add("library/blk_load" + sz, [pw](benchmark::State &st) {
        for (auto _ : st)
            if (!lib_blk_load(*pw))
                return fail(st, "c16_sprite_new_from_file");
        set_pixels(st, blk_pixels(*pw));
    });
    const struct {
        const char *name;
        bool runs;
        C16FileType type;
    } kinds[] = {{"c16", true, C16_FILE_C16}, {"s16", false, C16_FILE_S16}};
    // The table is local to this function, so the path, the flag and the type are copied into the
    // closures. The names built here, such as library/c16_load/full, are the keys that summary
    // looks up.
    for (const auto &k : kinds) {
        const std::string path = k.runs ? w.c16 : w.s16;
        const bool runs = k.runs;
        const C16FileType type = k.type;
        add(std::string("ceiling/") + k.name + "_load" + sz,
            [pw, path, runs](benchmark::State &st) {
                for (auto _ : st) {
                    size_t n;
                    uint8_t *file = read_whole(path.c_str(), &n);
                    // A sum of 0 is how frames_to_rgba reports a malformed file, so it is treated
                    // as a failure and not as a figure.
                    const uint64_t sum = frames_to_rgba(file, n, runs);
                    free(file);
                    if (sum == 0)
                        return fail(st, "frames_to_rgba");
                    benchmark::DoNotOptimize(sum);
                }
                set_pixels(st, frame_pixels(*pw));
            });
        add(std::string("library/") + k.name + "_load" + sz,
            [pw, path, type](benchmark::State &st) {
                for (auto _ : st)
                    if (!lib_frames_load(path, type))
                        return fail(st, "c16_sprite_new_from_file");
                set_pixels(st, frame_pixels(*pw));
            });
    }

    /* Saving: RGB rows to a file.  Each round saves a new file, as a batch
     * export into a fresh folder does (the file of the round before is
     * removed outside the timing); the "replace" figures save over it
     * instead, which the library syncs to the disk before the rename. */
    const std::string tag = size;
    const double blk_px = blk_pixels(w), frame_px = frame_pixels(w);
    add_save("ceiling/blk_save" + sz, out_path(("ceiling-" + tag + ".blk").c_str()), true, blk_px,
             [pw](const std::string &out) {
                 size_t n;
                 uint8_t *bytes = encode_blk(pw->picture, pw->tiles_x, pw->tiles_y, &n);
                 const bool ok = write_whole(out.c_str(), bytes, n);
                 free(bytes);
                 return ok;
             });
    // Both variants use the same output path, and the fresh one is registered first. In a full run
    // the replacing benchmark therefore finds a file already in place on its first round.
    for (bool fresh : {true, false}) {
        add_save(std::string("library/blk_") + (fresh ? "save" : "replace") + sz,
                 out_path(("library-" + tag + ".blk").c_str()), fresh, blk_px,
                 [pw](const std::string &out) {
                     // Building the sprite from RGB is timed along with the write, because the
                     // ceiling's encode_blk also starts from the RGB rows.
                     C16Sprite *s = lib_blk_sprite(*pw);
                     const bool ok = lib_write(s, out);
                     c16_sprite_free(s);
                     return ok;
                 });
    }
    for (const auto &k : kinds) {
        const bool runs = k.runs;
        const C16FileType type = k.type;
        const std::string ext = std::string(".") + k.name;
        add_save(std::string("ceiling/") + k.name + "_save" + sz,
                 out_path(("ceiling-" + tag + ext).c_str()), true, frame_px,
                 [pw, runs](const std::string &out) {
                     size_t n;
                     uint8_t *bytes = encode_frames(pw->frames.data(), (int)pw->frames.size(),
                                                    FRAME_W, FRAME_H, runs, &n);
                     const bool ok = write_whole(out.c_str(), bytes, n);
                     free(bytes);
                     return ok;
                 });
        for (bool fresh : {true, false}) {
            add_save(std::string("library/") + k.name + (fresh ? "_save" : "_replace") + sz,
                     out_path(("library-" + tag + ext).c_str()), fresh, frame_px,
                     [pw, type](const std::string &out) {
                         C16Sprite *s = lib_frames_sprite(*pw, type);
                         const bool ok = lib_write(s, out);
                         c16_sprite_free(s);
                         return ok;
                     });
        }
    }
}

/* Parts of the BLK paths, to see where the time goes. */
void register_parts(const Workload &w)
{
    // The names end in a fixed /full because main passes the full workload. These figures appear
    // on the console only; summary does not look them up.
    const Workload *pw = &w;
    add("part/blk_read/full", [pw](benchmark::State &st) {
        for (auto _ : st) {
            C16Sprite *s = c16_sprite_new_from_file(pw->blk.c_str(), C16_FILE_BLK);
            if (s == NULL)
                return fail(st, "c16_sprite_new_from_file");
            c16_sprite_free(s);
        }
    });
    add("part/blk_join/full", [pw](benchmark::State &st) {
        // Read once, outside the loop, so that only the joining of tiles into rows and the release
        // of those rows are timed.
        C16Sprite *s = c16_sprite_new_from_file(pw->blk.c_str(), C16_FILE_BLK);
        if (s == NULL)
            return fail(st, "c16_sprite_new_from_file");
        const int h = pw->tiles_y * C16_BLK_TILE;
        for (auto _ : st) {
            uint8_t **rows = c16_sprite_get_blk_image(s);
            if (rows == NULL)
                break;
            free_rows(rows, h);
        }
        c16_sprite_free(s);
    });
    /* The loader's shape: the same rows a band at a time, through one
     * buffer that stays in memory already touched. */
    add("part/blk_bands/full", [pw](benchmark::State &st) {
        C16Sprite *s = c16_sprite_new_from_file(pw->blk.c_str(), C16_FILE_BLK);
        if (s == NULL || !c16_sprite_check_blk_tiles(s))
            return fail(st, "c16_sprite_new_from_file");
        const size_t row_bytes = (size_t)pw->tiles_x * C16_BLK_TILE * 3;
        // One band is 22272 * 128 = 2850816 bytes at full size. The 16 bands of a picture
        // overwrite each other in it, where the joined form allocates all 45613056 bytes anew on
        // each round.
        std::vector<uint8_t> buffer(row_bytes * C16_BLK_TILE);
        uint8_t *band[C16_BLK_TILE];
        for (int k = 0; k < C16_BLK_TILE; k++)
            band[k] = buffer.data() + k * row_bytes;
        for (auto _ : st)
            for (int y = 0; y < pw->tiles_y; y++)
                if (!c16_sprite_fill_blk_band(s, (uint16_t)y, band))
                    return fail(st, "c16_sprite_fill_blk_band");
        c16_sprite_free(s);
    });
    add("part/blk_tiles_from_rgb/full", [pw](benchmark::State &st) {
        for (auto _ : st) {
            C16Sprite *s = lib_blk_sprite(*pw);
            c16_sprite_free(s);
        }
    });
    add("part/blk_write/full", [pw](benchmark::State &st) {
        C16Sprite *s = lib_blk_sprite(*pw);
        // The file is not removed between rounds, so from the second round on this times a save
        // over an existing file.
        const std::string out = out_path("part.blk");
        for (auto _ : st)
            if (!lib_write(s, out))
                break;
        c16_sprite_free(s);
    });
}

/* Heap bytes in use, for what a read sprite holds. */
double heap_in_use()
{
    // Large blocks may be mapped outside the heap arenas, where uordblks does not count them;
    // hblkhd adds those, so big pixel buffers are not missed.
    struct mallinfo2 m = mallinfo2();
    return (double)m.uordblks + (double)m.hblkhd;
}

/* The layouts that cost most as run records, a run a pixel: 2048 x 2048
 * words alternating between 0 and a colour, as S16, as BLK (16 x 16 tiles)
 * and as C16 (one-pixel runs by turns), written by the library. */
std::string worst_file(C16FileType kind)
{
    // All three kinds hold the same number of words: 256 tiles of 128 x 128 make 4194304, just as
    // one image of 2048 x 2048 does. That keeps the read figures comparable.
    const uint16_t side = kind == C16_FILE_BLK ? C16_BLK_TILE : 2048;
    const int count = kind == C16_FILE_BLK ? 256 : 1;
    std::vector<uint16_t> words((size_t)side * side);
    std::vector<uint16_t *> rows(side);
    for (uint32_t y = 0; y < side; y++) {
        // Words are 0 where x + y is even and a colour where it is odd, so no two neighbours in a
        // row share a run. The | 1 keeps a colour from ever being 0: x = 1, y = 0 gives 0x0841 + 7
        // = 0x0848, stored as 0x0849.
        for (uint32_t x = 0; x < side; x++)
            words[(size_t)y * side + x] = (x + y) % 2 ? (uint16_t)((0x0841 + x * 7 + y * 13) | 1) : 0;
        rows[y] = &words[(size_t)y * side];
    }
    C16Image **images = (C16Image **)malloc(count * sizeof *images);
    // All tiles are made from the same rows, since what matters here is the layout and not the
    // picture.
    for (int i = 0; i < count; i++)
        images[i] = c16_image_new_with_pixels(side, side, rows.data());
    const uint32_t flags = kind == C16_FILE_C16 ? C16_FLAGS_C16 : C16_FLAGS_S16;
    C16Sprite *s = c16_sprite_new_with_data(flags, (uint16_t)count, kind,
                                            kind == C16_FILE_BLK ? 16 : 0,
                                            kind == C16_FILE_BLK ? 16 : 0, NULL, images);
    const std::string path = dir + "/worst" + (kind == C16_FILE_C16 ? ".c16" : kind == C16_FILE_S16 ? ".s16" : ".blk");
    if (!lib_write(s, path)) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        exit(1);
    }
    c16_sprite_free(s);
    return path;
}

/* Reading and releasing each worst layout, and the background of the
 * workload: the time of each, and the heap a read sprite holds beside the
 * file's size ("held" and "file", in bytes). */
void register_reads(const Workload &w)
{
    struct Read {
        const char *name;
        std::string path;
        C16FileType kind;
    };
    // The worst files are written at this point, during registration, so they are created even
    // when a filter on the command line leaves the read benchmarks out.
    const std::vector<Read> reads = {
        {"blk", w.blk, C16_FILE_BLK},
        {"worst_s16", worst_file(C16_FILE_S16), C16_FILE_S16},
        {"worst_blk", worst_file(C16_FILE_BLK), C16_FILE_BLK},
        {"worst_c16", worst_file(C16_FILE_C16), C16_FILE_C16},
    };
    for (const Read &r : reads) {
        /* Each step timed by hand, the other one done beside it. */
        for (const bool release : {false, true}) {
            const std::string name = std::string("read/") + r.name + (release ? "/release" : "/parse");
            benchmark::RegisterBenchmark(name.c_str(), [r, release](benchmark::State &st) {
                double held = 0;
                for (auto _ : st) {
                    const double before = heap_in_use();
                    const auto t0 = std::chrono::steady_clock::now();
                    C16Sprite *s = c16_sprite_new_from_file(r.path.c_str(), r.kind);
                    const auto t1 = std::chrono::steady_clock::now();
                    if (s == NULL)
                        return fail(st, "c16_sprite_new_from_file");
                    // Overwritten on each round, so the counter shows what one sprite holds and
                    // not a sum over the rounds.
                    held = heap_in_use() - before;
                    c16_sprite_free(s);
                    const auto t2 = std::chrono::steady_clock::now();
                    // Both variants read and release in each round; they differ only in which
                    // interval is handed over as the round's time.
                    st.SetIterationTime(std::chrono::duration<double>(release ? t2 - t1 : t1 - t0)
                                            .count());
                }
                struct stat sb;
                st.counters["held"] = held;
                st.counters["file"] = stat(r.path.c_str(), &sb) == 0 ? (double)sb.st_size : 0;
            })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                /* A release takes microseconds: the iterations are counted,
                 * or the reads beside them would take minutes. */
                ->Iterations(30);
        }
    }
}

/* Collects every figure while the console shows them, for the table. */
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms, cpu_ms; /* real and CPU time per iteration */
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Calling the base class keeps the normal console output; the rest only records.
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            /* With --benchmark_repetitions the median stands for the name. */
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                continue;
            std::string name = r.run_name.str();
            // Turns library/blk_load/full/real_time into library/blk_load/full. When the suffix is
            // absent, find returns npos and the name stays whole.
            name = name.substr(0, name.find("/real_time"));
            // Of several repetitions the first is kept until the median arrives; the aggregate is
            // not stopped here and overwrites it.
            if (r.run_type == Run::RT_Iteration && ms.count(name) != 0)
                continue;
            // Brings times to milliseconds: 2500 microseconds become 2.5. Any unit other than
            // milliseconds or microseconds is taken as nanoseconds.
            const double unit = r.time_unit == benchmark::kMillisecond ? 1.0
                                : r.time_unit == benchmark::kMicrosecond ? 1e-3 : 1e-6;
            ms[name] = r.GetAdjustedRealTime() * unit;
            cpu_ms[name] = r.GetAdjustedCPUTime() * unit;
        }
    }
};

// A benchmark that was filtered out or failed has no entry and yields 0.0, so callers must test a
// value before dividing by it.
double get(const Collector &c, const std::string &name, bool cpu = false)
{
    const std::map<std::string, double> &m = cpu ? c.cpu_ms : c.ms;
    auto it = m.find(name);
    return it == m.end() ? 0.0 : it->second;
}

void summary(const Collector &c)
{
    printf("\nLibrary against its ceiling (ms per call, same run; target ratio <= 2.0)\n");
    printf("%-22s %10s %10s %7s   %10s %10s %7s\n", "", "full lib", "ceiling", "ratio",
           "quarter", "ceiling", "ratio");
    const char *pairs[] = {"blk_load", "c16_load", "s16_load", "blk_save", "c16_save", "s16_save"};
    for (const char *p : pairs) {
        // Filled in the order of sizes: library full, ceiling full, library quarter, ceiling
        // quarter. With 12 ms against 8 ms the ratio prints as 1.50; a missing ceiling prints
        // 0.00.
        double v[4];
        int i = 0;
        for (const Size &s : sizes) {
            v[i++] = get(c, std::string("library/") + p + "/" + s.name);
            v[i++] = get(c, std::string("ceiling/") + p + "/" + s.name);
        }
        printf("%-22s %10.2f %10.2f %7.2f   %10.2f %10.2f %7.2f\n", p, v[0], v[1],
               v[1] > 0 ? v[0] / v[1] : 0.0, v[2], v[3], v[3] > 0 ? v[2] / v[3] : 0.0);
    }
    /* Replacing a file: the library syncs the new one before renaming it
     * over the old; the ceiling still writes a new file. */
    const char *replaces[][2] = {
        {"blk_replace", "blk_save"}, {"c16_replace", "c16_save"}, {"s16_replace", "s16_save"}};
    for (const auto &r : replaces) {
        double v[4];
        int i = 0;
        for (const Size &s : sizes) {
            v[i++] = get(c, std::string("library/") + r[0] + "/" + s.name);
            v[i++] = get(c, std::string("ceiling/") + r[1] + "/" + s.name);
        }
        printf("%-22s %10.2f %10.2f %7.2f   %10.2f %10.2f %7.2f\n", r[0], v[0], v[1],
               v[1] > 0 ? v[0] / v[1] : 0.0, v[2], v[3], v[3] > 0 ? v[2] / v[3] : 0.0);
    }
    printf("\nThe same in CPU time (a replacing save also waits for the disk)\n");
    for (const char *p : pairs) {
        double v[4];
        int i = 0;
        for (const Size &s : sizes) {
            v[i++] = get(c, std::string("library/") + p + "/" + s.name, true);
            v[i++] = get(c, std::string("ceiling/") + p + "/" + s.name, true);
        }
        printf("%-22s %10.2f %10.2f %7.2f   %10.2f %10.2f %7.2f\n", p, v[0], v[1],
               v[1] > 0 ? v[0] / v[1] : 0.0, v[2], v[3], v[3] > 0 ? v[2] / v[3] : 0.0);
    }
    printf("\nGrowth with the pixels: full / quarter (4 x the pixels; target <= 4.2)\n");
    printf("%-22s %10s %10s\n", "", "library", "ceiling");
    for (const char *p : pairs) {
        const std::string l = std::string("library/") + p, k = std::string("ceiling/") + p;
        // The quarter figures are the divisors: 40 ms at full size against 10 ms gives 4.00,
        // growth exactly in step with the pixels.
        const double lq = get(c, l + "/quarter"), kq = get(c, k + "/quarter");
        printf("%-22s %10.2f %10.2f\n", p, lq > 0 ? get(c, l + "/full") / lq : 0.0,
               kq > 0 ? get(c, k + "/full") / kq : 0.0);
    }
    // Bytes per millisecond times 1e-6 are GB/s: 3 * 15204352 bytes in 10 ms come to 4.56. The
    // file read counts 2 bytes a pixel, the size of its 5-6-5 words.
    const double n = blk_pixels(work[0]);
    printf("\nKernels (7424 x 2048 pixels): 5-6-5 to RGB %.2f GB/s of output, memcpy %.2f GB/s, "
           "reading the BLK whole %.2f GB/s\n",
           get(c, "kernel/565_to_rgb") > 0 ? 3 * n / get(c, "kernel/565_to_rgb") * 1e-6 : 0.0,
           get(c, "kernel/memcpy_rgb") > 0 ? 3 * n / get(c, "kernel/memcpy_rgb") * 1e-6 : 0.0,
           get(c, "kernel/read_whole_blk") > 0
               ? 2 * n / get(c, "kernel/read_whole_blk") * 1e-6 : 0.0);
}

// Called by nftw for each entry; a result other than 0 stops the walk.
int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

} // namespace

int main(int argc, char **argv)
{
    // Must be a writable array, because mkdtemp replaces the X characters in place with the name
    // it created.
    char tmpl[] = "/tmp/bench-sprites-XXXXXX";
    if (mkdtemp(tmpl) == NULL) {
        perror("mkdtemp");
        return 1;
    }
    dir = tmpl;
    // Runs before the test of argv[1] because it removes the benchmark options it recognises, so
    // --no-checks may also follow them on the command line.
    benchmark::Initialize(&argc, argv);
    /* --no-checks: for profiling one benchmark alone (under callgrind, say). */
    const bool checks = !(argc > 1 && strcmp(argv[1], "--no-checks") == 0);
    // Comes before the checks and the registration, which already read the paths, the grid and the
    // frame count.
    for (int i = 0; i < 2; i++)
        make_workload(work[i], sizes[i]);
    const int failures = checks ? run_checks() : 0;
    register_kernels(work[0]);
    for (int i = 0; i < 2; i++)
        register_workload(work[i], sizes[i].name);
    register_parts(work[0]);
    register_reads(work[0]);

    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    summary(collector);
    benchmark::Shutdown();

    for (int i = 0; i < 2; i++) {
        // Only now can the pictures go, since the save benchmarks read them until the run is over.
        rows_free(work[i].picture, work[i].tiles_y * C16_BLK_TILE);
        for (uint8_t **f : work[i].frames)
            rows_free(f, FRAME_H);
    }
    // FTW_DEPTH visits the contents before the directory itself, which can only be removed once
    // empty. FTW_PHYS keeps the walk from following symbolic links.
    nftw(dir.c_str(), remove_entry, 8, FTW_DEPTH | FTW_PHYS);
    // Only mismatches in the checks set the status; a poor ratio or a failed benchmark does not.
    return failures == 0 ? 0 : 1;
}
