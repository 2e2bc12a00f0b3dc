/* Sprite sheets both ways: export --sheet (one PNG of every frame and the
 * JSON that says where each is), import --sheet (frames cut from one PNG, as
 * its JSON or --grid says), and export --tiles (a background's tiles). */
#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <new>
#include <vector>

#include "claims.h"
#include "commands.h"
#include "files.h"
#include "jobs.h"
#include "json.h"
#include "report.h"
#include "spritecore/kinds.h"
#include "spritecore/reasons.h"
#include "spritecore/sheet.h"
#include "work.h"

namespace {

// In pixels, x and y from the top left corner.
struct Rect {
    uint32_t x, y, w, h;
};

/* An output in memory: the PNG, or the JSON's text. */
struct Written {
    // A reason that is not empty means this output could not be made, and finish in
    // export_in_order reports it instead of writing the bytes. The same finish frees the bytes in
    // either case.
    std::string name, what;
    PngData bytes;
    std::string reason;
};

// What one input gave. A reason here is for the input as a whole: when it is set, outputs already
// made are freed unwritten.
struct SheetItem {
    std::string reason;
    std::vector<Written> outputs;
};

std::string base_name(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/* path with its last extension (if any) replaced by suffix. */
std::string with_suffix(const std::string &path, const char *suffix)
{
    // A dot counts as the start of an extension only after the last slash and not directly behind
    // it: "a.d/b" becomes "a.d/b.json" and "a/.x" becomes "a/.x.json".
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        return path.substr(0, dot) + suffix;
    return path + suffix;
}

PngData bytes_of(const std::string &text)
{
    PngData d;
    // malloc(0) may return NULL, so at least one byte is asked for and NULL can only mean that
    // memory ran out. The block is later released by png_data_free, as the encoded PNG's is.
    d.data = malloc(text.size() > 0 ? text.size() : 1);
    if (d.data == NULL)
        throw std::bad_alloc();
    memcpy(d.data, text.data(), text.size());
    d.size = text.size();
    return d;
}

std::string rect_json(const Rect &r)
{
    return "{\"x\": " + std::to_string(r.x) + ", \"y\": " + std::to_string(r.y) +
           ", \"w\": " + std::to_string(r.w) + ", \"h\": " + std::to_string(r.h) + "}";
}

/* The JSON-array layout of sheet packers, frames in file order, untrimmed. */
std::string sheet_json(const std::string &stem, const std::vector<unsigned> &frames,
                       unsigned count, const std::vector<Rect> &cells,
                       const std::string &image, uint32_t width, uint32_t height)
{
    std::string out = "{\"frames\": [\n";
    // frames and cells run in parallel: cells[k] is the place of sprite image frames[k]. The file
    // name carries the number within the sprite, not k, so a selection of frames keeps its
    // original numbers.
    for (size_t k = 0; k < frames.size(); k++) {
        const Rect &r = cells[k];
        out += "  {\"filename\": ";
        json_quote(&out, stem + "_" + frame_number(frames[k], count));
        out += ", \"frame\": " + rect_json(r) +
               ", \"rotated\": false, \"trimmed\": false, \"spriteSourceSize\": " +
               rect_json(Rect{0, 0, r.w, r.h}) + ", \"sourceSize\": {\"w\": " +
               std::to_string(r.w) + ", \"h\": " + std::to_string(r.h) + "}}" +
               (k + 1 < frames.size() ? ",\n" : "\n");
    }
    out += "],\n\"meta\": {\"image\": ";
    json_quote(&out, image);
    out += ", \"size\": {\"w\": " + std::to_string(width) + ", \"h\": " + std::to_string(height) +
           "}, \"format\": \"RGBA8888\", \"scale\": \"1\"}}\n";
    return out;
}

// Makes both outputs of one input in memory: it opens the sprite, sizes the cells, copies the
// selected frames into one RGBA picture, and encodes that picture and its JSON. Writing them is
// left to finish in export_in_order. Failures go to item->reason, which the later steps test
// before they go on.
void sheet_prepare(const Options &opts, const std::string &file, SheetItem *item)
{
    C16FileType kind = input_kind(opts, file, &item->reason);
    if (kind == C16_FILE_INVALID)
        return;
    if (kind == C16_FILE_BLK) {
        item->reason = "a BLK file holds a background, not frames: --tiles writes its tiles";
        return;
    }
    C16Sprite *sprite = open_sprite(file, kind, &item->reason);
    if (sprite == NULL)
        return;
    std::vector<unsigned> frames = selected_frames(opts, sprite, &item->reason);
    uint16_t cell_w = 0, cell_h = 0;
    for (unsigned f : frames) {
        // Width and height are maximised separately, so the cell may match no single frame: frames
        // of 10 x 40 and 30 x 20 give cells of 30 x 40.
        cell_w = std::max(cell_w, sprite->images[f]->width);
        cell_h = std::max(cell_h, sprite->images[f]->height);
    }
    SheetLayout layout = sheet_layout((uint16_t)frames.size(), cell_w, cell_h);
    if (opts.columns != 0) {
        layout.columns = std::min<uint32_t>(opts.columns, (uint32_t)frames.size());
        layout.rows = ((uint32_t)frames.size() + layout.columns - 1) / layout.columns;
        layout.width = layout.columns * cell_w;
        layout.height = layout.rows * cell_h;
    }
    Picture sheet{0, 0, 4, NULL};
    // A reason already set by selected_frames is kept. The sizes are tested before picture_new, so
    // a sheet without pixels gets its own message and not one about memory.
    if (frames.empty() && item->reason.empty())
        item->reason = "the sprite holds no frames to put in a sheet";
    else if (!frames.empty() && (layout.width == 0 || layout.height == 0))
        item->reason = "the frames hold no pixels: there is no sheet to make";
    else if (!frames.empty() && !picture_new(&sheet, layout.width, layout.height, 4, UINT64_MAX,
                                             &item->reason))
        item->reason = text_printf("not enough memory for a sheet of %u x %u pixels",
                                   layout.width, layout.height);
    std::vector<Rect> cells;
    {
        std::lock_guard<std::mutex> g(core_lock());
        // The first frame that cannot be read sets the reason and ends the loop, so cells may then
        // be shorter than frames; sheet_json is called only when no reason is set.
        for (size_t k = 0; item->reason.empty() && k < frames.size(); k++) {
            C16Image *frame = sprite->images[frames[k]];
            Rect r{0, 0, frame->width, frame->height};
            sheet_cell_origin(layout, (uint32_t)k, &r.x, &r.y);
            // The rectangle has the frame's own size, not the cell's, so the JSON does not count
            // the padding around a smaller frame. A frame without pixels still gets its entry,
            // which keeps cells in step with frames.
            cells.push_back(r);
            if (r.w > 0 && r.h > 0)
                frame_to_rgba(frame, picture_row(sheet, r.y) + (size_t)r.x * 4,
                              picture_stride(sheet), &item->reason);
        }
    }
    // Read before the sprite is freed, because the names in the JSON need it afterwards.
    unsigned count = sprite->count;
    {
        std::lock_guard<std::mutex> g(core_lock());
        // The sheet has its own copy of the pixels, so the sprite can go before the slow encoding,
        // which then runs without the core lock.
        c16_sprite_free(sprite);
    }
    if (item->reason.empty()) {
        // An -o that ends in .png names the sheet itself; otherwise output_name builds the name
        // from the input's. The JSON takes the same path with its extension changed.
        std::string png = opts.have_output && has_extension(opts.output, ".png")
                              ? opts.output
                              : output_name(file, opts.output, ".png");
        std::string stem = output_name(file, "", "");
        stem = base_name(stem);
        Written image{png, text_printf("%u frames, %u x %u", (unsigned)frames.size(),
                                       layout.width, layout.height),
                      PngData(), ""};
        png_encode(sheet, opts.png, &image.bytes, &image.reason, progress_fraction);
        // The image is named without its folder, since the JSON is written beside it.
        std::string json = sheet_json(stem, frames, count, cells, base_name(png), layout.width,
                                      layout.height);
        item->outputs.push_back(image);
        item->outputs.push_back({with_suffix(png, ".json"), "sheet description", bytes_of(json),
                                 ""});
    }
    picture_free(&sheet);
}

/* Finishing what prepare made: each output written, or its failure told. */
/* -o names a folder, or with file_ext (".png") the one file written. */
int export_in_order(const Options &opts, const std::vector<std::string> &files,
                    const std::function<void(const std::string &, SheetItem *)> &make,
                    const char *file_ext)
{
    // Tested once, before any input is opened. Without a file_ext the -o can only be a folder.
    if (opts.have_output && !is_folder(opts.output) &&
        (file_ext == NULL || !has_extension(opts.output, file_ext))) {
        report_failure(opts.output, "the folder does not exist");
        return 1;
    }
    Claims claims = input_claims(opts, files);
    // Sized up front, so that prepare fills the slot of its own input and the slots do not move
    // while the work runs.
    std::vector<SheetItem> items(files.size());
    int status = 0;
    auto prepare = [&](size_t i) { make(files[i], &items[i]); };
    auto finish = [&](size_t i) {
        SheetItem &item = items[i];
        if (!item.reason.empty()) {
            report_failure(files[i], item.reason);
            // A failure makes the exit status 1 but does not stop the other inputs.
            status = 1;
        }
        for (Written &w : item.outputs) {
            // Nothing is written for an input that failed as a whole, such as a background whose
            // later tile could not be read. The branch is empty because its outputs must still
            // reach png_data_free below.
            if (!item.reason.empty()) {
            } else if (!w.reason.empty()) {
                report_failure(w.name, w.reason);
                status = 1;
            } else if (!put_png(&claims, w.bytes, w.name, files[i], w.what)) {
                status = 1;
            }
            png_data_free(&w.bytes);
        }
        item.outputs.clear();
    };
    each_input(opts, files, items, prepare, finish);
    return status;
}

// Makes one PNG in memory for each tile of a background. One RGB picture is reused for the tiles
// in turn, so a tile has to be encoded before the next is read into it.
void tiles_prepare(const Options &opts, const std::string &file, SheetItem *item)
{
    C16FileType kind = input_kind(opts, file, &item->reason);
    if (kind == C16_FILE_INVALID)
        return;
    if (kind != C16_FILE_BLK) {
        item->reason = "--tiles is for backgrounds (.blk): a sprite's frames are its pictures";
        return;
    }
    C16Sprite *sprite = open_sprite(file, kind, &item->reason);
    if (sprite == NULL)
        return;
    unsigned across = sprite->blk_width, down = sprite->blk_height;
    Picture tile;
    if (!picture_new(&tile, C16_BLK_TILE, C16_BLK_TILE, 3, UINT64_MAX, &item->reason)) {
        std::lock_guard<std::mutex> g(core_lock());
        c16_sprite_free(sprite);
        return;
    }
    /* The file's order: column by column, tile (x, y) is image x * down + y. */
    for (unsigned i = 0; item->reason.empty() && i < across * down; i++) {
        // With down = 3, image 7 is x = 2, y = 1, as 2 * 3 + 1 = 7. If down is 0 the loop does not
        // run, so there is no division by zero.
        unsigned x = i / down, y = i % down;
        std::string suffix =
            "_" + frame_number(x, across) + "_" + frame_number(y, down) + ".png";
        Written w{output_name(file, opts.output, suffix), "tile", PngData(), ""};
        {
            std::lock_guard<std::mutex> g(core_lock());
            // The core fills the tile through a table of row pointers, here the rows of the shared
            // picture.
            uint8_t *rows[C16_BLK_TILE];
            for (unsigned k = 0; k < C16_BLK_TILE; k++)
                rows[k] = picture_row(tile, k);
            // The reason set here ends the loop after this round. The output is still added, with
            // no bytes encoded, and finish discards it with the rest.
            if (!c16_image_fill_lines_as_rgb(sprite->images[i], rows))
                item->reason = text_printf("tile %u could not be read", i);
        }
        // The encoder gets no progress callback of ours; the share of the input is counted in
        // finished tiles below.
        if (item->reason.empty())
            png_encode(tile, opts.png, &w.bytes, &w.reason, OnProgress());
        item->outputs.push_back(w);
        progress_fraction((double)(i + 1) / (across * down));
    }
    picture_free(&tile);
    std::lock_guard<std::mutex> g(core_lock());
    c16_sprite_free(sprite);
}

/* The frames' places in the sheet as its JSON gives them: the array layout
 * ("frames": [...]) or the hash layout ("frames": {"name": {...}}), each
 * entry's "frame" the rectangle, "trimmed" ones put back at their
 * spriteSourceSize within sourceSize.  false with *reason set. */
struct SheetFrame {
    // For an untrimmed frame w and h repeat the size of from, and x and y are 0.
    Rect from;          /* in the sheet */
    uint32_t w, h;      /* the frame */
    uint32_t x, y;      /* where from goes within it */
};

// Reads a rectangle, or with size_only just w and h, leaving x and y at 0. A missing value (NULL)
// or one that is not an object gives false, so callers can pass the result of get directly.
bool rect_of(const JsonValue *v, bool size_only, Rect *r)
{
    const char *keys[] = {"x", "y", "w", "h"};
    uint32_t *fields[] = {&r->x, &r->y, &r->w, &r->h};
    *r = Rect{0, 0, 0, 0};
    if (v == NULL || v->type != JsonValue::OBJECT)
        return false;
    for (int k = size_only ? 2 : 0; k < 4; k++) {
        const JsonValue *f = v->get(keys[k]);
        // The range and wholeness are tested before the cast, since converting a double outside
        // the range of uint32_t is undefined. So -1 and 1.5 are refused, and 4294967295 is the
        // largest value taken.
        if (f == NULL || f->type != JsonValue::NUMBER || f->number < 0 || f->number > 4294967295.0 ||
            f->number != std::floor(f->number))
            return false;
        *fields[k] = (uint32_t)f->number;
    }
    return true;
}

bool frames_of_json(const std::string &text, std::vector<SheetFrame> *out, std::string *reason)
{
    JsonValue root;
    std::string why;
    if (!json_parse(text, &root, &why)) {
        *reason = "not JSON: " + why;
        return false;
    }
    const JsonValue *frames = root.get("frames");
    if (frames == NULL || (frames->type != JsonValue::ARRAY && frames->type != JsonValue::OBJECT)) {
        *reason = "it has no \"frames\" list";
        return false;
    }
    // The entries point into root, which has to outlive them. Names in the hash layout are
    // dropped; frames are numbered by their place in the list.
    std::vector<const JsonValue *> entries;
    if (frames->type == JsonValue::ARRAY)
        for (const JsonValue &v : frames->items)
            entries.push_back(&v);
    else
        for (const auto &m : frames->members)
            entries.push_back(&m.second);
    for (size_t k = 0; k < entries.size(); k++) {
        const JsonValue *e = entries[k];
        SheetFrame f;
        const JsonValue *rotated = e->get("rotated");
        const JsonValue *trimmed = e->get("trimmed");
        if (!rect_of(e->get("frame"), false, &f.from)) {
            *reason = text_printf("frame %u has no \"frame\" with x, y, w and h", (unsigned)k);
            return false;
        }
        // Only a literal true counts. An absent flag, or one of another type, is read as not
        // rotated, and trimmed below is treated the same way.
        if (rotated != NULL && rotated->type == JsonValue::BOOL && rotated->boolean) {
            *reason = text_printf("frame %u is rotated, which sprites are not", (unsigned)k);
            return false;
        }
        f.w = f.from.w;
        f.h = f.from.h;
        f.x = f.y = 0;
        Rect source, placed;
        if (trimmed != NULL && trimmed->type == JsonValue::BOOL && trimmed->boolean) {
            // A 10 x 12 rectangle placed at 3, 2 in a 16 x 16 source passes, as 13 and 14 are
            // within 16; the frame becomes 16 x 16 with x = 3 and y = 2. The sums are made in 64
            // bits so that large values cannot wrap round and pass. Of placed only x and y are
            // used; the size comes from "frame".
            if (!rect_of(e->get("sourceSize"), true, &source) ||
                !rect_of(e->get("spriteSourceSize"), false, &placed) ||
                (uint64_t)placed.x + f.from.w > source.w ||
                (uint64_t)placed.y + f.from.h > source.h) {
                *reason = text_printf("frame %u is trimmed, but its sourceSize and "
                                      "spriteSourceSize do not hold it",
                                      (unsigned)k);
                return false;
            }
            f.w = source.w;
            f.h = source.h;
            f.x = placed.x;
            f.y = placed.y;
        }
        out->push_back(f);
    }
    return true;
}

// Cuts the sheet into equal cells, left to right and then down. An empty result means failure,
// with *reason set. Both grid sizes must be above 0, as they are divisors.
std::vector<SheetFrame> frames_of_grid(const Options &opts, const Picture &sheet,
                                       std::string *reason)
{
    std::vector<SheetFrame> out;
    // Only whole cells count: a sheet 100 pixels wide with cells of 32 has 3 across, and the last
    // 4 pixels are ignored.
    uint32_t across = sheet.width / opts.grid_width, down = sheet.height / opts.grid_height;
    uint64_t cells = (uint64_t)across * down;
    if (cells == 0) {
        *reason = text_printf("the sheet of %u x %u pixels is smaller than one cell of %u x %u",
                              sheet.width, sheet.height, opts.grid_width, opts.grid_height);
        return out;
    }
    // A count of 0 takes all the cells; a smaller count leaves out those at the end.
    uint64_t count = opts.count != 0 ? opts.count : cells;
    if (count > cells) {
        *reason = text_printf("the sheet holds %llu cells of %u x %u, not %u",
                              (unsigned long long)cells, opts.grid_width, opts.grid_height,
                              opts.count);
        return out;
    }
    for (uint64_t k = 0; k < count; k++) {
        // With 3 cells of 32 x 32 across, k = 4 is column 1 of row 1, so it starts at 32, 32.
        Rect r{(uint32_t)(k % across) * opts.grid_width, (uint32_t)(k / across) * opts.grid_height,
               opts.grid_width, opts.grid_height};
        out.push_back(SheetFrame{r, r.w, r.h, 0, 0});
    }
    return out;
}

/* One frame's words from its place in the sheet, through the savers' rule
 * as import takes a PNG of it alone. */
bool words_of(const Picture &sheet, const SheetFrame &f, const FrameOptions &options,
              FrameStats *stats, FrameWords *out, std::string *reason)
{
    // A row of zeros, shared by the rows above and below a trimmed frame's pixels.
    std::vector<uint8_t> clear((size_t)f.w * sheet.channels, 0);
    std::vector<uint8_t> row((size_t)f.w * sheet.channels, 0);
    // Holds at least one entry, so that rows.data() points at something even for a frame of height
    // 0.
    std::vector<const uint8_t *> rows(f.h > 0 ? f.h : 1);
    std::vector<std::vector<uint8_t>> padded;
    // The size alone tells: when it equals the rectangle's, the checks in frames_of_json leave no
    // room for an offset other than 0, 0.
    bool trimmed = f.w != f.from.w || f.h != f.from.h;
    if (trimmed)
        padded.assign(f.from.h, std::vector<uint8_t>((size_t)f.w * sheet.channels, 0));
    for (uint32_t y = 0; y < f.h; y++) {
        if (!trimmed) {
            // Points straight into the sheet without copying, so the sheet has to stay allocated
            // until the words are made.
            rows[y] = picture_row(sheet, f.from.y + y) + (size_t)f.from.x * sheet.channels;
        } else if (y < f.y || y >= f.y + f.from.h) {
            // For 12 rows placed at y = 2 in a frame of height 16, rows 0, 1, 14 and 15 are clear,
            // and row 2 takes the first row of the rectangle.
            rows[y] = clear.data();
        } else {
            // padded got its full size before the loop, so the row pointers handed out stay valid.
            std::vector<uint8_t> &p = padded[y - f.y];
            memcpy(p.data() + (size_t)f.x * sheet.channels,
                   picture_row(sheet, f.from.y + y - f.y) + (size_t)f.from.x * sheet.channels,
                   (size_t)f.from.w * sheet.channels);
            rows[y] = p.data();
        }
    }
    return frame_words_from_rows(f.w, f.h, sheet.channels, rows.data(), options, stats, out,
                                 reason);
}

/* Frames made from the sheet as its rows are decoded: a thread takes each
 * frame once the rows under it are in, while the next are decoded. */
struct SheetCut {
    // Guards ready, decoded, made_ok and reason while both threads run. made and stats belong to
    // the maker thread until cut_finish has joined it. The pixels need no lock of their own: rows
    // below ready are no longer written, and rows from ready on are not yet read.
    std::mutex m;
    std::condition_variable changed;
    Picture sheet{0, 0, 4, NULL};
    uint32_t ready = 0;   /* rows decoded */
    bool decoded = false; /* no more rows come */
    bool made_ok = true;  /* else reason says why */
    std::string reason;
    // Images owned by the cut until import_sheet swaps them out.
    std::vector<C16Image *> made;
    FrameStats stats;
    // Not started when decoding fails before the size is accepted, hence the joinable test in
    // cut_finish.
    std::thread maker;
};

// Body of the maker thread. Frames are made in list order, so one that lies low in the sheet holds
// back those after it. It keeps references to opts, frames and cut, which must stay alive and
// unchanged until cut_finish has joined the thread.
void make_frames(const Options &opts, const std::vector<SheetFrame> &frames, SheetCut *cut)
{
    for (size_t k = 0; k < frames.size(); k++) {
        const SheetFrame &f = frames[k];
        {
            std::unique_lock<std::mutex> g(cut->m);
            // A frame at y = 32 of height 32 waits for ready to reach 64. The sum cannot wrap,
            // because cut_sheet checked the rectangles against the sheet before it started this
            // thread. decoded ends the wait when the missing rows will not come.
            cut->changed.wait(g, [&] { return cut->ready >= f.from.y + f.from.h || cut->decoded; });
            if (cut->ready < f.from.y + f.from.h)
                return; /* the decoding failed and says why */
        }
        FrameWords words;
        std::string why;
        C16Image *frame = NULL;
        try {
            if (words_of(cut->sheet, f, opts.image, &cut->stats, &words, &why)) {
                // The core lock is taken just for building the image; turning pixels into words
                // runs outside it.
                std::lock_guard<std::mutex> g(core_lock());
                frame = frame_from_words(words, &why);
                frame_words_free(&words);
            }
            if (frame != NULL)
                cut->made.push_back(frame);
        } catch (const std::bad_alloc &) {
            // An exception that leaves a thread's function would end the whole program.
            why = "not enough memory";
        }
        if (frame == NULL) {
            // The band callback sees this at its next band and stops decoding. If the last band
            // has already passed, import_sheet finds it after cut_finish.
            std::lock_guard<std::mutex> g(cut->m);
            cut->made_ok = false;
            cut->reason = text_printf("frame %u: ", (unsigned)k) + why;
            return;
        }
    }
}

/* Waits for the thread; the sheet goes. */
void cut_finish(SheetCut *cut)
{
    {
        // Has to run before a SheetCut is destroyed, whether or not decoding succeeded: destroying
        // a std::thread that is still joinable ends the program. The flag is set under the mutex
        // so that the maker cannot miss it between testing its condition and going to sleep.
        std::lock_guard<std::mutex> g(cut->m);
        cut->decoded = true;
    }
    cut->changed.notify_all();
    // The join comes before picture_free because the maker reads the sheet, and before the caller
    // takes made and stats.
    if (cut->maker.joinable())
        cut->maker.join();
    picture_free(&cut->sheet);
}

/* Decodes the sheet into cut->sheet band by band, the frames (those of the
 * JSON, or the grid's once the size is known) made meanwhile.  false with
 * *reason and *about set for a failure of the decoding or of the frames'
 * places; the frames' own failures are the cut's. */
bool cut_sheet(const Options &opts, const std::string &file, const std::string &json_name,
               std::vector<SheetFrame> *frames, SheetCut *cut, std::string *about,
               std::string *reason)
{
    PngBands bands;
    bands.rows = 32;
    // Called with the size of the sheet before its rows: it allocates the picture, settles the
    // list of frames, checks it, and starts the maker last.
    bands.size = [&](uint32_t w, uint32_t h, unsigned c, std::string *why) {
        if (!picture_new(&cut->sheet, w, h, c, UINT64_MAX, why)) {
            *why = text_printf("not enough memory for a sheet of %u x %u pixels", w, h);
            return false;
        }
        // The number of grid cells depends on the size of the sheet, so the list can only be made
        // here; the JSON's list was read beforehand.
        if (opts.grid_width != 0) {
            *frames = frames_of_grid(opts, cut->sheet, why);
            if (frames->empty())
                return false;
        }
        for (size_t k = 0; k < frames->size(); k++) {
            const Rect &r = (*frames)[k].from;
            // This check is what lets make_frames and words_of index the sheet without tests of
            // their own. In 32 bits x = 4294967295 with w = 2 would wrap to 1 and pass, hence the
            // 64-bit sums.
            if ((uint64_t)r.x + r.w > w || (uint64_t)r.y + r.h > h) {
                *why = text_printf("frame %u, %u x %u at %u, %u, lies outside the sheet of "
                                   "%u x %u pixels",
                                   (unsigned)k, r.w, r.h, r.x, r.y, w, h);
                *about = json_name;
                return false;
            }
        }
        // Nothing may change *frames from here until the join, since the thread reads it without a
        // lock.
        cut->maker = std::thread(make_frames, std::cref(opts), std::cref(*frames), cut);
        return true;
    };
    bands.band = [&](const uint8_t *const *rows, uint32_t count, std::string *why) {
        // Read without the mutex, because this callback is the one place that changes ready.
        uint32_t y = cut->ready;
        for (uint32_t k = 0; k < count; k++)
            memcpy(picture_row(cut->sheet, y + k), rows[k], picture_stride(cut->sheet));
        {
            std::lock_guard<std::mutex> g(cut->m);
            // No use decoding the rest once a frame has failed; its reason is passed on as the
            // decoder's.
            if (!cut->made_ok) {
                *why = cut->reason;
                return false;
            }
            // Raised after the rows are copied and under the mutex, so that the maker finds the
            // pixels complete once it sees the new count.
            cut->ready = y + count;
        }
        // One is enough, as the maker is the one thread that waits.
        cut->changed.notify_one();
        return true;
    };
    return png_read_bands(file, bands, reason, progress_fraction);
}

} // namespace

int export_sheets(const Options &opts)
{
    // The ".png" lets -o name a single sheet; export_tiles passes NULL, since a background gives
    // many files.
    return export_in_order(opts, opts.files, [&](const std::string &f, SheetItem *item) {
        sheet_prepare(opts, f, item);
    }, ".png");
}

int export_tiles(const Options &opts)
{
    return export_in_order(opts, opts.files, [&](const std::string &f, SheetItem *item) {
        tiles_prepare(opts, f, item);
    }, NULL);
}

// Settles the input and output names, reads the JSON unless there is a grid, cuts the sheet into
// images, joins them into a sprite and writes it. Returns 0, or 1 after any failure.
int import_sheet(const Options &opts)
{
    std::vector<std::string> files;
    std::string bad;
    if (!expand_inputs(opts.files, &files, &bad) || files.size() != 1) {
        report_failure(files.empty() ? bad : opts.files[0],
                       files.empty() ? "no file matches the pattern" : "a sheet is one PNG");
        return 1;
    }
    const std::string &file = files[0];
    // Standard output has no name to tell the kind of sprite by, so the option gives it.
    C16FileType kind = opts.output == "-" ? opts.kind : kind_from_name(opts.output.c_str());
    Claims claims;
    claims.force = opts.force;
    // The PNG, and without a grid the JSON, are entered as inputs before output_allowed is asked
    // about the output.
    claims_add_input(&claims, file);
    std::string json_name = with_suffix(file, ".json");
    // The JSON is looked for beside the PNG, "walk.json" for "walk.png"; standard input has no
    // such neighbour.
    if (opts.grid_width == 0) {
        if (file == "-") {
            report_failure("standard input", "a sheet from standard input needs --grid WxH");
            return 1;
        }
        claims_add_input(&claims, json_name);
    }
    if (!output_allowed(claims, opts.output))
        return 1;
    // about is the name a failure is reported under. It starts as the PNG and moves to the JSON or
    // to the output as the work goes on.
    std::string reason, about = file;
    std::vector<SheetFrame> frames;
    std::vector<C16Image *> made;
    FrameStats stats;
    C16Sprite *sprite = NULL;
    bool ok = true;
    if (opts.grid_width == 0) {
        std::vector<uint8_t> text;
        ok = read_whole(json_name, &text, &reason) &&
             frames_of_json(std::string(text.begin(), text.end()), &frames, &reason);
        if (!ok)
            about = json_name;
    }
    if (ok) {
        SheetCut cut;
        try {
            // Lack of memory is caught here so that cut_finish still runs before cut goes out of
            // scope.
            ok = cut_sheet(opts, file, json_name, &frames, &cut, &about, &reason);
        } catch (const std::bad_alloc &) {
            ok = false;
            reason = "not enough memory";
        }
        cut_finish(&cut);
        // Asked after the join: the sheet can decode without trouble while one of its last frames
        // fails.
        if (ok && !cut.made_ok) {
            ok = false;
            reason = cut.reason;
            about = file;
        }
        // Taken on failure too, so that the frames made before it are freed below.
        made.swap(cut.made);
        stats = cut.stats;
    }
    {
        std::lock_guard<std::mutex> g(core_lock());
        if (ok) {
            // Once sprite_of_frames has been called the images are not freed here, whatever it
            // returns; made is just cleared. They are freed one by one only when the cut failed
            // and it was not called.
            sprite = sprite_of_frames(kind, made.data(), (uint32_t)made.size(), &reason);
            about = opts.output == "-" ? "standard output" : opts.output;
        } else {
            for (C16Image *f : made)
                c16_image_free(f);
        }
        made.clear();
    }
    if (sprite == NULL) {
        report_failure(about, reason);
        return 1;
    }
    size_t n = frames.size();
    ok = put_sprite(&claims, sprite, opts.output, file,
                    std::to_string(n) + (n == 1 ? " frame" : " frames"));
    // Given only after the sprite has been written, so a failed write is not followed by a warning
    // about its pixels.
    if (ok)
        report_warning(opts.output == "-" ? "standard output" : opts.output, stats_warning(stats));
    std::lock_guard<std::mutex> g(core_lock());
    c16_sprite_free(sprite);
    return ok ? 0 : 1;
}
