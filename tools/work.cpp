/*
 * Opens inputs, converts between sprites and pictures, and writes the results, with "-" standing
 * for standard input or output. The opening and converting functions fill in *reason on failure
 * and leave the reporting to their caller, while output_allowed, put_sprite and put_png report
 * their own failures. Opening and saving sprites and the one read of standard input run under
 * core_lock; PNG decoding runs outside it.
 */
#include "work.h"

#include <cstdio>
#include <mutex>
#include <unistd.h>

#include "files.h"
#include "jobs.h"
#include "report.h"
#include "spritecore/background.h"
#include "spritecore/kinds.h"
#include "spritecore/reading.h"
#include "spritecore/saving.h"

// These three are set by the first stdin_data call and left alone afterwards, so the pointer it
// returns stays good once core_lock is released. A failed read is kept too: later calls get the
// same reason.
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
    // stdin_data relies on this lock: without it two threads could both find stdin_read false and
    // share out the input between them.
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
        // The inner block ends the lock before the decoding, so several threads can decode PNGs at
        // once. The bytes no longer change by then.
        std::lock_guard<std::mutex> g(core_lock());
        bytes = stdin_data(reason);
    }
    if (bytes == NULL) {
        *out = Picture{0, 0, 4, NULL};
        return false;
    }
    return png_read_memory(bytes->data(), bytes->size(), out, reason, progress);
}

// On success the pixels belong to the caller, who releases them with picture_free; on failure they
// are already released.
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
        // Points the band's rows straight into the picture, so no copy is needed. This relies on
        // background_extent giving a height of at least bands * C16_BLK_TILE.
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

C16Sprite *background_of_picture(const Picture &picture, Colour background, std::string *reason,
                                 const OnProgress &progress)
{
    BackgroundCut *cut = background_cut_new(picture.width, picture.height, "picture", reason);
    if (cut == NULL)
        return NULL;
    bool alpha = picture.channels == 4;
    // Room for one band of RGB rows, used only for RGBA pictures and refilled for each band, so
    // background_cut_add_band must be done with the rows when it returns. Rows of an RGB picture
    // are passed on directly.
    std::vector<uint8_t> flat(alpha ? (size_t)picture.width * 3 * C16_BLK_TILE : 0);
    const uint8_t *rows[C16_BLK_TILE];
    for (uint32_t top = 0; top < picture.height; top += C16_BLK_TILE) {
        // The second test stops at the picture's last row when the height is no multiple of
        // C16_BLK_TILE.
        for (uint32_t k = 0; k < C16_BLK_TILE && top + k < picture.height; k++) {
            const uint8_t *row = picture_row(picture, top + k);
            if (alpha) {
                uint8_t *dst = flat.data() + (size_t)k * picture.width * 3;
                rgba_flatten(row, dst, picture.width, background);
                row = dst;
            }
            rows[k] = row;
        }
        if (!background_cut_add_band(cut, rows, 3, reason)) {
            background_cut_free(cut);
            return NULL;
        }
        if (progress)
            progress((double)(top + C16_BLK_TILE) / picture.height);
    }
    return background_cut_finish(cut, reason);
}

bool output_allowed(const Claims &claims, const std::string &out)
{
    // An empty answer means the name may be used; otherwise the text is the reason to report.
    std::string why = claims_check(claims, out);
    if (why.empty())
        return true;
    report_failure(out, why);
    return false;
}

/* The sprite through a temporary file to standard output: the library
 * writes files only. */
static bool sprite_to_stdout(C16Sprite *sprite, std::string *reason)
{
    std::string temp = temporary_name();
    if (temp.empty()) {
        *reason = "Could not make a temporary file for standard output";
        return false;
    }
    bool ok = sprite_save(sprite, temp.c_str(), NULL, reason);
    if (ok) {
        FILE *fp = fopen(temp.c_str(), "rb");
        std::vector<uint8_t> bytes;
        uint8_t buf[1 << 16];
        size_t n;
        while (fp != NULL && (n = fread(buf, 1, sizeof buf, fp)) > 0)
            bytes.insert(bytes.end(), buf, buf + n);
        if (fp != NULL)
            fclose(fp);
        ok = write_stdout(bytes.data(), bytes.size(), reason);
    }
    // Runs whether or not the save worked, so that the temporary file does not stay behind.
    unlink(temp.c_str());
    return ok;
}

bool put_sprite(Claims *claims, C16Sprite *sprite, const std::string &out,
                const std::string &from, const std::string &what)
{
    // The name is checked before a byte is written and claimed only after the save has worked, so
    // a failed output leaves no claim. output_allowed has already reported a refusal, hence the
    // plain return.
    if (!output_allowed(*claims, out))
        return false;
    std::string reason;
    bool ok;
    {
        // Covers the standard output case too, since sprite_to_stdout first saves through the
        // library.
        std::lock_guard<std::mutex> g(core_lock());
        ok = out == "-" ? sprite_to_stdout(sprite, &reason)
                        : sprite_save(sprite, out.c_str(), NULL, &reason);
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
    // The encoded bytes go to standard output as they are, with no temporary file and no
    // core_lock. png is only read here, so its block stays the caller's to free.
    if (out == "-") {
        ok = write_stdout(png.data, png.size, &reason);
    } else {
        std::lock_guard<std::mutex> g(core_lock());
        ok = file_save(out.c_str(), png.data, png.size, NULL, &reason);
    }
    if (!ok) {
        report_failure(out == "-" ? "standard output" : out, reason);
        return false;
    }
    claims_add_output(claims, out, from);
    report_wrote(out == "-" ? "standard output" : out, what);
    return true;
}
