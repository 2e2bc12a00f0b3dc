/* export --anim: a sprite's frames as one lossless animated WebP, which
 * browsers and image viewers play with every colour and every transparent
 * pixel as the frames have them (a GIF's 256 colours could not). */
#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <vector>

#include "claims.h"
#include "commands.h"
#include "files.h"
#include "jobs.h"
#include "report.h"
#include "spritecore/reasons.h"
#include "work.h"

#ifdef SPRITE_TOOL_WEBP
#include <webp/encode.h>
#include <webp/mux.h>
#endif

namespace {

// The result of one input, filled by anim_prepare and used up by finish in export_anims. An empty
// reason means success; bytes then holds the WebP file, in memory that finish releases.
struct AnimItem {
    std::string reason;
    std::string name, what;
    PngData bytes;
};

/* WebP's canvas holds at most 16383 pixels a side. */
constexpr uint32_t WEBP_MAX_SIDE = 16383;

#ifdef SPRITE_TOOL_WEBP
/* Lossless at effort 1 of 9: on 200 frames of 64 x 96 it gives 708 KB in
 * 0.17 s, about the frames' PNGs at level 2; effort 3 gives 617 KB in 0.46 s,
 * effort 9 605 KB in 36 s.  A preview wants it quick. */
bool encode_anim(C16Sprite *sprite, const std::vector<unsigned> &frames, unsigned delay,
                 PngData *out, std::string *what, std::string *reason)
{
    // Width and height are maximised separately, so the canvas may match no single frame: 40 x 60
    // and 50 x 30 give 50 x 60.
    uint32_t width = 0, height = 0;
    for (unsigned f : frames) {
        width = std::max<uint32_t>(width, sprite->images[f]->width);
        height = std::max<uint32_t>(height, sprite->images[f]->height);
    }
    if (width == 0 || height == 0) {
        *reason = "the frames hold no pixels: there is no animation to make";
        return false;
    }
    if (width > WEBP_MAX_SIDE || height > WEBP_MAX_SIDE) {
        *reason = text_printf("its largest frames need a canvas of %u x %u pixels; an animated "
                              "WebP is at most %u x %u",
                              width, height, WEBP_MAX_SIDE, WEBP_MAX_SIDE);
        return false;
    }
    WebPAnimEncoderOptions anim_options;
    WebPConfig config;
    // The init calls fail when the library's ABI differs from the headers'. The preset changes a
    // config already initialised, so it comes last.
    if (!WebPAnimEncoderOptionsInit(&anim_options) || !WebPConfigInit(&config) ||
        !WebPConfigLosslessPreset(&config, 1)) {
        *reason = "the WebP encoder does not match its headers";
        return false;
    }
    // A loop count of 0 repeats for ever.
    anim_options.anim_params.loop_count = 0;
    anim_options.allow_mixed = 0;
    // Without exact the encoder may change the colours under fully transparent pixels to compress
    // better.
    config.exact = 1;
    WebPAnimEncoder *encoder = WebPAnimEncoderNew((int)width, (int)height, &anim_options);
    std::vector<uint8_t> canvas((size_t)width * height * 4);
    bool ok = encoder != NULL;
    if (!ok)
        *reason = "not enough memory for the animation";
    int timestamp = 0;
    for (size_t k = 0; ok && k < frames.size(); k++) {
        // The canvas is reused, so a smaller frame would otherwise show the one before around its
        // edges. A frame without pixels stays wholly transparent.
        std::fill(canvas.begin(), canvas.end(), 0);
        C16Image *frame = sprite->images[frames[k]];
        /* Centred on the largest frame. */
        uint32_t x = (width - frame->width) / 2, y = (height - frame->height) / 2;
        if (frame->width > 0 && frame->height > 0) {
            // Held for the conversion only, not for the slow encoding after it.
            std::lock_guard<std::mutex> g(core_lock());
            // The pointer is the frame's top left corner and the stride a whole canvas row. A 40 x
            // 30 frame on a 50 x 60 canvas has x = 5 and y = 15, so it starts at byte (15 * 50 +
            // 5) * 4 = 3020, with rows 200 bytes apart.
            ok = frame_to_rgba(frame, canvas.data() + ((size_t)y * width + x) * 4,
                               (size_t)width * 4, reason);
        }
        WebPPicture picture;
        if (ok && !WebPPictureInit(&picture))
            ok = false;
        if (!ok)
            break;
        // Must be set before the import, which would otherwise convert the pixels to YUV and lose
        // colours.
        picture.use_argb = 1;
        picture.width = (int)width;
        picture.height = (int)height;
        ok = WebPPictureImportRGBA(&picture, canvas.data(), (int)width * 4) &&
             WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        if (!ok)
            *reason = std::string("the animation could not be encoded (") +
                      (WebPAnimEncoderGetError(encoder) != NULL ? WebPAnimEncoderGetError(encoder)
                                                               : "no memory") +
                      ")";
        WebPPictureFree(&picture);
        // Timestamps are start times: with a delay of 100, three frames start at 0, 100 and 200.
        timestamp += (int)delay;
        progress_fraction((double)(k + 1) / frames.size());
    }
    WebPData data;
    WebPDataInit(&data);
    // The NULL frame ends the animation, and its timestamp gives the last frame its duration: 300
    // in that example, so the third frame also lasts 100 ms.
    if (ok && (!WebPAnimEncoderAdd(encoder, NULL, timestamp, NULL) ||
               !WebPAnimEncoderAssemble(encoder, &data))) {
        *reason = std::string("the animation could not be assembled (") +
                  WebPAnimEncoderGetError(encoder) + ")";
        ok = false;
    }
    // Deleted only now because the error texts belong to the encoder. The assembled data does not,
    // and deleting NULL does nothing.
    WebPAnimEncoderDelete(encoder);
    if (ok) {
        // Copied to malloc memory because WebPDataClear below releases the library's own buffer.
        // At least one byte is asked for, so that NULL can only mean failure.
        out->data = malloc(data.size > 0 ? data.size : 1);
        ok = out->data != NULL;
        if (ok) {
            memcpy(out->data, data.bytes, data.size);
            out->size = data.size;
        } else {
            *reason = "not enough memory for the animation";
        }
    }
    WebPDataClear(&data);
    *what = text_printf("%u frames, %u x %u", (unsigned)frames.size(), width, height);
    return ok;
}
#else
// The same signature as the real encoder, so anim_prepare needs no condition; the reason makes
// each input that gets this far fail.
bool encode_anim(C16Sprite *, const std::vector<unsigned> &, unsigned, PngData *, std::string *,
                 std::string *reason)
{
    *reason = "this sprite-tool was built without libwebp: it makes no animations";
    return false;
}
#endif

void anim_prepare(const Options &opts, const std::string &file, AnimItem *item)
{
    C16FileType kind = input_kind(opts, file, &item->reason);
    if (kind == C16_FILE_INVALID)
        return;
    if (kind == C16_FILE_BLK) {
        item->reason = "a BLK file holds one background, not frames to animate";
        return;
    }
    C16Sprite *sprite = open_sprite(file, kind, &item->reason);
    if (sprite == NULL)
        return;
    std::vector<unsigned> frames = selected_frames(opts, sprite, &item->reason);
    // An -o ending in .webp is the file's own name; otherwise output_name derives one from the
    // input.
    item->name = opts.have_output && has_extension(opts.output, ".webp")
                     ? opts.output
                     : output_name(file, opts.output, ".webp");
    // Checked only while no reason is set, so that an error from selected_frames is not
    // overwritten.
    if (item->reason.empty() && frames.empty())
        item->reason = "the sprite holds no frames to animate";
    if (item->reason.empty())
        encode_anim(sprite, frames, opts.delay, &item->bytes, &item->what, &item->reason);
    // Reached on failure too, so the sprite is always freed. The lock is taken only now:
    // encode_anim takes it itself, and a std::mutex locked twice by one thread would deadlock.
    std::lock_guard<std::mutex> g(core_lock());
    c16_sprite_free(sprite);
}

} // namespace

int export_anims(const Options &opts)
{
    // Refused before any input is opened, so no encoding is wasted on a folder that is not there.
    if (opts.have_output && !has_extension(opts.output, ".webp") && !is_folder(opts.output)) {
        report_failure(opts.output, "the folder does not exist");
        return 1;
    }
    Claims claims = input_claims(opts, opts.files);
    // Sized once, before the lambdas take references to its elements; each prepare call touches
    // only its own element.
    std::vector<AnimItem> items(opts.files.size());
    int status = 0;
    auto prepare = [&](size_t i) { anim_prepare(opts, opts.files[i], &items[i]); };
    // Changes status and claims without a lock, so it must not run for two inputs at once. A
    // failure sets the status and the other inputs still go on.
    auto finish = [&](size_t i) {
        AnimItem &item = items[i];
        if (!item.reason.empty()) {
            report_failure(opts.files[i], item.reason);
            status = 1;
        } else if (!put_png(&claims, item.bytes, item.name, opts.files[i], item.what)) {
            status = 1;
        }
        // Released as soon as the item is dealt with, so finished animations do not pile up during
        // a long batch.
        png_data_free(&item.bytes);
    };
    each_input(opts, opts.files, items, prepare, finish);
    return status;
}
