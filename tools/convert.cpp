/* convert: C16 to S16 and back, as opening a file in one plug-in and saving
 * it with the other: every frame through RGBA and the savers' rule. */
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

// What convert_prepare leaves for finish, one per input. A NULL sprite means the input failed and
// reason says why; otherwise finish owns the sprite and releases it after writing.
struct Converted {
    C16Sprite *sprite = NULL;
    FrameStats stats;
    std::string reason;
};

// Each early return leaves c->sprite NULL with the cause in c->reason, which is how finish
// recognises a failure.
void convert_prepare(const Options &opts, const std::string &file, Converted *c)
{
    C16FileType kind = input_kind(opts, file, &c->reason);
    if (kind == C16_FILE_INVALID)
        return;
    if (kind == C16_FILE_BLK) {
        c->reason = "a BLK file holds a background, not frames: use export";
        return;
    }
    C16Sprite *sprite = open_sprite(file, kind, &c->reason);
    if (sprite == NULL)
        return;
    // Held to the end of the function, so reading the frames, releasing the old sprite and
    // building the new one are one locked stretch.
    std::lock_guard<std::mutex> g(core_lock());
    std::vector<C16Image *> frames;
    bool ok = true;
    for (uint16_t i = 0; ok && i < sprite->count; i++) {
        Picture rgba;
        ok = frame_picture(sprite->images[i], &rgba, &c->reason);
        // After a failed read made is NULL, which ends the loop with the read's reason kept. The
        // picture is released on either path.
        C16Image *made = ok ? frame_from_picture(rgba, opts.image, &c->stats, &c->reason) : NULL;
        ok = made != NULL;
        if (ok)
            frames.push_back(made);
        picture_free(&rgba);
    }
    // The new frames were built from the RGBA pictures, so the source can go before they are
    // assembled.
    c16_sprite_free(sprite);
    // sprite_of_frames takes the frames over, so nothing here releases them afterwards, even if it
    // returns NULL. Only an incomplete list is released below.
    if (ok)
        c->sprite = sprite_of_frames(opts.to, frames.data(), (uint32_t)frames.size(), &c->reason);
    else
        for (C16Image *f : frames)
            c16_image_free(f);
}

} // namespace

int command_convert(const Options &opts)
{
    if (opts.have_output && !is_folder(opts.output)) {
        report_failure(opts.output, "the folder does not exist");
        return 1;
    }
    Claims claims = input_claims(opts, opts.files);
    std::string suffix = std::string(".") + kind_extension(opts.to);
    std::vector<Converted> items(opts.files.size());
    int status = 0;
    auto prepare = [&](size_t i) { convert_prepare(opts, opts.files[i], &items[i]); };
    auto finish = [&](size_t i) {
        Converted &c = items[i];
        const std::string &file = opts.files[i];
        // Standard input goes to standard output even when an output folder was given.
        std::string out = file == "-" ? "-" : output_name(file, opts.output, suffix);
        if (c.sprite == NULL) {
            report_failure(file, c.reason);
            status = 1;
            return;
        }
        unsigned count = c.sprite->count;
        if (put_sprite(&claims, c.sprite, out, file,
                       std::to_string(count) + (count == 1 ? " frame" : " frames")))
            report_warning(out == "-" ? "standard output" : out, stats_warning(c.stats));
        else
            status = 1;
        std::lock_guard<std::mutex> g(core_lock());
        c16_sprite_free(c.sprite);
        c.sprite = NULL;
    };
    each_input(opts, opts.files, items, prepare, finish);
    return status;
}
