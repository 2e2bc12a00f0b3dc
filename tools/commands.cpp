#include "commands.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "frames.h"
#include "libcall.h"
#include "png_io.h"

const char *const program_name = "sprite-tool";

/* The progress line: shown on a terminal for batches of more than one item,
 * rewritten in place, and cleared before any other line and at the end. */
struct Progress {
    size_t total;
    bool shown;
    bool on;
};

static Progress progress_start(size_t total, bool quiet)
{
    return Progress{total, false, !quiet && total > 1 && isatty(STDERR_FILENO)};
}

static void progress_clear(Progress *p)
{
    if (p->shown)
        fputs("\r\033[K", stderr);
    p->shown = false;
}

static void progress_step(Progress *p, size_t index, const std::string &name)
{
    if (!p->on)
        return;
    fprintf(stderr, "\r\033[K%s: [%zu/%zu] %s", program_name, index + 1, p->total, name.c_str());
    fflush(stderr);
    p->shown = true;
}

static void report(Progress *p, const std::string &file, const std::string &reason)
{
    progress_clear(p);
    fprintf(stderr, "%s: %s: %s\n", program_name, file.c_str(), reason.c_str());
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
    size_t slash = input.rfind('/');
    std::string base = slash == std::string::npos ? input : input.substr(slash + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
    std::string where = !dir.empty() ? dir
                        : slash == std::string::npos ? std::string()
                                                     : input.substr(0, slash + 1);
    if (where.empty())
        return base + suffix;
    if (where.back() != '/')
        where += '/';
    return where + base + suffix;
}

/* A file's kind from its name, or a report. */
static C16FileType input_kind(Progress *p, const std::string &file)
{
    C16FileType kind = kind_from_name(file);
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

static void describe_text(std::string *out, const std::string &file, C16Sprite *s)
{
    char buf[160];
    uint32_t flags = s->flags;
    snprintf(buf, sizeof buf, "%s, flags %u (%s pixels, lines as %s)", kind_label(s->type),
             (unsigned)flags, (flags & 1u) ? "5-6-5" : "5-5-5", (flags & 2u) ? "runs" : "rows");
    *out += file + ": " + buf;
    if (s->type == C16_FILE_BLK) {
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
    snprintf(buf, sizeof buf, ", \"kind\": \"%s\", \"flags\": %u, \"pixels\": \"%s\"",
             kind_label(s->type), (unsigned)s->flags, (s->flags & 1u) ? "5-6-5" : "5-5-5");
    *out += buf;
    if (s->type == C16_FILE_BLK) {
        snprintf(buf, sizeof buf,
                 ", \"tiles_across\": %u, \"tiles_down\": %u, \"width\": %u, \"height\": %u",
                 s->blk_width, s->blk_height, s->blk_width * 128u, s->blk_height * 128u);
        *out += buf;
    }
    snprintf(buf, sizeof buf, ", \"count\": %u, \"frames\": [", s->count);
    *out += buf;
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
        libcall_begin(file);
        C16Sprite *sprite = sprite_read(file, kind, false, &error);
        libcall_end();
        if (sprite == NULL) {
            report(&p, file, error);
            status = 1;
            continue;
        }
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
        libcall_begin(file);
        c16_sprite_free(sprite);
        libcall_end();
    }
    progress_clear(&p);
    if (opts.json)
        fputs(first ? "]\n" : "\n]\n", stdout);
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "%s: cannot write the output\n", program_name);
        status = 1;
    }
    return status;
}

/* --- export ----------------------------------------------------------- */

/* One sprite's frames, or a background, as PNG files; false after a report. */
static bool export_one(Progress *p, const std::string &file, const std::string &dir)
{
    C16FileType kind = input_kind(p, file);
    if (kind == C16_FILE_INVALID)
        return false;
    std::string error;
    std::string failed_file = file;
    libcall_begin(file);
    C16Sprite *sprite = sprite_read(file, kind, true, &error);
    bool ok = sprite != NULL;
    if (ok && kind == C16_FILE_BLK) {
        uint8_t **rows = NULL;
        uint32_t width = sprite->blk_width * 128u, height = sprite->blk_height * 128u;
        ok = background_rows(sprite, &rows, &error);
        if (ok) {
            std::string out = output_name(file, dir, ".png");
            ok = png_write_rows(out, width, height, 3, rows, &error);
            if (!ok)
                failed_file = out;
        }
        rows_free(rows, height);
    } else if (ok) {
        for (uint16_t i = 0; ok && i < sprite->count; i++) {
            C16Image *frame = sprite->images[i];
            uint8_t **rows = NULL;
            ok = frame_rows(frame, &rows, &error);
            if (ok) {
                std::string out = output_name(file, dir, "_" + std::to_string(i) + ".png");
                ok = png_write_rows(out, frame->width, frame->height, 4, rows, &error);
                if (!ok)
                    failed_file = out;
            }
            rows_free(rows, frame->height);
        }
    }
    c16_sprite_free(sprite);
    libcall_end();
    if (!ok)
        report(p, failed_file, error);
    return ok;
}

static bool output_directory_usable(const Options &opts)
{
    if (opts.output.empty() || is_directory(opts.output))
        return true;
    fprintf(stderr, "%s: %s: not a directory\n", program_name, opts.output.c_str());
    return false;
}

int command_export(const Options &opts)
{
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
    std::vector<C16Image *> frames;
    std::string error;
    bool ok = true;
    for (size_t i = 0; ok && i < opts.files.size(); i++) {
        const std::string &file = opts.files[i];
        progress_step(&p, i, file);
        Picture picture;
        ok = png_read_rgba(file, &picture, &error);
        if (ok) {
            libcall_begin(file);
            C16Image *frame = frame_from_rgba(picture, &error);
            libcall_end();
            ok = frame != NULL;
            if (ok)
                frames.push_back(frame);
        }
        picture_free(&picture);
        if (!ok)
            report(&p, file, error);
    }
    if (!ok) {
        libcall_begin(opts.output);
        for (C16Image *f : frames)
            c16_image_free(f);
        libcall_end();
        return 1;
    }
    libcall_begin(opts.output);
    ok = frames_write(opts.output, kind, &frames, &error);
    libcall_end();
    if (!ok) {
        report(&p, opts.output, error);
        return 1;
    }
    progress_clear(&p);
    return 0;
}

static int import_background(const Options &opts)
{
    const std::string &file = opts.files[0];
    Progress p = progress_start(1, opts.quiet);
    Picture picture;
    std::string error;
    if (!png_read_rgba(file, &picture, &error)) {
        report(&p, file, error);
        return 1;
    }
    libcall_begin(opts.output);
    bool ok = background_write(opts.output, picture, &error);
    libcall_end();
    picture_free(&picture);
    if (!ok) {
        report(&p, opts.output, error);
        return 1;
    }
    return 0;
}

int command_import(const Options &opts)
{
    C16FileType kind = kind_from_name(opts.output);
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
    if (kind == C16_FILE_BLK) {
        report(p, file, "a BLK file holds a background, not frames: use export");
        return false;
    }
    std::string out = output_name(file, opts.output, opts.to == C16_FILE_C16 ? ".c16" : ".s16");
    std::string error;
    std::string failed_file = file;
    libcall_begin(file);
    C16Sprite *sprite = sprite_read(file, kind, true, &error);
    bool ok = sprite != NULL;
    std::vector<C16Image *> frames;
    for (uint16_t i = 0; ok && i < sprite->count; i++) {
        C16Image *frame = sprite->images[i];
        uint8_t **rows = NULL;
        ok = frame_rows(frame, &rows, &error);
        if (ok) {
            C16Image *made = frame_from_rgba_rows(rows, frame->width, frame->height, &error);
            ok = made != NULL;
            if (ok)
                frames.push_back(made);
        }
        rows_free(rows, frame->height);
    }
    c16_sprite_free(sprite);
    if (ok) {
        failed_file = out;
        ok = frames_write(out, opts.to, &frames, &error);
    } else {
        for (C16Image *f : frames)
            c16_image_free(f);
    }
    libcall_end();
    if (!ok)
        report(p, failed_file, error);
    return ok;
}

int command_convert(const Options &opts)
{
    if (!output_directory_usable(opts))
        return 1;
    Progress p = progress_start(opts.files.size(), opts.quiet);
    int status = 0;
    for (size_t i = 0; i < opts.files.size(); i++) {
        progress_step(&p, i, opts.files[i]);
        if (!convert_one(&p, opts.files[i], opts))
            status = 1;
    }
    progress_clear(&p);
    return status;
}
