/* export: each frame of a sprite, or a whole background, as a PNG. */
#include <mutex>
#include <vector>

#include "claims.h"
#include "commands.h"
#include "files.h"
#include "jobs.h"
#include "report.h"
#include "spritecore/background.h"
#include "work.h"

namespace {

// One PNG to be written. name and what are filled in after decoding; the encoder is then given png
// and reason to fill.
struct Exported {
    std::string name;  /* output file */
    std::string what;  /* "64 x 96" */
    PngData png;
    std::string reason; /* a failure of this output alone */
};

// outputs[k] belongs to the k-th decoded picture. A decoding failure drops all of the input's
// outputs, an encoding failure costs just the one.
struct ExportItem {
    std::string reason; /* the input failed */
    std::vector<Exported> outputs;
};

/* The sprite's pictures, PNG-encoded; the library under the lock, the
 * encoding outside it. */
void export_prepare(const Options &opts, const std::string &file, ExportItem *item)
{
    C16FileType kind = input_kind(opts, file, &item->reason);
    if (kind == C16_FILE_INVALID)
        return;
    C16Sprite *sprite = open_sprite(file, kind, &item->reason);
    if (sprite == NULL)
        return;
    std::vector<Picture> pictures;
    // Decoding a background counts as the first half of the item's progress, encoding as the
    // second.
    OnProgress half = [](double d) { progress_fraction(d / 2); };
    {
        std::lock_guard<std::mutex> g(core_lock());
        if (kind == C16_FILE_BLK) {
            Picture p;
            if (background_picture(sprite, &p, &item->reason, half)) {
                // The vector takes over the pixels; the encoding loop at the end frees them.
                // Pictures and outputs are pushed in pairs so that their indices match.
                pictures.push_back(p);
                item->outputs.push_back({output_name(file, opts.output, ".png"),
                                         std::to_string(p.width) + " x " +
                                             std::to_string(p.height),
                                         PngData(), std::string()});
            }
        } else {
            std::vector<unsigned> frames = opts.frames;
            if (frames.empty())
                for (unsigned i = 0; i < sprite->count; i++)
                    frames.push_back(i);
            // The list is sorted, so testing its last entry covers the rest: with 12 frames, 11
            // passes and 12 is refused. A sprite without frames leaves the list empty, and back()
            // must not be called on it.
            if (!frames.empty() && frames.back() >= sprite->count)
                item->reason = "there is no frame " + std::to_string(frames.back()) +
                               ": the sprite has " + std::to_string(sprite->count) + " frame" +
                               (sprite->count == 1 ? "" : "s");
            for (size_t k = 0; item->reason.empty() && k < frames.size(); k++) {
                Picture p;
                if (!frame_picture(sprite->images[frames[k]], &p, &item->reason))
                    break;
                pictures.push_back(p);
                // The number's width follows the sprite's whole count, not the frames chosen:
                // frame 3 of 12 gives "_03.png" in a full export and in a partial one.
                std::string suffix = "_" + frame_number(frames[k], sprite->count) + ".png";
                item->outputs.push_back({output_name(file, opts.output, suffix),
                                         std::to_string(p.width) + " x " +
                                             std::to_string(p.height),
                                         PngData(), std::string()});
            }
        }
        c16_sprite_free(sprite);
    }
    // If the sixth frame fails, five pictures are already decoded. Dropping the outputs keeps a
    // partial set from being written, while the loop below still runs over the five pictures to
    // free them.
    if (!item->reason.empty())
        item->outputs.clear();
    for (size_t k = 0; k < pictures.size(); k++) {
        if (k < item->outputs.size()) {
            // Each picture gets an equal share of the second half: with four pictures, the second
            // one half encoded gives 0.5 + 1.5 / 8 = 0.6875.
            OnProgress second = [&](double d) {
                progress_fraction(0.5 + (k + d) / (2.0 * pictures.size()));
            };
            png_encode(pictures[k], opts.png, &item->outputs[k].png, &item->outputs[k].reason,
                       second);
        }
        picture_free(&pictures[k]);
    }
}

} // namespace

int command_export(const Options &opts)
{
    // "-" means standard output here, so it is let past the folder test.
    if (opts.have_output && opts.output != "-" && !is_folder(opts.output)) {
        report_failure(opts.output, "the folder does not exist");
        return 1;
    }
    Claims claims;
    claims.force = opts.force;
    for (const std::string &f : opts.files)
        claims_add_input(&claims, f);
    size_t n = opts.files.size();
    // Sized before the run, so the pointers given to export_prepare stay valid.
    std::vector<ExportItem> items(n);
    int status = 0;
    progress_start(n);
    auto prepare = [&](size_t i) { export_prepare(opts, opts.files[i], &items[i]); };
    auto finish = [&](size_t i) {
        ExportItem &item = items[i];
        if (!item.reason.empty()) {
            report_failure(opts.files[i], item.reason);
            status = 1;
        }
        if (opts.output == "-" && item.outputs.size() > 1) {
            report_failure(opts.files[i], "standard output takes one picture: choose a frame "
                                          "with --frames");
            status = 1;
            item.outputs.clear();
        }
        for (Exported &e : item.outputs) {
            // With "-" as the output, e.name was built as if "-" were a folder, so it has to be
            // replaced before use.
            std::string out = opts.output == "-" ? "-" : e.name;
            if (!e.reason.empty()) {
                report_failure(out, e.reason);
                status = 1;
            } else if (!put_png(&claims, e.png, out, opts.files[i], e.what)) {
                status = 1;
            }
            // Released after success and failure alike, so the encoded data lasts no longer than
            // its own turn.
            png_data_free(&e.png);
        }
        item.outputs.clear();
    };
    run_in_order(n, opts.jobs, [&](size_t i) { progress_item(i, opts.files[i]); }, prepare, finish);
    progress_end();
    return status;
}
