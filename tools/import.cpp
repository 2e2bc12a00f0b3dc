/* import: PNGs to the frames of one sprite, one PNG to a background, or
 * with --each one sprite per PNG. */
#include <mutex>
#include <vector>

#include "claims.h"
#include "commands.h"
#include "files.h"
#include "jobs.h"
#include "report.h"
#include "spritecore/kinds.h"
#include "work.h"

namespace {

// What one input leaves behind between its prepare and its finish step. The entry owns its
// picture, frame and sprite until a pointer is moved out and set to NULL; decoded_free releases
// whatever is still there.
struct Decoded {
    Picture picture{0, 0, 4, NULL};
    C16Image *frame = NULL;   /* frames */
    C16Sprite *sprite = NULL; /* --each, or a background */
    FrameStats stats;
    std::string reason;
};

std::string size_text(uint32_t w, uint32_t h)
{
    return std::to_string(w) + " x " + std::to_string(h);
}

/* One PNG, decoded outside the lock, made a frame or a sprite under it. */
void decode_one(const Options &opts, const std::string &file, C16FileType kind, bool whole,
                Decoded *d)
{
    // A failed decode leaves frame and sprite both NULL, which is how the finish steps recognise a
    // failed item; reason then holds the text to report.
    if (!open_png(file, &d->picture, &d->reason, progress_fraction))
        return;
    std::lock_guard<std::mutex> g(core_lock());
    if (kind == C16_FILE_BLK) {
        d->sprite = background_of_picture(d->picture, opts.background, &d->reason, NULL);
    } else {
        d->frame = frame_from_picture(d->picture, opts.image, &d->stats, &d->reason);
        if (d->frame != NULL && whole) {
            d->sprite = sprite_of_frames(kind, &d->frame, 1, &d->reason);
            // The frame counts as handed to sprite_of_frames whether or not a sprite came back, so
            // the pointer is dropped in both cases; decoded_free would otherwise free it again.
            d->frame = NULL;
        }
    }
}

// Takes the core lock itself, so the caller must not hold it: std::mutex is not recursive.
void decoded_free(Decoded *d)
{
    picture_free(&d->picture);
    std::lock_guard<std::mutex> g(core_lock());
    c16_image_free(d->frame);
    c16_sprite_free(d->sprite);
    d->frame = NULL;
    d->sprite = NULL;
}

std::string output_label(const std::string &out)
{
    return out == "-" ? "standard output" : out;
}

int import_each(const Options &opts, const std::vector<std::string> &files, Claims *claims)
{
    C16FileType kind = opts.kind != C16_FILE_INVALID ? opts.kind : (C16FileType)C16_FILE_C16;
    std::string suffix = std::string(".") + kind_extension(kind);
    size_t n = files.size();
    std::vector<Decoded> items(n);
    int status = 0;
    progress_start(n);
    // Each call writes just its own element of items, whose size is fixed beforehand, so the
    // threads need no lock for the results.
    auto prepare = [&](size_t i) { decode_one(opts, files[i], kind, true, &items[i]); };
    // Runs on the calling thread in index order, so status and claims are touched by one thread
    // only.
    auto finish = [&](size_t i) {
        Decoded &d = items[i];
        std::string out = output_name(files[i], opts.output, suffix);
        if (d.sprite == NULL) {
            report_failure(files[i], d.reason);
            status = 1;
        } else {
            std::string what = kind == C16_FILE_BLK
                                   ? size_text(d.picture.width, d.picture.height)
                                   : "1 frame";
            if (put_sprite(claims, d.sprite, out, files[i], what))
                report_warning(out, frame_stats_warning(d.stats));
            else
                status = 1;
        }
        // Released item by item rather than after the run, so a long list of PNGs keeps few
        // pictures in memory.
        decoded_free(&d);
    };
    run_in_order(n, opts.jobs, [&](size_t i) { progress_item(i, files[i]); }, prepare, finish);
    progress_end();
    return status;
}

int import_one(const Options &opts, const std::vector<std::string> &files, Claims *claims)
{
    C16FileType kind = opts.output == "-" ? opts.kind : kind_from_name(opts.output.c_str());
    // main cannot count what a pattern or a folder will give and lets it through. A pattern that
    // matched three PNGs is refused here, after the expansion.
    if (kind == C16_FILE_BLK && files.size() != 1) {
        report_failure(opts.output, "a BLK file is made from exactly one PNG, not " +
                                        std::to_string(files.size()));
        return 1;
    }
    // Asked before decoding, so a refused output costs no work on the PNGs.
    if (!output_allowed(*claims, opts.output))
        return 1;
    size_t n = files.size();
    std::vector<Decoded> items(n);
    std::vector<C16Image *> frames;
    FrameStats stats;
    bool ok = true;
    progress_start(n);
    auto prepare = [&](size_t i) {
        if (ok)
            decode_one(opts, files[i], kind, false, &items[i]);
    };
    auto finish = [&](size_t i) {
        Decoded &d = items[i];
        if (ok && d.frame == NULL && d.sprite == NULL) {
            report_failure(files[i], d.reason);
            ok = false;
        }
        // Frames are collected even after another item failed; the loop near the end of the
        // function then frees them.
        if (d.frame != NULL) {
            frames.push_back(d.frame);
            d.frame = NULL;
        }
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
        // The sprite now belongs to this function, and the decoded_free loop below must not find
        // it.
        items[0].sprite = NULL;
        what = size_text(items[0].picture.width, items[0].picture.height);
    } else if (ok) {
        // The lock has to end with this branch, because decoded_free takes it again below.
        std::lock_guard<std::mutex> g(core_lock());
        sprite = sprite_of_frames(kind, frames.data(), (uint32_t)frames.size(), &reason);
        // sprite_of_frames has taken the frames over even if it returned NULL; entries left in the
        // list would be freed a second time below.
        frames.clear();
        if (sprite == NULL)
            report_failure(output_label(opts.output), reason);
        what = std::to_string(n) + (n == 1 ? " frame" : " frames");
    }
    for (Decoded &d : items)
        decoded_free(&d);
    {
        std::lock_guard<std::mutex> g(core_lock());
        for (C16Image *f : frames)
            c16_image_free(f);
    }
    // The cause has been reported by now, either by finish or after sprite_of_frames.
    if (sprite == NULL)
        return 1;
    ok = put_sprite(claims, sprite, opts.output, files[0], what);
    if (ok)
        report_warning(output_label(opts.output), frame_stats_warning(stats));
    std::lock_guard<std::mutex> g(core_lock());
    c16_sprite_free(sprite);
    return ok ? 0 : 1;
}

} // namespace

int command_import(const Options &opts)
{
    std::vector<std::string> files;
    std::string bad;
    if (!expand_inputs(opts.files, &files, &bad)) {
        report_failure(bad, is_folder(bad) ? "the folder holds no PNG file"
                                           : "no file matches the pattern");
        return 1;
    }
    for (const std::string &f : files) {
        if (f != "-" && is_folder(f)) {
            report_failure(f, "it is a folder, not a PNG file");
            return 1;
        }
    }
    if (opts.each && opts.have_output && !is_folder(opts.output)) {
        report_failure(opts.output, "the folder does not exist");
        return 1;
    }
    Claims claims;
    claims.force = opts.force;
    // Inputs are registered before any output is made, so the first PNG's output cannot replace an
    // input that comes later in the list.
    for (const std::string &f : files)
        claims_add_input(&claims, f);
    return opts.each ? import_each(opts, files, &claims) : import_one(opts, files, &claims);
}
