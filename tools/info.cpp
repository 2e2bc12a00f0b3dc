/* info: what each file holds, as text or as one JSON array. */
#include <cstdio>
#include <mutex>
#include <vector>

#include "commands.h"
#include "open_file.h"
#include "jobs.h"
#include "json.h"
#include "report.h"
#include "spritecore/kinds.h"
#include "work.h"

// Describes the kind, stored flags and picture sizes of each input and prints the results in
// command-line order. command_info hands run_in_order its callbacks: prepare may run on another
// thread and writes just the slots of its own index in texts, reasons and ok, then finish reads
// those slots on the calling thread. Output and the exit status are handled there, so neither
// depends on which job ends first. The describe functions build strings and print nothing.
static std::string describe_text(const std::string &file, C16Sprite *s, uint32_t flags)
{
    char buf[160];
    std::string out;
    snprintf(buf, sizeof buf, "%s, flags %u (%s pixels, lines as %s)", kind_label(s->type),
             (unsigned)flags, (flags & 1u) ? "5-6-5" : "5-5-5", (flags & 2u) ? "runs" : "rows");
    out += file + ": " + buf;
    // A BLK file's own size is counted in tiles of 128 x 128 pixels: 3 x 2 tiles are shown as 384
    // x 256 pixels.
    if (s->type == C16_FILE_BLK) {
        snprintf(buf, sizeof buf, ", %u x %u tiles (%u x %u pixels)", s->blk_width,
                 s->blk_height, s->blk_width * 128u, s->blk_height * 128u);
        out += buf;
    }
    const char *noun = s->type == C16_FILE_BLK ? "tile" : "frame";
    snprintf(buf, sizeof buf, ", %u %s%s\n", s->count, noun, s->count == 1 ? "" : "s");
    out += buf;
    for (uint16_t i = 0; i < s->count; i++) {
        snprintf(buf, sizeof buf, "  %s %u: %u x %u\n", noun, i, s->images[i]->width,
                 s->images[i]->height);
        out += buf;
    }
    return out;
}

// Builds one array element without a comma or newline after it, since finish puts the separators
// between elements.
static std::string describe_json(const std::string &file, C16Sprite *s, uint32_t flags)
{
    char buf[160];
    std::string out = "  {\"file\": ";
    json_quote(&out, file);
    snprintf(buf, sizeof buf, ", \"kind\": \"%s\", \"flags\": %u, \"pixels\": \"%s\"",
             kind_label(s->type), (unsigned)flags, (flags & 1u) ? "5-6-5" : "5-5-5");
    out += buf;
    if (s->type == C16_FILE_BLK) {
        snprintf(buf, sizeof buf,
                 ", \"tiles_across\": %u, \"tiles_down\": %u, \"width\": %u, \"height\": %u",
                 s->blk_width, s->blk_height, s->blk_width * 128u, s->blk_height * 128u);
        out += buf;
    }
    snprintf(buf, sizeof buf, ", \"count\": %u, \"frames\": [", s->count);
    out += buf;
    for (uint16_t i = 0; i < s->count; i++) {
        snprintf(buf, sizeof buf, "%s{\"width\": %u, \"height\": %u}", i > 0 ? ", " : "",
                 s->images[i]->width, s->images[i]->height);
        out += buf;
    }
    return out + "]}";
}

// A failed file still takes its place in the array, with "error" instead of the description, so
// the array has one element for each input.
static std::string failure_json(const std::string &file, const std::string &reason)
{
    std::string out = "  {\"file\": ";
    json_quote(&out, file);
    out += ", \"error\": ";
    json_quote(&out, reason);
    return out + "}";
}

int command_info(const Options &opts)
{
    size_t n = opts.files.size();
    std::vector<std::string> texts(n), reasons(n);
    /* Bytes, not std::vector<bool>: jobs set neighbouring items at once. */
    std::vector<char> ok(n, 0);
    progress_start(n);
    auto prepare = [&](size_t i) {
        const std::string &file = opts.files[i];
        C16FileType kind = input_kind(opts, file, &reasons[i]);
        // When the kind is not known nothing is opened, so the reason input_kind was given to fill
        // is the one reported.
        C16Sprite *sprite = kind != C16_FILE_INVALID ? open_sprite(file, kind, &reasons[i]) : NULL;
        if (sprite == NULL)
            return;
        uint32_t flags = stored_flags(file, sprite);
        texts[i] = opts.json ? describe_json(file, sprite, flags)
                             : describe_text(file, sprite, flags);
        ok[i] = 1;
        // Freeing is a library call and needs the core lock; taking it this late leaves the
        // building of the text outside it.
        std::lock_guard<std::mutex> g(core_lock());
        c16_sprite_free(sprite);
    };
    int status = 0;
    if (opts.json)
        report_out("[\n");
    auto finish = [&](size_t i) {
        if (!ok[i]) {
            status = 1;
            report_failure(opts.files[i], reasons[i]);
            if (opts.json)
                texts[i] = failure_json(opts.files[i], reasons[i]);
        }
        // As text, a failed file has nothing to print here. As JSON every item has text by now, so
        // a comma before each item but the first is enough.
        if (!texts[i].empty())
            report_out((opts.json && i > 0 ? ",\n" : "") + texts[i]);
    };
    run_in_order(n, opts.jobs, [&](size_t i) { progress_item(i, opts.files[i]); }, prepare, finish);
    progress_end();
    if (opts.json)
        report_out(n > 0 ? "\n]\n" : "]\n");
    // Output is buffered, so a full disk may show only at the flush; ferror also catches a write
    // that failed earlier.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        report_line("could not write standard output");
        status = 1;
    }
    return status;
}
