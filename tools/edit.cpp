/* edit: frames of a C16 or S16 file deleted, replaced, inserted, appended
 * or moved, the file written back in its place.  The frames left alone are
 * the records the library read, written again as they were read, so their
 * bytes stay as they were; only new frames go through the savers' rule. */
#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "claims.h"
#include "commands.h"
#include "jobs.h"
#include "report.h"
#include "spritecore/kinds.h"
#include "work.h"

namespace {

/* A new frame from a PNG, NULL with *reason set. */
C16Image *frame_of_png(const Options &opts, const std::string &png, FrameStats *stats,
                       std::string *reason)
{
    FrameWords words;
    if (!png_frame_words(png, opts.image, stats, &words, reason, OnProgress()))
        return NULL;
    std::lock_guard<std::mutex> g(core_lock());
    C16Image *frame = frame_from_words(words, reason);
    frame_words_free(&words);
    return frame;
}

std::string no_frame(unsigned index, size_t count)
{
    return "there is no frame " + std::to_string(index) + ": the sprite has " +
           std::to_string(count) + " frame" + (count == 1 ? "" : "s") + " by then";
}

/* One step on frames; false with *reason (and *about, the file it is
 * about) set.  Frames taken out go to *dropped. */
bool apply(const Options &opts, const EditStep &step, std::vector<C16Image *> *frames,
           std::vector<C16Image *> *dropped, FrameStats *stats, std::string *about,
           std::string *reason)
{
    size_t count = frames->size();
    switch (step.kind) {
    case EditStep::DELETE:
        if (step.frames.back() >= count) {
            *reason = no_frame(step.frames.back(), count);
            return false;
        }
        for (size_t k = step.frames.size(); k-- > 0;) {
            dropped->push_back((*frames)[step.frames[k]]);
            frames->erase(frames->begin() + step.frames[k]);
        }
        return true;
    case EditStep::MOVE: {
        if (step.index >= count || step.to >= count) {
            *reason = no_frame(std::max(step.index, step.to), count);
            return false;
        }
        C16Image *f = (*frames)[step.index];
        frames->erase(frames->begin() + step.index);
        frames->insert(frames->begin() + step.to, f);
        return true;
    }
    case EditStep::REPLACE:
    case EditStep::INSERT:
    case EditStep::APPEND: {
        size_t at = step.kind == EditStep::APPEND ? count : step.index;
        if ((step.kind == EditStep::REPLACE && at >= count) || at > count) {
            *reason = no_frame(step.index, count);
            return false;
        }
        C16Image *made = frame_of_png(opts, step.png, stats, reason);
        if (made == NULL) {
            *about = step.png;
            return false;
        }
        if (step.kind == EditStep::REPLACE) {
            dropped->push_back((*frames)[at]);
            (*frames)[at] = made;
        } else {
            frames->insert(frames->begin() + at, made);
        }
        return true;
    }
    }
    return false;
}

} // namespace

int command_edit(const Options &opts)
{
    const std::string &file = opts.files[0];
    C16FileType kind = kind_from_name(file.c_str());
    std::string out = opts.have_output ? opts.output : file;
    Claims claims;
    claims.force = opts.force;
    /* In place is what edit is for; elsewhere, the usual claims. */
    if (opts.have_output)
        claims_add_input(&claims, file);
    if (opts.have_output && !output_allowed(claims, out))
        return 1;
    std::string reason, about = file;
    C16Sprite *sprite = open_sprite(file, kind, &reason);
    if (sprite == NULL) {
        report_failure(file, reason);
        return 1;
    }
    /* Opening makes 5-5-5 words 5-6-5: written back, every frame would
     * change. */
    if ((stored_flags(file, sprite) & 1u) == 0) {
        std::lock_guard<std::mutex> g(core_lock());
        c16_sprite_free(sprite);
        report_failure(file, "its pixels are 5-5-5, which edit would turn into 5-6-5 in every "
                             "frame: convert it first (sprite-tool convert)");
        return 1;
    }
    std::vector<C16Image *> frames(sprite->images, sprite->images + sprite->count);
    std::vector<C16Image *> dropped;
    FrameStats stats;
    bool ok = true;
    try {
        for (const EditStep &step : opts.edits)
            if (!(ok = apply(opts, step, &frames, &dropped, &stats, &about, &reason)))
                break;
    } catch (const std::bad_alloc &) {
        ok = false;
        reason = "not enough memory";
    }
    C16Sprite *edited = NULL;
    {
        std::lock_guard<std::mutex> g(core_lock());
        /* The frames now belong to the new list, the old sprite's record
         * alone goes; dropped frames with it. */
        auto original = [&](C16Image *f) {
            return std::find(sprite->images, sprite->images + sprite->count, f) !=
                   sprite->images + sprite->count;
        };
        if (ok) {
            for (uint16_t i = 0; i < sprite->count; i++)
                sprite->images[i] = NULL;
            c16_sprite_free(sprite);
            for (C16Image *f : dropped)
                c16_image_free(f);
            edited = sprite_of_frames(kind, frames.data(), (uint32_t)frames.size(), &reason);
            about = out;
        } else {
            for (const std::vector<C16Image *> *list : {&frames, &dropped})
                for (C16Image *f : *list)
                    if (!original(f))
                        c16_image_free(f);
            c16_sprite_free(sprite);
        }
    }
    if (edited == NULL) {
        report_failure(about, reason);
        return 1;
    }
    size_t n = frames.size();
    if (!opts.have_output)
        claims.force = true;
    ok = put_sprite(&claims, edited, out, file, std::to_string(n) + (n == 1 ? " frame" : " frames"));
    if (ok)
        report_warning(out, stats_warning(stats));
    std::lock_guard<std::mutex> g(core_lock());
    c16_sprite_free(edited);
    return ok ? 0 : 1;
}
