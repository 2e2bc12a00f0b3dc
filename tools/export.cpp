/* export: each frame of a sprite, or a whole background, as a PNG. */
#include <mutex>
#include <new>
#include <vector>

#include "claims.h"
#include "commands.h"
#include "files.h"
#include "jobs.h"
#include "report.h"
#include "spritecore/background.h"
#include "spritecore/reading.h"
#include "work.h"

namespace {

struct Exported {
    std::string name;  /* output file */
    std::string what;  /* "64 x 96" */
    PngData png;
    std::string reason; /* a failure of this output alone */
};

struct ExportItem {
    std::string reason; /* the input failed */
    std::string warning;
    std::vector<Exported> outputs;
};

std::string size_text(uint32_t w, uint32_t h)
{
    return std::to_string(w) + " x " + std::to_string(h);
}

/* Each picture is encoded as its rows are made, a band at a time, so that
 * memory holds the sprite and one band, never a whole picture. */
void encode_background(const Options &opts, C16Sprite *sprite, Exported *e)
{
    PngSource source;
    background_extent(sprite, &source.width, &source.height);
    source.channels = 3;
    source.band_rows = C16_BLK_TILE;
    source.fill = [&](uint32_t first, uint32_t, uint8_t *band, size_t stride,
                      std::string *why) {
        uint8_t *rows[C16_BLK_TILE];
        for (uint32_t k = 0; k < C16_BLK_TILE; k++)
            rows[k] = band + k * stride;
        std::lock_guard<std::mutex> g(core_lock());
        return background_band_to_rgb(sprite, first / C16_BLK_TILE, rows, why);
    };
    e->what = size_text(source.width, source.height);
    png_encode_bands(source, opts.png, &e->png, &e->reason, progress_fraction);
}

void encode_frame(const Options &opts, C16Image *frame, Exported *e, const OnProgress &progress)
{
    PngSource source;
    source.width = frame->width;
    source.height = frame->height;
    source.fill = [&](uint32_t first, uint32_t count, uint8_t *band, size_t stride,
                      std::string *why) {
        std::lock_guard<std::mutex> g(core_lock());
        return frame_band_to_rgba(frame, first, count, band, stride, why);
    };
    e->what = size_text(source.width, source.height);
    png_encode_bands(source, opts.png, &e->png, &e->reason, progress);
}

void export_prepare(const Options &opts, const std::string &file, ExportItem *item)
{
    C16FileType kind = input_kind(opts, file, &item->reason);
    if (kind == C16_FILE_INVALID)
        return;
    C16Sprite *sprite = open_sprite(file, kind, &item->reason);
    if (sprite == NULL)
        return;
    if (kind == C16_FILE_BLK) {
        if (!opts.frames.empty())
            item->warning = "--frames has no use for a background: all of it was written";
        item->outputs.push_back({output_name(file, opts.output, ".png"), "", PngData(), ""});
        encode_background(opts, sprite, &item->outputs.back());
    } else {
        std::vector<unsigned> frames = selected_frames(opts, sprite, &item->reason);
        for (size_t k = 0; k < frames.size(); k++) {
            std::string suffix = "_" + frame_number(frames[k], sprite->count) + ".png";
            item->outputs.push_back({output_name(file, opts.output, suffix), "", PngData(), ""});
            OnProgress part = [&](double d) { progress_fraction((k + d) / frames.size()); };
            encode_frame(opts, sprite->images[frames[k]], &item->outputs.back(), part);
        }
    }
    std::lock_guard<std::mutex> g(core_lock());
    c16_sprite_free(sprite);
}

} // namespace

int command_export(const Options &opts)
{
    if (opts.have_output && opts.output != "-" && !is_folder(opts.output)) {
        report_failure(opts.output, "the folder does not exist");
        return 1;
    }
    Claims claims;
    claims.force = opts.force;
    for (const std::string &f : opts.files)
        claims_add_input(&claims, f);
    size_t n = opts.files.size();
    std::vector<ExportItem> items(n);
    int status = 0;
    progress_start(n);
    auto prepare = [&](size_t i) {
        try {
            export_prepare(opts, opts.files[i], &items[i]);
        } catch (const std::bad_alloc &) {
            items[i].reason = "not enough memory";
        }
    };
    auto finish = [&](size_t i) {
        ExportItem &item = items[i];
        if (!item.reason.empty()) {
            report_failure(opts.files[i], item.reason);
            status = 1;
        }
        report_warning(opts.files[i], item.warning);
        if (opts.output == "-" && item.outputs.size() > 1) {
            report_failure(opts.files[i], "standard output takes one picture: choose a frame "
                                          "with --frames");
            status = 1;
            item.outputs.clear();
        }
        for (Exported &e : item.outputs) {
            std::string out = opts.output == "-" ? "-" : e.name;
            if (!item.reason.empty()) {
                /* the input failed: nothing of it is written */
            } else if (!e.reason.empty()) {
                report_failure(out, e.reason);
                status = 1;
            } else if (!put_png(&claims, e.png, out, opts.files[i], e.what)) {
                status = 1;
            }
            png_data_free(&e.png);
        }
        item.outputs.clear();
    };
    run_in_order(n, opts.jobs, [&](size_t i) { progress_item(i, opts.files[i]); }, prepare, finish);
    progress_end();
    return status;
}
