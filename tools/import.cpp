/* import: PNGs to the frames of one sprite, one PNG to a background, or
 * with --each one sprite per PNG. */
#include <atomic>
#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "claims.h"
#include "commands.h"
#include "files.h"
#include "jobs.h"
#include "report.h"
#include "spritecore/kinds.h"
#include "work.h"

namespace {

/* What prepare leaves for finish.  Frames come as their words: the rule
 * runs on the job's thread, and only the library's part, the runs and the
 * sprite, waits for the thread that writes, which holds the core lock then
 * anyway; the jobs never take it for frames. */
struct Decoded {
    Picture picture{0, 0, 4, NULL};  /* the size alone, once used */
    FrameWords words{0, 0, NULL};    /* frames */
    C16Sprite *sprite = NULL;        /* a background */
    FrameStats stats;
    std::string reason;
};

std::string size_text(uint32_t w, uint32_t h)
{
    return std::to_string(w) + " x " + std::to_string(h);
}

// The result of png_frame_words is not passed on: finish judges by whether words or sprite was
// filled, and takes d->reason if neither was.
void decode_one(const Options &opts, const std::string &file, C16FileType kind, Decoded *d)
{
    if (kind == C16_FILE_BLK) {
        d->sprite = background_of_png(file, opts.background, opts.jobs > 1, &d->picture.width,
                                      &d->picture.height, &d->reason, progress_fraction);
        return;
    }
    png_frame_words(file, opts.image, &d->stats, &d->words, &d->reason, progress_fraction);
}

// Turns a failed allocation into an ordinary failure of this one file, with a reason finish can
// report.
void decode_guarded(const Options &opts, const std::string &file, C16FileType kind, Decoded *d)
{
    try {
        decode_one(opts, file, kind, d);
    } catch (const std::bad_alloc &) {
        d->reason = "not enough memory";
    }
}

/* The frame of d's words, NULL with d->reason set (call under the core
 * lock). */
C16Image *take_frame(Decoded *d)
{
    // Decoding has failed or was skipped, so d->reason stays as decoding left it.
    if (d->words.words == NULL)
        return NULL;
    C16Image *frame = frame_from_words(d->words, &d->reason);
    // Released whether or not a frame was made. decoded_free releases the same words again later,
    // so this relies on frame_words_free allowing a second call.
    frame_words_free(&d->words);
    return frame;
}

// Takes the core lock itself, so the caller must not hold it. A sprite that is to live on must
// first be moved out of d.
void decoded_free(Decoded *d)
{
    picture_free(&d->picture);
    frame_words_free(&d->words);
    std::lock_guard<std::mutex> g(core_lock());
    c16_sprite_free(d->sprite);
    d->sprite = NULL;
}

std::string output_label(const std::string &out)
{
    return out == "-" ? "standard output" : out;
}

// Each PNG succeeds or fails alone: a failure sets the status to 1 and the remaining files are
// still converted. Without a chosen kind the sprites are C16.
int import_each(const Options &opts, const std::vector<std::string> &files, Claims *claims)
{
    C16FileType kind = opts.kind != C16_FILE_INVALID ? opts.kind : (C16FileType)C16_FILE_C16;
    std::string suffix = std::string(".") + kind_extension(kind);
    size_t n = files.size();
    std::vector<Decoded> items(n);
    int status = 0;
    progress_start(n);
    auto prepare = [&](size_t i) { decode_guarded(opts, files[i], kind, &items[i]); };
    auto finish = [&](size_t i) {
        Decoded &d = items[i];
        std::string out = output_name(files[i], opts.output, suffix);
        // Only frames come as words; a background already has its sprite. The lock ends with this
        // block because decoded_free below takes it again.
        if (d.words.words != NULL) {
            std::lock_guard<std::mutex> g(core_lock());
            C16Image *frame = take_frame(&d);
            // If this fails, d.sprite stays NULL and d.reason is set, so the check below reports
            // it like a failed decode.
            if (frame != NULL)
                d.sprite = sprite_of_frames(kind, &frame, 1, &d.reason);
        }
        if (d.sprite == NULL) {
            report_failure(files[i], d.reason);
            status = 1;
        } else {
            std::string what = kind == C16_FILE_BLK
                                   ? size_text(d.picture.width, d.picture.height)
                                   : "1 frame";
            if (put_sprite(claims, d.sprite, out, files[i], what))
                report_warning(out, stats_warning(d.stats));
            else
                status = 1;
        }
        decoded_free(&d);
    };
    run_in_order(n, opts.jobs, [&](size_t i) { progress_item(i, files[i]); }, prepare, finish);
    progress_end();
    return status;
}

// All PNGs go into one output, so a single failure means nothing is written. The work runs in
// three stages: decode and collect, build the sprite, then release what is left over and write.
int import_one(const Options &opts, const std::vector<std::string> &files, Claims *claims)
{
    C16FileType kind = opts.output == "-" ? opts.kind : kind_from_name(opts.output.c_str());
    if (kind == C16_FILE_BLK && files.size() != 1) {
        report_failure(opts.output, "a BLK file is made from exactly one PNG, not " +
                                        std::to_string(files.size()));
        return 1;
    }
    // Asked before any decoding, so a refused output costs no work.
    if (!output_allowed(*claims, opts.output))
        return 1;
    /* A shell's walk_*.png sorts walk_10 before walk_2: frames in an order
     * nobody meant, unless told. */
    for (size_t i = 1; i < files.size(); i++)
        if (natural_less(files[i], files[i - 1]) && files[i - 1] < files[i]) {
            report_warning(output_label(opts.output),
                           "the PNGs are frames in the order given, " + files[i - 1] +
                               " before " + files[i] +
                               "; a folder or a quoted pattern ('walk_*.png') gives them in "
                               "numeric order");
            break;
        }
    size_t n = files.size();
    std::vector<Decoded> items(n);
    std::vector<C16Image *> frames;
    FrameStats stats;
    /* Set by finish, read by the jobs: once a file failed, the rest are
     * not decoded. */
    std::atomic<bool> ok{true};
    progress_start(n);
    auto prepare = [&](size_t i) {
        if (ok)
            decode_guarded(opts, files[i], kind, &items[i]);
    };
    // Frames are appended in the order of these calls, so they must come by rising i for the
    // sprite to match the files. The list and the totals have no lock of their own, so two calls
    // must not overlap.
    auto finish = [&](size_t i) {
        Decoded &d = items[i];
        C16Image *frame = NULL;
        // Done even after a failure: files already decoded still become frames here and are
        // released with the others at the end.
        if (d.words.words != NULL) {
            std::lock_guard<std::mutex> g(core_lock());
            frame = take_frame(&d);
        }
        // A background has a sprite but no frame, so both must be missing for a failure. Testing
        // ok first means only the first failed file is reported, not those skipped because of it.
        if (ok && frame == NULL && d.sprite == NULL) {
            report_failure(files[i], d.reason);
            ok = false;
        }
        if (frame != NULL)
            frames.push_back(frame);
        stats.dark_made_transparent += d.stats.dark_made_transparent;
        stats.faint_made_transparent += d.stats.faint_made_transparent;
        stats.partial_made_opaque += d.stats.partial_made_opaque;
    };
    run_in_order(n, opts.jobs, [&](size_t i) { progress_item(i, files[i]); }, prepare, finish);
    progress_end();

    C16Sprite *sprite = NULL;
    std::string reason, what;
    if (ok && kind == C16_FILE_BLK) {
        sprite = items[0].sprite;
        // Ownership moves to the local sprite; otherwise decoded_free would release it before it
        // is written.
        items[0].sprite = NULL;
        what = size_text(items[0].picture.width, items[0].picture.height);
    } else if (ok) {
        std::lock_guard<std::mutex> g(core_lock());
        sprite = sprite_of_frames(kind, frames.data(), (uint32_t)frames.size(), &reason);
        // sprite_of_frames has taken the frames, even if it failed. Clearing the list keeps the
        // loop below from releasing them a second time.
        frames.clear();
        if (sprite == NULL)
            report_failure(output_label(opts.output), reason);
        what = std::to_string(n) + (n == 1 ? " frame" : " frames");
    }
    // Runs without the core lock, which decoded_free takes for each item.
    for (Decoded &d : items)
        decoded_free(&d);
    {
        std::lock_guard<std::mutex> g(core_lock());
        // The list still holds frames only when some file failed and no sprite was built.
        for (C16Image *f : frames)
            c16_image_free(f);
    }
    // The cause was already reported, by finish or after sprite_of_frames.
    if (sprite == NULL)
        return 1;
    ok = put_sprite(claims, sprite, opts.output, files[0], what);
    if (ok)
        report_warning(output_label(opts.output), stats_warning(stats));
    std::lock_guard<std::mutex> g(core_lock());
    c16_sprite_free(sprite);
    return ok ? 0 : 1;
}

} // namespace

// Settles the list of files and checks the folders before any PNG is decoded, then hands over to
// one of the two ways of importing.
int command_import(const Options &opts)
{
    std::vector<std::string> files;
    std::string bad;
    if (!expand_inputs(opts.files, &files, &bad)) {
        // expand_inputs gives back only the argument, so its type decides which message fits.
        report_failure(bad, is_folder(bad) ? "the folder holds no PNG file"
                                           : "no file matches the pattern");
        return 1;
    }
    for (const std::string &f : files) {
        // Catches folders that expand_inputs passed through because their names end in .png.
        if (f != "-" && is_folder(f)) {
            report_failure(f, "it is a folder, not a PNG file");
            return 1;
        }
    }
    // Only --each needs a folder here; otherwise the output names the sprite file itself.
    if (opts.each && opts.have_output && !is_folder(opts.output)) {
        report_failure(opts.output, "the folder does not exist");
        return 1;
    }
    Claims claims = input_claims(opts, files);
    return opts.each ? import_each(opts, files, &claims) : import_one(opts, files, &claims);
}
