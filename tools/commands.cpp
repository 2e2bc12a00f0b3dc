/*
 * Carries out the info, export, import and convert commands, each taking the parsed options and
 * returning 0 or 1. Info, export and convert work file by file, go on after a failure and remember
 * it in the status; import builds one output from its inputs and stops at the first failure. Calls
 * that fail leave their reason in a string, which report prints after a file name. Progress and
 * reports share stderr, so the progress line has to be cleared before other text is printed.
 */
#include "commands.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "general.h"
#include "png_io.h"
#include "spritecore/background.h"
#include "spritecore/frames.h"
#include "spritecore/kinds.h"
#include "spritecore/reading.h"
#include "spritecore/saving.h"

const char *const program_name = "sprite-tool";

/* The progress line: shown on a terminal for batches of more than one item,
 * rewritten in place, and cleared before any other line and at the end. */
struct Progress {
    size_t total;
    // True while a progress line stands on the terminal and still has to be erased.
    bool shown;
    // Settled once at the start. While it is false progress_step does nothing, so shown stays
    // false and no escape codes reach a redirected stderr.
    bool on;
};

static Progress progress_start(size_t total, bool quiet)
{
    // The test is on stderr, where the line is drawn, so redirecting stdout alone does not turn
    // progress off.
    return Progress{total, false, !quiet && total > 1 && isatty(STDERR_FILENO)};
}

static void progress_clear(Progress *p)
{
    // The carriage return goes back to the first column and the escape sequence erases from there
    // to the end of the line.
    if (p->shown)
        fputs("\r\033[K", stderr);
    p->shown = false;
}

static void progress_step(Progress *p, size_t index, const std::string &name)
{
    if (!p->on)
        return;
    // No newline follows, which lets the next step overwrite the line. The index counts from 0 and
    // is shown from 1: index 0 of 3 reads [1/3].
    fprintf(stderr, "\r\033[K%s: [%zu/%zu] %s", program_name, index + 1, p->total, name.c_str());
    fflush(stderr);
    p->shown = true;
}

/* The core words reasons as sentences about "the file"; after the file's
 * name they read as a clause.  A first word in capitals ("BLK") stays. */
static std::string as_clause(std::string reason)
{
    // "The file" becomes "the file", and the test for a space lets "A file" become "a file"; in
    // "BLK" the second letter is a capital, so nothing changes. The casts matter because isupper
    // and its relatives are undefined for negative char values.
    if (reason.size() > 1 && isupper((unsigned char)reason[0]) &&
        (islower((unsigned char)reason[1]) || reason[1] == ' '))
        reason[0] = (char)tolower((unsigned char)reason[0]);
    return reason;
}

/* One line per failed file: "sprite-tool: FILE: reason". */
static void report(Progress *p, const std::string &file, const std::string &reason)
{
    progress_clear(p);
    fprintf(stderr, "%s: %s: %s\n", program_name, file.c_str(), as_clause(reason).c_str());
}

static bool is_directory(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/* Where an output derived from input goes: the -o directory, else the
 * input's own directory; name is the input's base name without its last
 * extension, then suffix. */
static std::string output_name(const std::string &input, const std::string &dir,
                               const std::string &suffix)
{
    // With no directory given, art/cat.v2.png and the suffix .c16 give art/cat.v2.c16. The dot is
    // looked for in the base name alone, so a dot in a folder's name cuts nothing.
    size_t slash = input.rfind('/');
    std::string base = slash == std::string::npos ? input : input.substr(slash + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
    std::string where = !dir.empty() ? dir
                        : slash == std::string::npos ? std::string()
                                                     : input.substr(0, slash + 1);
    // An input without a folder stays relative to the current directory; adding the slash below
    // would send it to the root.
    if (where.empty())
        return base + suffix;
    if (where.back() != '/')
        where += '/';
    return where + base + suffix;
}

/* A file's kind from its name, or a report. */
static C16FileType input_kind(Progress *p, const std::string &file)
{
    // Callers get C16_FILE_INVALID only after the report has been printed, so they just mark the
    // failure and move on.
    C16FileType kind = kind_from_name(file.c_str());
    if (kind == C16_FILE_INVALID)
        report(p, file, "unknown kind of file (the name must end in .c16, .s16 or .blk)");
    return kind;
}

/* --- info ------------------------------------------------------------- */

static void json_string(std::string *out, const std::string &s)
{
    *out += '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            *out += '\\';
            *out += (char)c;
        } else if (c < 0x20) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\u%04x", c);
            *out += buf;
        } else {
            *out += (char)c;
        }
    }
    *out += '"';
}

/* The flags word as the file stores it (sprite_open has made 5-5-5 words
 * 5-6-5 already): the first four bytes, little-endian. */
static uint32_t stored_flags(const std::string &file, const C16Sprite *s)
{
    // If the file cannot be read a second time, the flags of the loaded sprite stand in. The casts
    // come before the shifts so that a high top byte does not shift into the sign bit of an int.
    uint8_t b[4];
    FILE *fp = fopen(file.c_str(), "rb");
    bool got = fp != NULL && fread(b, 1, 4, fp) == 4;
    if (fp != NULL)
        fclose(fp);
    return got ? (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24
               : s->flags;
}

static void describe_text(std::string *out, const std::string &file, C16Sprite *s)
{
    char buf[160];
    uint32_t flags = stored_flags(file, s);
    // Bit 0 picks the pixel format and bit 1 the line format: flags 3 reads as 5-6-5 and runs,
    // flags 0 as 5-5-5 and rows.
    snprintf(buf, sizeof buf, "%s, flags %u (%s pixels, lines as %s)", kind_label(s->type),
             (unsigned)flags, (flags & 1u) ? "5-6-5" : "5-5-5", (flags & 2u) ? "runs" : "rows");
    *out += file + ": " + buf;
    if (s->type == C16_FILE_BLK) {
        // The pixel size is the tile count times 128 each way: 4 x 3 tiles are 512 x 384 pixels.
        snprintf(buf, sizeof buf, ", %u x %u tiles (%u x %u pixels)", s->blk_width,
                 s->blk_height, s->blk_width * 128u, s->blk_height * 128u);
        *out += buf;
    }
    const char *noun = s->type == C16_FILE_BLK ? "tile" : "frame";
    snprintf(buf, sizeof buf, ", %u %s%s\n", s->count, noun, s->count == 1 ? "" : "s");
    *out += buf;
    for (uint16_t i = 0; i < s->count; i++) {
        snprintf(buf, sizeof buf, "  %s %u: %u x %u\n", noun, i, s->images[i]->width,
                 s->images[i]->height);
        *out += buf;
    }
}

static void describe_json(std::string *out, const std::string &file, C16Sprite *s)
{
    char buf[160];
    *out += "  {\"file\": ";
    json_string(out, file);
    uint32_t flags = stored_flags(file, s);
    snprintf(buf, sizeof buf, ", \"kind\": \"%s\", \"flags\": %u, \"pixels\": \"%s\"",
             kind_label(s->type), (unsigned)flags, (flags & 1u) ? "5-6-5" : "5-5-5");
    *out += buf;
    if (s->type == C16_FILE_BLK) {
        snprintf(buf, sizeof buf,
                 ", \"tiles_across\": %u, \"tiles_down\": %u, \"width\": %u, \"height\": %u",
                 s->blk_width, s->blk_height, s->blk_width * 128u, s->blk_height * 128u);
        *out += buf;
    }
    snprintf(buf, sizeof buf, ", \"count\": %u, \"frames\": [", s->count);
    *out += buf;
    // The separator goes before each entry but the first, which leaves no trailing comma; a count
    // of 0 gives an empty array.
    for (uint16_t i = 0; i < s->count; i++) {
        snprintf(buf, sizeof buf, "%s{\"width\": %u, \"height\": %u}", i > 0 ? ", " : "",
                 s->images[i]->width, s->images[i]->height);
        *out += buf;
    }
    *out += "]}";
}

int command_info(const Options &opts)
{
    Progress p = progress_start(opts.files.size(), opts.quiet);
    int status = 0;
    // Stays true until a file has been described, not merely tried, so a failed first file does
    // not leave a comma at the head of the JSON array.
    bool first = true;
    if (opts.json)
        fputs("[\n", stdout);
    for (size_t i = 0; i < opts.files.size(); i++) {
        const std::string &file = opts.files[i];
        progress_step(&p, i, file);
        C16FileType kind = input_kind(&p, file);
        if (kind == C16_FILE_INVALID) {
            status = 1;
            continue;
        }
        std::string error;
        C16Sprite *sprite = sprite_open(file.c_str(), kind, NULL, &error);
        if (sprite == NULL) {
            report(&p, file, error);
            status = 1;
            continue;
        }
        // The description is built whole before anything is printed, so the progress line can be
        // cleared once, just ahead of it.
        std::string out;
        if (opts.json) {
            if (!first)
                out += ",\n";
            describe_json(&out, file, sprite);
        } else {
            describe_text(&out, file, sprite);
        }
        first = false;
        progress_clear(&p);
        fputs(out.c_str(), stdout);
        c16_sprite_free(sprite);
    }
    progress_clear(&p);
    // The last entry has no newline yet, so one is added before the bracket. If every file failed,
    // the output is still a valid empty array.
    if (opts.json)
        fputs(first ? "]\n" : "\n]\n", stdout);
    // Buffered output may fail only when it is flushed, for example on a full disk; ferror also
    // catches a failure from an earlier write.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "%s: cannot write the output\n", program_name);
        status = 1;
    }
    return status;
}

/* --- export ----------------------------------------------------------- */

/* A background as one RGB PNG; false with *reason set. */
static bool export_background(C16Sprite *sprite, const std::string &out, std::string *reason)
{
    uint32_t width, height;
    background_extent(sprite, &width, &height);
    Picture rgb;
    if (!picture_new(&rgb, width, height, 3, UINT64_MAX, reason))
        return false;
    // The row pointers look into the picture's own memory, so the bands below fill it directly and
    // the picture must live until the PNG is written.
    std::vector<uint8_t *> rows(height);
    for (uint32_t y = 0; y < height; y++)
        rows[y] = picture_row(rgb, y);
    bool ok = true;
    // Band n begins at row n * C16_BLK_TILE. The first band that fails ends the loop, and then no
    // PNG is written.
    for (uint32_t band = 0; ok && band < background_bands(sprite); band++)
        ok = background_band_to_rgb(sprite, band, rows.data() + band * C16_BLK_TILE, reason);
    if (ok)
        ok = png_write_rows(out, width, height, 3, rows.data(), reason);
    picture_free(&rgb);
    return ok;
}

/* A frame as one RGBA PNG. */
static bool export_frame(C16Image *frame, const std::string &out, std::string *reason)
{
    Picture rgba;
    if (!picture_new(&rgba, frame->width, frame->height, 4, UINT64_MAX, reason))
        return false;
    std::vector<const uint8_t *> rows(frame->height);
    for (uint32_t y = 0; y < frame->height; y++)
        rows[y] = picture_row(rgba, y);
    // The conversion runs first and && skips the writing if it fails, so no PNG is made from
    // half-filled pixels.
    bool ok = frame_to_rgba(frame, rgba.pixels, picture_stride(rgba), reason) &&
              png_write_rows(out, frame->width, frame->height, 4, rows.data(), reason);
    picture_free(&rgba);
    return ok;
}

/* One sprite's frames, or a background, as PNG files; false after a report. */
static bool export_one(Progress *p, const std::string &file, const std::string &dir)
{
    C16FileType kind = input_kind(p, file);
    if (kind == C16_FILE_INVALID)
        return false;
    std::string error;
    // The name to blame: the input while it is being opened, and the PNG once the trouble lies in
    // making or writing that.
    std::string failed_file = file;
    C16Sprite *sprite = sprite_open(file.c_str(), kind, NULL, &error);
    bool ok = sprite != NULL;
    if (ok && kind == C16_FILE_BLK) {
        std::string out = output_name(file, dir, ".png");
        ok = export_background(sprite, out, &error);
        if (!ok)
            failed_file = out;
    } else if (ok) {
        // Frames are numbered from 0, so cat.c16 gives cat_0.png, cat_1.png and so on. The first
        // failure ends the loop, and the PNGs already written stay on disk.
        for (uint16_t i = 0; ok && i < sprite->count; i++) {
            std::string out = output_name(file, dir, "_" + std::to_string(i) + ".png");
            ok = export_frame(sprite->images[i], out, &error);
            if (!ok)
                failed_file = out;
        }
    }
    c16_sprite_free(sprite);
    if (!ok)
        report(p, failed_file, error);
    return ok;
}

static bool output_directory_usable(const Options &opts)
{
    // An empty output is accepted because output_name then puts each result beside its input.
    if (opts.output.empty() || is_directory(opts.output))
        return true;
    fprintf(stderr, "%s: %s: not a directory\n", program_name, opts.output.c_str());
    return false;
}

int command_export(const Options &opts)
{
    // Checked once before any input is opened, so a bad -o gives one message rather than one for
    // each file.
    if (!output_directory_usable(opts))
        return 1;
    Progress p = progress_start(opts.files.size(), opts.quiet);
    int status = 0;
    for (size_t i = 0; i < opts.files.size(); i++) {
        progress_step(&p, i, opts.files[i]);
        if (!export_one(&p, opts.files[i], opts.output))
            status = 1;
    }
    progress_clear(&p);
    return status;
}

/* --- import ----------------------------------------------------------- */

static int import_frames(const Options &opts, C16FileType kind)
{
    Progress p = progress_start(opts.files.size(), opts.quiet);
    // Frames keep the order of the files on the command line, which becomes their order in the
    // sprite.
    std::vector<C16Image *> frames;
    std::string error;
    bool ok = true;
    FrameOptions options;
    for (size_t i = 0; ok && i < opts.files.size(); i++) {
        const std::string &file = opts.files[i];
        progress_step(&p, i, file);
        Picture picture;
        ok = png_read_rgba(file, &picture, &error);
        if (ok) {
            C16Image *frame = frame_from_picture(picture, options, NULL, &error);
            ok = frame != NULL;
            if (ok)
                frames.push_back(frame);
        }
        picture_free(&picture);
        if (!ok)
            report(&p, file, error);
    }
    // Until sprite_of_frames is called the frames belong to this function, so those already made
    // are freed here.
    if (!ok) {
        for (C16Image *f : frames)
            c16_image_free(f);
        return 1;
    }
    // From this call on the frames are no longer freed here, even when it returns NULL. Failures
    // are then reported under the output's name, as no single input is to blame.
    C16Sprite *sprite = sprite_of_frames(kind, frames.data(), (uint32_t)frames.size(), &error);
    ok = sprite != NULL && sprite_save(sprite, opts.output.c_str(), NULL, &error);
    c16_sprite_free(sprite);
    if (!ok) {
        report(&p, opts.output, error);
        return 1;
    }
    progress_clear(&p);
    return 0;
}

/* The picture cut into tiles band by band; alpha 0 is black, as the
 * frames' rule makes it. */
static C16Sprite *background_of(const Picture &rgba, std::string *reason)
{
    BackgroundCut *cut = background_cut_new(rgba.width, rgba.height, "picture", reason);
    if (cut == NULL)
        return NULL;
    // One RGB band is reused for the whole picture. The pointers in rows are set once and stay
    // valid because the vector is never resized.
    std::vector<uint8_t> band((size_t)rgba.width * 3 * C16_BLK_TILE);
    const uint8_t *rows[C16_BLK_TILE];
    for (uint32_t k = 0; k < C16_BLK_TILE; k++)
        rows[k] = band.data() + (size_t)k * rgba.width * 3;
    for (uint32_t top = 0; top < rgba.height; top += C16_BLK_TILE) {
        // The test against the height keeps a last band shorter than C16_BLK_TILE from reading
        // past the picture.
        for (uint32_t y = top; y < top + C16_BLK_TILE && y < rgba.height; y++) {
            const uint8_t *src = picture_row(rgba, y);
            uint8_t *dst = band.data() + (size_t)(y - top) * rgba.width * 3;
            for (uint32_t x = 0; x < rgba.width; x++, src += 4, dst += 3) {
                // Only alpha 0 counts as clear; from 1 to 255 the colour is copied as it is,
                // without blending against black.
                bool clear = src[3] == 0;
                dst[0] = clear ? 0 : src[0];
                dst[1] = clear ? 0 : src[1];
                dst[2] = clear ? 0 : src[2];
            }
        }
        // On failure the cut is still this function's to free; once it goes to
        // background_cut_finish it is not freed here.
        if (!background_cut_add_band(cut, rows, 3, reason)) {
            background_cut_free(cut);
            return NULL;
        }
    }
    return background_cut_finish(cut, reason);
}

static int import_background(const Options &opts)
{
    // Only the first file is used, so the caller must have made sure there is one.
    const std::string &file = opts.files[0];
    // A total of 1 never turns progress on; p is here because report needs one.
    Progress p = progress_start(1, opts.quiet);
    Picture picture;
    std::string error;
    if (!png_read_rgba(file, &picture, &error)) {
        report(&p, file, error);
        return 1;
    }
    C16Sprite *sprite = background_of(picture, &error);
    // The sprite no longer needs the picture, so its memory goes back before saving, on success
    // and failure alike.
    picture_free(&picture);
    if (sprite == NULL) {
        report(&p, file, error);
        return 1;
    }
    bool ok = sprite_save(sprite, opts.output.c_str(), NULL, &error);
    c16_sprite_free(sprite);
    if (!ok) {
        report(&p, opts.output, error);
        return 1;
    }
    return 0;
}

int command_import(const Options &opts)
{
    // The output's name decides: a BLK is cut from one picture, and any other kind is passed on
    // for the frames to be gathered into.
    C16FileType kind = kind_from_name(opts.output.c_str());
    return kind == C16_FILE_BLK ? import_background(opts) : import_frames(opts, kind);
}

/* --- convert ---------------------------------------------------------- */

/* Loads as the C16 and S16 loaders do and saves as the other kind's saver
 * does: every frame goes through RGBA and back. */
static bool convert_one(Progress *p, const std::string &file, const Options &opts)
{
    C16FileType kind = input_kind(p, file);
    if (kind == C16_FILE_INVALID)
        return false;
    // Refused by name alone, before the file is opened.
    if (kind == C16_FILE_BLK) {
        report(p, file, "a BLK file holds a background, not frames: use export");
        return false;
    }
    std::string out = output_name(file, opts.output, opts.to == C16_FILE_C16 ? ".c16" : ".s16");
    std::string error;
    C16Sprite *sprite = sprite_open(file.c_str(), kind, NULL, &error);
    bool ok = sprite != NULL;
    std::vector<C16Image *> frames;
    FrameOptions options;
    for (uint16_t i = 0; ok && i < sprite->count; i++) {
        C16Image *frame = sprite->images[i];
        Picture rgba;
        // Both steps must succeed before the pixels are used; if either fails, made stays NULL and
        // error keeps the reason from the step that failed.
        ok = picture_new(&rgba, frame->width, frame->height, 4, UINT64_MAX, &error) &&
             frame_to_rgba(frame, rgba.pixels, picture_stride(rgba), &error);
        C16Image *made = ok ? frame_from_picture(rgba, options, NULL, &error) : NULL;
        ok = made != NULL;
        if (ok)
            frames.push_back(made);
        picture_free(&rgba);
    }
    // The new frames were built from the RGBA copies, so the source sprite can go before the new
    // one is put together.
    c16_sprite_free(sprite);
    if (!ok) {
        for (C16Image *f : frames)
            c16_image_free(f);
        // Up to this point the fault lies with reading or converting the input, so the input is
        // named; a failure in building or saving below names the output.
        report(p, file, error);
        return false;
    }
    C16Sprite *made = sprite_of_frames(opts.to, frames.data(), (uint32_t)frames.size(), &error);
    ok = made != NULL && sprite_save(made, out.c_str(), NULL, &error);
    c16_sprite_free(made);
    if (!ok)
        report(p, out, error);
    return ok;
}

int command_convert(const Options &opts)
{
    if (!output_directory_usable(opts))
        return 1;
    Progress p = progress_start(opts.files.size(), opts.quiet);
    int status = 0;
    // A failed file sets the status and the loop goes on, so one bad input does not keep the rest
    // from being converted.
    for (size_t i = 0; i < opts.files.size(); i++) {
        progress_step(&p, i, opts.files[i]);
        if (!convert_one(&p, opts.files[i], opts))
            status = 1;
    }
    progress_clear(&p);
    return status;
}
