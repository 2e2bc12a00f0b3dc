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

// One picture to write. Either encode fills png and finish writes those bytes, or streamed is set,
// png stays empty and finish encodes from source.
struct Exported {
    std::string name;  /* output file */
    std::string what;  /* "64 x 96" */
    PngData png;
    std::string reason; /* a failure of this output alone */
    bool streamed = false; /* too large to hold encoded: encoded as it is written */
    PngSource source;
};

// All outputs of one input. A failure here stops every output, while one in an Exported stops that
// picture alone.
struct ExportItem {
    std::string reason; /* the input failed */
    std::string warning;
    std::vector<Exported> outputs;
    C16Sprite *sprite = NULL; /* kept for the streamed outputs */
};

/* Pictures above this many bytes are encoded while they are written, on the
 * writing thread, rather than held encoded until then. */
constexpr uint64_t HELD_PICTURE_BYTES = (uint64_t)32 << 20;

std::string size_text(uint32_t w, uint32_t h)
{
    return std::to_string(w) + " x " + std::to_string(h);
}

/* Each picture is encoded as its rows are made, a band at a time, so that
 * memory holds the sprite and one band, never a whole picture; a large one
 * not even its encoded bytes. */
void encode(const Options &opts, Exported *e, const OnProgress &progress)
{
    e->what = size_text(e->source.width, e->source.height);
    // The product is taken in 64 bits so large sizes cannot wrap. With 3 channels, 4096 x 2688 is
    // 33,030,144 bytes and is held, while 4096 x 2816 is 34,603,008, above the limit of
    // 33,554,432, and is streamed.
    if ((uint64_t)e->source.width * e->source.height * e->source.channels > HELD_PICTURE_BYTES)
        e->streamed = true;
    else
        png_encode_bands(e->source, opts.png, &e->png, &e->reason, progress);
}

// The fill function keeps the bare sprite pointer, so the sprite must outlive every copy of the
// source.
PngSource background_source(C16Sprite *sprite)
{
    PngSource source;
    background_extent(sprite, &source.width, &source.height);
    source.channels = 3;
    source.band_rows = C16_BLK_TILE;
    source.fill = [sprite](uint32_t first, uint32_t, uint8_t *band, size_t stride,
                           std::string *why) {
        uint8_t *rows[C16_BLK_TILE];
        // A whole row of tiles is decoded at once whatever count is asked for, so the band must
        // have room for C16_BLK_TILE rows and first must be a multiple of that. With 128-row
        // tiles, first 256 is tile row 2.
        for (uint32_t k = 0; k < C16_BLK_TILE; k++)
            rows[k] = band + k * stride;
        // Locked for one band at a time, so other threads can use the library between bands.
        std::lock_guard<std::mutex> g(core_lock());
        return background_band_to_rgb(sprite, first / C16_BLK_TILE, rows, why);
    };
    return source;
}

// Unlike a background, a frame can start a band at any row, as first and count are passed on. The
// image belongs to its sprite, which must stay alive as long as the source.
PngSource frame_source(C16Image *frame)
{
    PngSource source;
    source.width = frame->width;
    source.height = frame->height;
    source.fill = [frame](uint32_t first, uint32_t count, uint8_t *band, size_t stride,
                          std::string *why) {
        std::lock_guard<std::mutex> g(core_lock());
        return frame_band_to_rgba(frame, first, count, band, stride, why);
    };
    return source;
}

// Opens one input and encodes its pictures, except the large ones. The sprite is released at the
// end or, if a picture is to be streamed, handed to item.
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
        Exported e;
        e.name = output_name(file, opts.output, ".png");
        e.source = background_source(sprite);
        // The copy in the vector is the one to encode, since finish reads that one. The pointer to
        // it holds only until the next push_back, and encode is done with it by then.
        item->outputs.push_back(e);
        encode(opts, &item->outputs.back(), progress_fraction);
    } else {
        std::vector<unsigned> frames = selected_frames(opts, sprite, &item->reason);
        for (size_t k = 0; k < frames.size(); k++) {
            Exported e;
            e.name = output_name(file, opts.output,
                                 "_" + frame_number(frames[k], sprite->count) + ".png");
            e.source = frame_source(sprite->images[frames[k]]);
            item->outputs.push_back(e);
            // Spreads the frames evenly over the input's progress: halfway through the second of
            // four frames gives (1 + 0.5) / 4 = 0.375.
            OnProgress part = [&](double d) { progress_fraction((k + d) / frames.size()); };
            encode(opts, &item->outputs.back(), part);
        }
    }
    bool keep = false;
    // One streamed picture is enough to keep the whole sprite, because its source still points
    // into it.
    for (const Exported &e : item->outputs)
        keep = keep || e.streamed;
    if (keep) {
        item->sprite = sprite;
        return;
    }
    // Taken only after encoding: the fill functions lock the same mutex, and a std::mutex locked
    // twice by one thread deadlocks.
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
    Claims claims = input_claims(opts, opts.files);
    std::vector<ExportItem> items(opts.files.size());
    int status = 0;
    auto prepare = [&](size_t i) { export_prepare(opts, opts.files[i], &items[i]); };
    auto finish = [&](size_t i) {
        ExportItem &item = items[i];
        // There is no return here, so the outputs and the sprite of a failed input still reach the
        // release code below.
        if (!item.reason.empty()) {
            report_failure(opts.files[i], item.reason);
            status = 1;
        }
        report_warning(opts.files[i], item.warning);
        if (opts.output == "-" && item.outputs.size() > 1) {
            report_failure(opts.files[i], "standard output takes one picture: choose a frame "
                                          "with --frames");
            status = 1;
            // With the list empty the loop below writes nothing, so no picture is chosen silently.
            item.outputs.clear();
        }
        for (Exported &e : item.outputs) {
            std::string out = opts.output == "-" ? "-" : e.name;
            if (!item.reason.empty()) {
                /* the input failed: nothing of it is written */
            } else if (!e.reason.empty()) {
                report_failure(out, e.reason);
                // A streamed picture is encoded inside this call, reading the sprite through its
                // source, so neither the sprite's release nor the core lock may come before it.
                status = 1;
            } else if (e.streamed ? !put_png_streamed(&claims, e.source, opts.png, out,
                                                      opts.files[i], e.what)
                                  : !put_png(&claims, e.png, out, opts.files[i], e.what)) {
                status = 1;
            }
            png_data_free(&e.png);
        }
        // The sources go before the sprite they point into. That sprite is NULL unless a picture
        // was streamed.
        item.outputs.clear();
        std::lock_guard<std::mutex> g(core_lock());
        c16_sprite_free(item.sprite);
        item.sprite = NULL;
    };
    each_input(opts, opts.files, items, prepare, finish);
    return status;
}
