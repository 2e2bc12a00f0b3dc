/*
 * Carries an input from its name to a sprite, picture or frame in memory, and an output from
 * memory to its place. Standard input is read once into statics that later readers share under the
 * core lock. That lock is held around calls into the sprite core, while PNG decoding and encoding
 * run outside it, so that jobs can overlap. PNG rows arrive through a size callback and then band
 * callbacks, which build frame words or a background. The put functions keep one order: check the
 * claim, write, claim the name, report.
 */
#include "work.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "files.h"
#include "jobs.h"
#include "open_file.h"
#include "report.h"
#include "spritecore/background.h"
#include "spritecore/kinds.h"
#include "spritecore/reading.h"
#include "spritecore/reasons.h"
#include "spritecore/saving.h"
#include "output.h"
#include "system.h"

// These three change only during the first read. A reason that is not empty marks a failed read
// and is kept, so that later askers get the same failure instead of an empty input.
static bool stdin_read = false;
static std::vector<uint8_t> stdin_bytes;
static std::string stdin_reason;

/* Standard input, read once whatever asks first (under the core lock). */
static const std::vector<uint8_t> *stdin_data(std::string *reason)
{
    if (!stdin_read) {
        stdin_read = true;
        // Whatever arrived before a failure is dropped, so a partial input is not taken for a
        // whole one.
        if (!read_stdin(&stdin_bytes, &stdin_reason))
            stdin_bytes.clear();
    }
    if (!stdin_reason.empty()) {
        *reason = stdin_reason;
        return NULL;
    }
    // The bytes no longer change after the first read, so callers may go on using the pointer once
    // they have released the lock.
    return &stdin_bytes;
}

Claims input_claims(const Options &opts, const std::vector<std::string> &files)
{
    Claims claims;
    claims.force = opts.force;
    for (const std::string &f : files)
        claims_add_input(&claims, f);
    return claims;
}

C16FileType input_kind(const Options &opts, const std::string &file, std::string *reason)
{
    // Standard input has no name to take a kind from, so --kind decides there, and only there.
    C16FileType kind = file == "-" ? opts.kind : kind_from_name(file.c_str());
    if (kind == C16_FILE_INVALID)
        *reason = file == "-" ? "standard input needs --kind c16, s16 or blk"
                              : "unknown kind of file (the name must end in .c16, .s16 or .blk)";
    return kind;
}

C16Sprite *open_sprite(const std::string &file, C16FileType kind, std::string *reason)
{
    // The lock is a plain mutex, so a caller that already holds it must not call this.
    std::lock_guard<std::mutex> g(core_lock());
    if (file != "-")
        return sprite_open(file.c_str(), kind, REASON_CLAUSE, reason);
    const std::vector<uint8_t> *bytes = stdin_data(reason);
    if (bytes == NULL)
        return NULL;
    return sprite_open_memory(bytes->data(), bytes->size(), kind, REASON_CLAUSE, reason);
}

bool open_png(const std::string &file, Picture *out, std::string *reason,
              const OnProgress &progress)
{
    if (file != "-")
        return png_read_file(file, out, reason, progress);
    const std::vector<uint8_t> *bytes;
    {
        // Held just while standard input is fetched; decoding the bytes afterwards does not keep
        // other threads from the core.
        std::lock_guard<std::mutex> g(core_lock());
        bytes = stdin_data(reason);
    }
    // The picture is set to an empty one, so that the caller does not find unset fields after a
    // failure.
    if (bytes == NULL) {
        *out = Picture{0, 0, 4, NULL};
        return false;
    }
    return png_read_memory(bytes->data(), bytes->size(), out, reason, progress);
}

bool png_read_bands(const std::string &file, const PngBands &bands, std::string *reason,
                    const OnProgress &progress)
{
    if (file != "-")
        return png_read_file_bands(file, bands, reason, progress);
    const std::vector<uint8_t> *bytes;
    {
        std::lock_guard<std::mutex> g(core_lock());
        bytes = stdin_data(reason);
    }
    return bytes != NULL &&
           png_read_memory_bands(bytes->data(), bytes->size(), bands, reason, progress);
}

bool frame_picture(C16Image *frame, Picture *out, std::string *reason)
{
    // The reason from picture_new is replaced by one that speaks of the frame and its size.
    if (!picture_new(out, frame->width, frame->height, 4, UINT64_MAX, reason)) {
        *reason = frame_memory_clause(frame->width, frame->height);
        return false;
    }
    // The pixels are freed here on failure; the caller owns them only after true.
    if (!frame_to_rgba(frame, out->pixels, picture_stride(*out), reason)) {
        picture_free(out);
        return false;
    }
    return true;
}

// The size callback allocates the words and the band callback fills them. They stay in a local
// until the whole picture is decoded, so on failure *out remains empty and the partial buffer is
// freed here.
bool png_frame_words(const std::string &file, const FrameOptions &options, FrameStats *stats,
                     FrameWords *out, std::string *reason, const OnProgress &progress)
{
    *out = FrameWords{0, 0, NULL};
    FrameWords words{0, 0, NULL};
    unsigned channels = 4;
    PngBands bands;
    bands.rows = 64;
    // Sets the width, the channel count and the buffer that the band callback relies on, so it has
    // to succeed before the first band.
    bands.size = [&](uint32_t w, uint32_t h, unsigned c, std::string *why) {
        if (!frame_size_fits(w, h, "picture", why))
            return false;
        size_t n = (size_t)w * h;
        // malloc(0) may return NULL, which would look like a lack of memory, so an empty picture
        // still asks for one byte.
        words.words = (uint16_t *)malloc(n > 0 ? n * sizeof(uint16_t) : 1);
        if (words.words == NULL) {
            *why = frame_memory_clause(w, h);
            return false;
        }
        words.width = w;
        words.height = h;
        channels = c;
        return true;
    };
    // Counts rows across bands, not within one: with a width of 100, the first row of the second
    // band of 64 goes to word 6400. The cast to size_t keeps that product from overflowing 32
    // bits.
    uint32_t y = 0;
    bands.band = [&](const uint8_t *const *rows, uint32_t count, std::string *) {
        for (uint32_t k = 0; k < count; k++, y++)
            frame_words_row(rows[k], channels, words.width, options, stats,
                            words.words + (size_t)y * words.width);
        return true;
    };
    if (!png_read_bands(file, bands, reason, progress)) {
        frame_words_free(&words);
        return false;
    }
    *out = words;
    return true;
}

uint32_t stored_flags(const std::string &file, const C16Sprite *s)
{
    // Reads the file again, as the open sprite no longer holds the stored word. Bytes 01 02 00 00
    // give 0x0201. A file that cannot be opened or is shorter than four bytes gives the sprite's
    // own flags, as standard input does.
    uint8_t b[4];
    FILE *fp = file == "-" ? NULL : c16_file_open(file.c_str(), "rb");
    bool got = fp != NULL && fread(b, 1, 4, fp) == 4;
    if (fp != NULL)
        fclose(fp);
    return got ? (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24
               : s->flags;
}

/* A band of picture rows on its way to the cut, flattened when it has
 * alpha; false with *reason set. */
static bool cut_band(BackgroundCut *cut, const uint8_t *const *rows, uint32_t count,
                     uint32_t width, unsigned channels, Colour background,
                     std::vector<uint8_t> *flat, std::string *reason)
{
    // Holds one pointer per row of a band, so count may not exceed C16_BLK_TILE.
    const uint8_t *flattened[C16_BLK_TILE];
    if (channels == 4) {
        // Sized for a full band whatever count is, so the buffer can serve band after band without
        // growing again.
        flat->resize((size_t)width * 3 * C16_BLK_TILE);
        for (uint32_t k = 0; k < count; k++) {
            uint8_t *dst = flat->data() + (size_t)k * width * 3;
            rgba_flatten(rows[k], dst, width, background);
            flattened[k] = dst;
        }
        rows = flattened;
    }
    // Taken only now, so that flattening runs outside the lock.
    std::lock_guard<std::mutex> g(core_lock());
    return background_cut_add_band(cut, rows, 3, reason);
}

/* Bands from the thread that decodes to one that cuts them, through two
 * buffers, so that decoding the next band and cutting this one overlap. */
struct Handoff {
    // Guards count, full, decoded, failed and reason. The rows themselves are copied and read
    // without it: full says whose they are.
    std::mutex m;
    std::condition_variable changed;
    std::vector<uint8_t> rows[2];
    uint32_t count[2] = {0, 0};
    // While false the slot belongs to the decoding thread, which may fill it; while true to the
    // cutting thread, which may read it.
    bool full[2] = {false, false};
    // No more bands will come; the cutter still finishes the slots that are full.
    bool decoded = false;
    // Set by the cutter at its first failure, together with reason; later bands do not replace
    // that reason.
    bool failed = false;
    std::string reason;
};

// png_read_bands drives the work on the calling thread. Without overlap each band is cut inside
// the callback; with it the callback copies the band into a free slot and a second thread cuts it.
// The caller must not hold the core lock, which is taken here for each step that needs it.
C16Sprite *background_of_png(const std::string &file, Colour background, bool overlap,
                             uint32_t *width, uint32_t *height, std::string *reason,
                             const OnProgress &progress)
{
    BackgroundCut *cut = NULL;
    std::vector<uint8_t> flat;
    unsigned channels = 3;
    Handoff h;
    std::thread cutter;
    // The slot to fill next. The cutter also starts at 0, and both sides switch after each band,
    // so bands are cut in the order they were decoded.
    unsigned next = 0;
    auto cut_handed = [&]() {
        // The cutter flattens into a buffer of its own; flat serves the path without overlap.
        std::vector<uint8_t> cutter_flat;
        for (unsigned slot = 0;; slot ^= 1) {
            std::unique_lock<std::mutex> g(h.m);
            // Wakes for a band or for the end. The slot is looked at first, so a band handed over
            // just before the end is still cut. As slots are used in turn, an empty one at the end
            // means that the other holds nothing either.
            h.changed.wait(g, [&] { return h.full[slot] || h.decoded; });
            if (!h.full[slot])
                return;
            g.unlock();
            size_t stride = (size_t)*width * channels;
            const uint8_t *rows[C16_BLK_TILE];
            for (uint32_t k = 0; k < h.count[slot]; k++)
                rows[k] = h.rows[slot].data() + k * stride;
            std::string why;
            // After a failure slots are still emptied, but no longer cut. The mutex is free during
            // the cut, which is what lets the next band be copied meanwhile.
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
        // Started last, when width, channels and cut are set: the thread reads them without a
        // lock, and they do not change while it runs.
        if (cut != NULL && overlap)
            cutter = std::thread(cut_handed);
        return cut != NULL;
    };
    bands.band = [&](const uint8_t *const *rows, uint32_t count, std::string *why) {
        if (!overlap)
            return cut_band(cut, rows, count, *width, channels, background, &flat, why);
        std::unique_lock<std::mutex> g(h.m);
        // Waits when the cutter is a full two bands behind. A failure also ends the wait, and the
        // false returned then tells the decoder to stop.
        h.changed.wait(g, [&] { return !h.full[next] || h.failed; });
        if (h.failed) {
            *why = h.reason;
            return false;
        }
        // The slot is not full, so the cutter keeps off it and the copy needs no lock. The copy
        // itself is needed because the cutter uses the rows after this callback has returned.
        g.unlock();
        size_t stride = (size_t)*width * channels;
        h.rows[next].resize(stride * C16_BLK_TILE);
        for (uint32_t k = 0; k < count; k++)
            memcpy(h.rows[next].data() + k * stride, rows[k], stride);
        g.lock();
        // The last band may be shorter than the buffer, so its row count goes along with it. Count
        // is set before full is seen, as both change under the lock.
        h.count[next] = count;
        h.full[next] = true;
        next ^= 1;
        h.changed.notify_all();
        return true;
    };
    bool ok = png_read_bands(file, bands, reason, progress);
    // No thread exists without overlap or when the size was refused. Otherwise it has to be joined
    // before the cut is freed or finished and before the locals it uses go away.
    if (cutter.joinable()) {
        {
            std::lock_guard<std::mutex> g(h.m);
            h.decoded = true;
        }
        h.changed.notify_all();
        cutter.join();
        // The last bands may fail after the decoder has handed them over and returned true, so the
        // cutter's result is looked at once more after the join.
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

std::vector<unsigned> selected_frames(const Options &opts, const C16Sprite *sprite,
                                      std::string *reason)
{
    std::vector<unsigned> frames = opts.frames;
    if (frames.empty())
        for (unsigned i = 0; i < sprite->count; i++)
            frames.push_back(i);
    // Only the last number is compared, which covers the others as long as the list ascends. With
    // 3 frames, 0 to 2 pass and 3 is refused. A sprite without frames and no list gives an empty
    // result with no reason set.
    if (!frames.empty() && frames.back() >= sprite->count) {
        *reason = "there is no frame " + std::to_string(frames.back()) + ": the sprite has " +
                  std::to_string(sprite->count) + " frame" + (sprite->count == 1 ? "" : "s");
        frames.clear();
    }
    return frames;
}

std::string stats_warning(const FrameStats &stats)
{
    std::string text = frame_stats_warning(stats);
    /* The dark pixels' part comes first. */
    if (stats.dark_made_transparent > 0)
        text.insert(std::min(text.find("; "), text.size()), " (--black visible keeps them)");
    // The hint belongs behind the first part: A; B becomes A, the hint, then ; B. With no
    // separator find returns npos, and min turns that into the end of the text.
    return text;
}

bool output_allowed(const Claims &claims, const std::string &out)
{
    std::string why = claims_check(claims, out);
    if (why.empty())
        return true;
    report_failure(out, why);
    return false;
}

// The name is claimed only after the save succeeded, so a failed output does not block a later
// one. The lock ends before anything is reported.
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
                        : sprite_save(sprite, out.c_str(), REASON_CLAUSE,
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
        // Only saving a file takes the core lock; standard output is written without it.
        std::lock_guard<std::mutex> g(core_lock());
        ok = file_save(out.c_str(), png.data, png.size, REASON_CLAUSE,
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

// Encodes straight into the output, so a failure can come midway. The core lock is held to open
// the output and again to finish it, not during the encoding between.
bool put_png_streamed(Claims *claims, const PngSource &source, const PngSettings &settings,
                      const std::string &out, const std::string &from, const std::string &what)
{
    if (!output_allowed(*claims, out))
        return false;
    std::string reason;
    bool ok;
    if (out == "-") {
        PngSink sink = [&](const void *bytes, size_t size) {
            return write_stdout(bytes, size, &reason);
        };
        ok = png_encode_bands_to(source, settings, sink, &reason, progress_fraction);
    } else {
        C16Output *output;
        {
            std::lock_guard<std::mutex> g(core_lock());
            /* Without --force a name taken meanwhile stays another's. */
            output = claims->force ? c16_output_open(out.c_str())
                                   : c16_output_create(out.c_str());
        }
        // Kept at once, since later calls may change errno before the message is made.
        int err = errno;
        FILE *stream = output != NULL ? c16_output_get_stream(output) : NULL;
        // Used only when the output opened, as the test before the encoder sees to. A short write
        // records its reason here and returns false to the encoder.
        PngSink sink = [&](const void *bytes, size_t size) {
            if (fwrite(bytes, 1, size, stream) == size)
                return true;
            err = errno;
            reason = write_failure(REASON_CLAUSE, err);
            return false;
        };
        ok = output != NULL && png_encode_bands_to(source, settings, sink, &reason,
                                                   progress_fraction);
        // An output is committed only after a complete encoding and a successful close, because
        // buffered bytes may fail to reach the disk as late as the close. Failures before the
        // commit abandon it instead.
        std::lock_guard<std::mutex> g(core_lock());
        if (output == NULL) {
            reason = write_failure(REASON_CLAUSE, err);
        } else if (!ok) {
            c16_output_abandon(output);
        } else if (c16_output_close(output) != 0) {
            ok = false;
            reason = write_failure(REASON_CLAUSE, errno);
            c16_output_abandon(output);
        } else if (c16_output_commit(output) != 0) {
            /* commit releases the output also when it fails */
            ok = false;
            reason = write_failure(REASON_CLAUSE, errno);
        }
    }
    if (!ok) {
        report_failure(out == "-" ? "standard output" : out, reason);
        return false;
    }
    claims_add_output(claims, out, from);
    report_wrote(out == "-" ? "standard output" : out, what);
    return true;
}
