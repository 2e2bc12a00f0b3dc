#include "work.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "files.h"
#include "jobs.h"
#include "report.h"
#include "spritecore/background.h"
#include "spritecore/kinds.h"
#include "spritecore/reading.h"
#include "spritecore/saving.h"

static bool stdin_read = false;
static std::vector<uint8_t> stdin_bytes;
static std::string stdin_reason;

/* Standard input, read once whatever asks first (under the core lock). */
static const std::vector<uint8_t> *stdin_data(std::string *reason)
{
    if (!stdin_read) {
        stdin_read = true;
        if (!read_stdin(&stdin_bytes, &stdin_reason))
            stdin_bytes.clear();
    }
    if (!stdin_reason.empty()) {
        *reason = stdin_reason;
        return NULL;
    }
    return &stdin_bytes;
}

C16FileType input_kind(const Options &opts, const std::string &file, std::string *reason)
{
    C16FileType kind = file == "-" ? opts.kind : kind_from_name(file.c_str());
    if (kind == C16_FILE_INVALID)
        *reason = file == "-" ? "standard input needs --kind c16, s16 or blk"
                              : "unknown kind of file (the name must end in .c16, .s16 or .blk)";
    return kind;
}

C16Sprite *open_sprite(const std::string &file, C16FileType kind, std::string *reason)
{
    std::lock_guard<std::mutex> g(core_lock());
    if (file != "-")
        return sprite_open(file.c_str(), kind, NULL, reason);
    const std::vector<uint8_t> *bytes = stdin_data(reason);
    if (bytes == NULL)
        return NULL;
    return sprite_open_memory(bytes->data(), bytes->size(), kind, NULL, reason);
}

bool open_png(const std::string &file, Picture *out, std::string *reason,
              const OnProgress &progress)
{
    if (file != "-")
        return png_read_file(file, out, reason, progress);
    const std::vector<uint8_t> *bytes;
    {
        std::lock_guard<std::mutex> g(core_lock());
        bytes = stdin_data(reason);
    }
    if (bytes == NULL) {
        *out = Picture{0, 0, 4, NULL};
        return false;
    }
    return png_read_memory(bytes->data(), bytes->size(), out, reason, progress);
}

bool frame_picture(C16Image *frame, Picture *out, std::string *reason)
{
    if (!picture_new(out, frame->width, frame->height, 4, UINT64_MAX, reason))
        return false;
    if (!frame_to_rgba(frame, out->pixels, picture_stride(*out), reason)) {
        picture_free(out);
        return false;
    }
    return true;
}

bool background_picture(C16Sprite *sprite, Picture *out, std::string *reason,
                        const OnProgress &progress)
{
    uint32_t width, height;
    background_extent(sprite, &width, &height);
    if (!picture_new(out, width, height, 3, UINT64_MAX, reason))
        return false;
    uint8_t *rows[C16_BLK_TILE];
    uint32_t bands = background_bands(sprite);
    for (uint32_t band = 0; band < bands; band++) {
        for (uint32_t k = 0; k < C16_BLK_TILE; k++)
            rows[k] = picture_row(*out, band * C16_BLK_TILE + k);
        if (!background_band_to_rgb(sprite, band, rows, reason)) {
            picture_free(out);
            return false;
        }
        if (progress)
            progress((double)(band + 1) / bands);
    }
    return true;
}

/* A band of picture rows on its way to the cut, flattened when it has
 * alpha; false with *reason set. */
static bool cut_band(BackgroundCut *cut, const uint8_t *const *rows, uint32_t count,
                     uint32_t width, unsigned channels, Colour background,
                     std::vector<uint8_t> *flat, std::string *reason)
{
    const uint8_t *flattened[C16_BLK_TILE];
    if (channels == 4) {
        flat->resize((size_t)width * 3 * C16_BLK_TILE);
        for (uint32_t k = 0; k < count; k++) {
            uint8_t *dst = flat->data() + (size_t)k * width * 3;
            rgba_flatten(rows[k], dst, width, background);
            flattened[k] = dst;
        }
        rows = flattened;
    }
    std::lock_guard<std::mutex> g(core_lock());
    return background_cut_add_band(cut, rows, 3, reason);
}

/* Bands from the thread that decodes to one that cuts them, through two
 * buffers, so that decoding the next band and cutting this one overlap. */
struct Handoff {
    std::mutex m;
    std::condition_variable changed;
    std::vector<uint8_t> rows[2];
    uint32_t count[2] = {0, 0};
    bool full[2] = {false, false};
    bool decoded = false;
    bool failed = false;
    std::string reason;
};

C16Sprite *background_of_png(const std::string &file, Colour background, bool overlap,
                             uint32_t *width, uint32_t *height, std::string *reason,
                             const OnProgress &progress)
{
    BackgroundCut *cut = NULL;
    std::vector<uint8_t> flat;
    unsigned channels = 3;
    Handoff h;
    std::thread cutter;
    unsigned next = 0;
    auto cut_handed = [&]() {
        std::vector<uint8_t> cutter_flat;
        for (unsigned slot = 0;; slot ^= 1) {
            std::unique_lock<std::mutex> g(h.m);
            h.changed.wait(g, [&] { return h.full[slot] || h.decoded; });
            if (!h.full[slot])
                return;
            g.unlock();
            size_t stride = (size_t)*width * channels;
            const uint8_t *rows[C16_BLK_TILE];
            for (uint32_t k = 0; k < h.count[slot]; k++)
                rows[k] = h.rows[slot].data() + k * stride;
            std::string why;
            bool ok = h.failed || cut_band(cut, rows, h.count[slot], *width, channels,
                                           background, &cutter_flat, &why);
            g.lock();
            if (!ok && !h.failed) {
                h.failed = true;
                h.reason = why;
            }
            h.full[slot] = false;
            h.changed.notify_all();
        }
    };
    PngBands bands;
    bands.rows = C16_BLK_TILE;
    bands.size = [&](uint32_t w, uint32_t ht, unsigned c, std::string *why) {
        *width = w;
        *height = ht;
        channels = c;
        {
            std::lock_guard<std::mutex> g(core_lock());
            cut = background_cut_new(w, ht, "picture", why);
        }
        if (cut != NULL && overlap)
            cutter = std::thread(cut_handed);
        return cut != NULL;
    };
    bands.band = [&](const uint8_t *const *rows, uint32_t count, std::string *why) {
        if (!overlap)
            return cut_band(cut, rows, count, *width, channels, background, &flat, why);
        std::unique_lock<std::mutex> g(h.m);
        h.changed.wait(g, [&] { return !h.full[next] || h.failed; });
        if (h.failed) {
            *why = h.reason;
            return false;
        }
        g.unlock();
        size_t stride = (size_t)*width * channels;
        h.rows[next].resize(stride * C16_BLK_TILE);
        for (uint32_t k = 0; k < count; k++)
            memcpy(h.rows[next].data() + k * stride, rows[k], stride);
        g.lock();
        h.count[next] = count;
        h.full[next] = true;
        next ^= 1;
        h.changed.notify_all();
        return true;
    };
    bool ok;
    if (file != "-") {
        ok = png_read_file_bands(file, bands, reason, progress);
    } else {
        const std::vector<uint8_t> *bytes;
        {
            std::lock_guard<std::mutex> g(core_lock());
            bytes = stdin_data(reason);
        }
        ok = bytes != NULL &&
             png_read_memory_bands(bytes->data(), bytes->size(), bands, reason, progress);
    }
    if (cutter.joinable()) {
        {
            std::lock_guard<std::mutex> g(h.m);
            h.decoded = true;
        }
        h.changed.notify_all();
        cutter.join();
        if (ok && h.failed) {
            *reason = h.reason;
            ok = false;
        }
    }
    std::lock_guard<std::mutex> g(core_lock());
    if (!ok) {
        background_cut_free(cut);
        return NULL;
    }
    return background_cut_finish(cut, reason);
}

bool output_allowed(const Claims &claims, const std::string &out)
{
    std::string why = claims_check(claims, out);
    if (why.empty())
        return true;
    report_failure(out, why);
    return false;
}

bool put_sprite(Claims *claims, C16Sprite *sprite, const std::string &out,
                const std::string &from, const std::string &what)
{
    if (!output_allowed(*claims, out))
        return false;
    std::string reason;
    bool ok;
    {
        std::lock_guard<std::mutex> g(core_lock());
        /* Without --force a name taken meanwhile stays another's. */
        ok = out == "-" ? sprite_save_to_stream(sprite, stdout, "standard output", &reason)
                        : sprite_save(sprite, out.c_str(), NULL,
                                      claims->force ? SAVE_REPLACE : SAVE_NEW, &reason);
    }
    if (!ok) {
        report_failure(out == "-" ? "standard output" : out, reason);
        return false;
    }
    claims_add_output(claims, out, from);
    report_wrote(out == "-" ? "standard output" : out, what);
    return true;
}

bool put_png(Claims *claims, const PngData &png, const std::string &out, const std::string &from,
             const std::string &what)
{
    if (!output_allowed(*claims, out))
        return false;
    std::string reason;
    bool ok;
    if (out == "-") {
        ok = write_stdout(png.data, png.size, &reason);
    } else {
        std::lock_guard<std::mutex> g(core_lock());
        ok = file_save(out.c_str(), png.data, png.size, NULL,
                       claims->force ? SAVE_REPLACE : SAVE_NEW, &reason);
    }
    if (!ok) {
        report_failure(out == "-" ? "standard output" : out, reason);
        return false;
    }
    claims_add_output(claims, out, from);
    report_wrote(out == "-" ? "standard output" : out, what);
    return true;
}
