#include "loader.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "general.h"
#include "spritecore/background.h"
#include "spritecore/identify.h"
#include "spritecore/lock.h"
#include "spritecore/outline.h"
#include "spritecore/reading.h"
#include "spritecore/reasons.h"
#include "spritecore/sheet.h"
#include "spritecore/shrink.h"
#include "spritecore/texts.h"

namespace {

/* gdk-pixbuf may run a loader in several threads of one program at once
 * (thumbnailers, viewers that load ahead): every call into the library or
 * the core happens under the core's lock, held by one of these; the host's
 * callbacks run outside it, so one that starts another load cannot
 * deadlock. */
struct LibraryCall {
    LibraryCall()
    {
        core_lock().lock();
        /* Inside a file manager nobody reads stderr: reasons go to GError. */
        c16_log_set_quiet(1);
    }
    ~LibraryCall() { core_lock().unlock(); }
    LibraryCall(const LibraryCall &) = delete;
    LibraryCall &operator=(const LibraryCall &) = delete;
};

/* The file's bytes as they come; the library reads whole files only. */
struct Bytes {
    uint8_t *data;
    size_t size, capacity;
};

bool bytes_append(Bytes *b, const uint8_t *data, size_t size, std::string *reason)
{
    if (size == 0)
        return true;
    if (size > LOADER_MAX_BYTES - b->size) {
        *reason = text_printf("The file is larger than the %llu bytes allowed",
                              (unsigned long long)LOADER_MAX_BYTES);
        return false;
    }
    if (b->size + size > b->capacity) {
        size_t want = b->capacity > 0 ? b->capacity : 4096;
        while (want < b->size + size)
            want = want <= LOADER_MAX_BYTES / 2 ? want * 2 : LOADER_MAX_BYTES;
        uint8_t *grown = (uint8_t *)realloc(b->data, want);
        if (grown == NULL) {
            *reason = text_printf("Not enough memory to hold the file's %llu bytes",
                                  (unsigned long long)(b->size + size));
            return false;
        }
        b->data = grown;
        b->capacity = want;
    }
    memcpy(b->data + b->size, data, size);
    b->size += size;
    return true;
}

/* The block cut to the file's exact size, so that a reader that went past
 * the data would run off the end of a heap block, where the sanitizers and
 * valgrind see it, instead of into spare capacity.  Shrinking keeps the
 * block where it is, as a rule. */
void bytes_fit(Bytes *b)
{
    if (b->size == 0 || b->size == b->capacity)
        return;
    uint8_t *exact = (uint8_t *)realloc(b->data, b->size);
    if (exact != NULL) {
        b->data = exact;
        b->capacity = b->size;
    }
}

void bytes_free(Bytes *b)
{
    free(b->data);
    *b = Bytes{NULL, 0, 0};
}

struct Host {
    GdkPixbufModuleSizeFunc size_func;
    GdkPixbufModulePreparedFunc prepared_func;
    GdkPixbufModuleUpdatedFunc updated_func;
    gpointer user_data;
};

enum Stage {
    STAGE_HEADER,   /* until the header tells the picture's size */
    STAGE_DATA,     /* the host wants the picture: bytes up to the data's end */
    STAGE_DECLINED, /* the host wanted the size alone: the rest is let go */
    STAGE_FAILED,
};

/* One load, from the first byte to the picture.  The header is read as it
 * comes (spritecore/outline.h): a file it refuses, or a picture over the
 * limit, fails before more bytes are held, and the host hears the size
 * from the header alone.  The picture is made at the size the host asks
 * for, straight from the sprite. */
struct Context {
    C16FileType module_kind; /* the module's: what the file's name said */
    C16FileType kind;        /* what the file is read as, once decided */
    bool decided;
    Host host;
    Bytes bytes;
    Outline outline;
    Stage stage;
    uint64_t data_end;            /* the most bytes the file's data can reach */
    uint32_t width, height;       /* the whole picture */
    uint32_t out_width, out_height; /* what is made of it */
    GdkPixbufError code;
    /* Not a std::string: a failure for want of memory is written here
     * without asking for more. */
    char failure[400];
};

void context_init(Context *c, C16FileType kind, const Host &host)
{
    c->module_kind = kind;
    c->kind = kind;
    c->decided = false;
    c->host = host;
    c->bytes = Bytes{NULL, 0, 0};
    outline_begin(&c->outline, kind, PICTURE_MAX_PIXELS);
    c->stage = STAGE_HEADER;
    c->data_end = 0;
    c->width = c->height = c->out_width = c->out_height = 0;
    c->code = GDK_PIXBUF_ERROR_FAILED;
    c->failure[0] = '\0';
}

bool fail(Context *c, GdkPixbufError code, const char *reason)
{
    c->stage = STAGE_FAILED;
    c->code = code;
    /* The core's clauses become the sentence a GError message is. */
    snprintf(c->failure, sizeof c->failure, "%s", reason);
    text_capitalise(c->failure);
    bytes_free(&c->bytes);
    return false;
}

bool fail(Context *c, GdkPixbufError code, const std::string &reason)
{
    return fail(c, code, reason.c_str());
}

/* Where a std::bad_alloc ends up: the reason names the picture being
 * made, once its size is known. */
bool fail_memory(Context *c)
{
    char text[120] = "Not enough memory to read the file";
    if (c->out_width > 0)
        snprintf(text, sizeof text, "Not enough memory for a picture of %u x %u pixels",
                 c->out_width, c->out_height);
    return fail(c, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, text);
}

/* Whether the library or core call just made, under the same lock, failed
 * for want of memory rather than for what the file holds. */
bool ran_out_of_memory()
{
    return c16_ERR == C16_ERR_MEMORY || c16_read_cause() == C16_CAUSE_MEMORY;
}

/* The code for a failure of the library or the core, read under the lock
 * of the call that failed. */
GdkPixbufError failure_code()
{
    return ran_out_of_memory() ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY
                               : GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
}

/* The load fails with what the reader says of the bytes held, which it
 * refuses: a fault the header shows, or a file that ends too soon. */
bool fail_refused(Context *c)
{
    std::string reason;
    GdkPixbufError code = GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
    {
        LibraryCall call;
        C16Sprite *sprite =
            sprite_open_memory(c->bytes.data, c->bytes.size, c->kind, NULL, &reason);
        if (sprite != NULL) {
            c16_sprite_free(sprite);
            reason = "The file ends before its header is complete";
        } else {
            code = failure_code();
        }
    }
    return fail(c, code, reason);
}

/* The whole picture's size, from the header alone. */
void whole_size(Context *c)
{
    const Outline &o = c->outline;
    if (c->kind == C16_FILE_BLK) {
        c->width = (uint32_t)o.blk_width * C16_BLK_TILE;
        c->height = (uint32_t)o.blk_height * C16_BLK_TILE;
    } else {
        SheetLayout l = sheet_layout(o.count, (uint16_t)o.max_width, (uint16_t)o.max_height);
        c->width = l.width;
        c->height = l.height;
    }
}

/* The header is complete: the size goes to the host, which may want
 * another (a thumbnail) or none (the size alone). */
bool header_read(Context *c)
{
    whole_size(c);
    std::string reason;
    if (!picture_fits(c->width, c->height, PICTURE_MAX_PIXELS, &reason))
        return fail(c, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, reason);
    gint w = (gint)c->width, h = (gint)c->height;
    if (c->host.size_func != NULL)
        c->host.size_func(&w, &h, c->host.user_data);
    if (w <= 0 || h <= 0) {
        c->stage = STAGE_DECLINED;
        bytes_free(&c->bytes);
        return true;
    }
    /* Larger than the picture: gdk-pixbuf scales the whole one up. */
    c->out_width = (uint32_t)w < c->width ? (uint32_t)w : c->width;
    c->out_height = (uint32_t)h < c->height ? (uint32_t)h : c->height;
    c->data_end = outline_file_bytes(c->outline);
    if (c->bytes.size > c->data_end)
        c->bytes.size = (size_t)c->data_end;
    c->stage = STAGE_DATA;
    return true;
}

/* Whether the file's flags word leaves the module's kind the only one it
 * can be shown as, and its reasons the reader's for those bytes: a C16
 * file in the C16 module.  (A word no kind has may start a file of another
 * format, which the reasons name once more of it is in.) */
bool kind_is_plain(C16FileType module, const uint8_t *head)
{
    uint32_t flags = (uint32_t)head[0] | (uint32_t)head[1] << 8 | (uint32_t)head[2] << 16 |
                     (uint32_t)head[3] << 24;
    return module == C16_FILE_C16 && c16_sprite_flags_fit(flags, C16_FILE_C16);
}

/* A file shows as what it holds, whichever module its name chose
 * (spritecore/identify.h).  S16 and BLK files share their flags word, and
 * a C16 file may come to another module, so the content is judged on the
 * first IDENTIFY_HEAD_BYTES, or the whole file when it is shorter: the
 * same bytes however the host cuts its pieces.  False while that takes
 * more bytes. */
bool decide_kind(Context *c, bool at_end)
{
    const size_t held = c->bytes.size;
    if (held < 4 && !at_end)
        return false;
    if (held >= 4 && kind_is_plain(c->module_kind, c->bytes.data)) {
        c->kind = c->module_kind;
    } else {
        if (held < (size_t)IDENTIFY_HEAD_BYTES && !at_end)
            return false;
        size_t head = held < (size_t)IDENTIFY_HEAD_BYTES ? held : (size_t)IDENTIFY_HEAD_BYTES;
        C16FileType content =
            identify_sprite(c->bytes.data, head, at_end ? (uint64_t)held : UINT64_MAX);
        c->kind = content != C16_FILE_INVALID ? content : c->module_kind;
    }
    c->decided = true;
    outline_begin(&c->outline, c->kind, PICTURE_MAX_PIXELS);
    return true;
}

/* The header, as far as the bytes held go; at_end: they are the whole
 * file.  False once the load has failed. */
bool read_header(Context *c, bool at_end)
{
    if (!c->decided && !decide_kind(c, at_end))
        return true;
    std::string reason;
    switch (outline_read(&c->outline, c->bytes.data, c->bytes.size)) {
    case OUTLINE_MORE:
        return at_end ? fail_refused(c) : true;
    case OUTLINE_DAMAGED:
        /* The reason may name another format by a signature a little
         * past the fault (a WebP file's "WEBP" at byte 8): it is worded
         * once the bytes it reads are in, so that it is the same however
         * the host cuts its pieces, and the reader's for the whole file. */
        if (!at_end && c->bytes.size < (size_t)IDENTIFY_SIGNATURE_BYTES)
            return true;
        return fail_refused(c);
    case OUTLINE_TOO_LARGE:
        /* The sheet of count cells of the largest frame so far is over
         * the limit already; the reason names that sheet. */
        whole_size(c);
        picture_fits(c->width, c->height, PICTURE_MAX_PIXELS, &reason);
        return fail(c, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, reason);
    case OUTLINE_COMPLETE:
        break;
    }
    return header_read(c);
}

/* The next piece of the file; false once the load has failed. */
bool feed(Context *c, const uint8_t *data, size_t size)
{
    switch (c->stage) {
    case STAGE_FAILED:
        return false;
    case STAGE_DECLINED:
        return true;
    case STAGE_DATA: {
        /* What follows the last image is nothing the reader looks at. */
        uint64_t room = c->data_end - c->bytes.size;
        std::string reason;
        if (!bytes_append(&c->bytes, data, size < room ? size : (size_t)room, &reason))
            return fail(c, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, reason);
        return true;
    }
    case STAGE_HEADER:
        break;
    }
    std::string reason;
    if (!bytes_append(&c->bytes, data, size, &reason))
        return fail(c, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, reason);
    return read_header(c, false);
}

struct SpriteHold {
    C16Sprite *sprite = NULL;
    ~SpriteHold()
    {
        if (sprite != NULL) {
            LibraryCall call;
            c16_sprite_free(sprite);
        }
    }
};

struct PixbufHold {
    GdkPixbuf *pixbuf = NULL;
    ~PixbufHold()
    {
        if (pixbuf != NULL)
            g_object_unref(pixbuf);
    }
};

bool new_pixbuf(Context *c, gboolean alpha, PixbufHold *out)
{
    /* gdk_pixbuf_new returns NULL where it cannot have the memory. */
    out->pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, (int)c->out_width,
                                 (int)c->out_height);
    if (out->pixbuf == NULL)
        return fail(c, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                    text_printf("Not enough memory for a picture of %u x %u pixels",
                                c->out_width, c->out_height));
    gdk_pixbuf_fill(out->pixbuf, 0);
    if (c->host.prepared_func != NULL)
        c->host.prepared_func(out->pixbuf, NULL, c->host.user_data);
    return true;
}

void updated(const Context &c, GdkPixbuf *pixbuf, uint32_t y, uint32_t rows)
{
    if (c.host.updated_func != NULL)
        c.host.updated_func(pixbuf, 0, (int)y, (int)c.out_width, (int)rows, c.host.user_data);
}

bool whole_size_wanted(const Context &c)
{
    return c.out_width == c.width && c.out_height == c.height;
}

/* A C16 or S16 sprite's frames as one sheet, or what a thumbnail of it
 * shows (sheet_view). */
bool draw_frames(Context *c, C16Sprite *sprite, PixbufHold *made)
{
    SheetLayout layout{};
    std::string reason;
    bool fits;
    GdkPixbufError code = GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
    {
        LibraryCall call;
        fits = sheet_of_sprite(sprite, PICTURE_MAX_PIXELS, &layout, &reason);
    }
    if (!fits)
        return fail(c, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, reason);
    if (!new_pixbuf(c, TRUE, made))
        return false;
    guchar *pixels = gdk_pixbuf_get_pixels(made->pixbuf);
    size_t stride = (size_t)gdk_pixbuf_get_rowstride(made->pixbuf);
    bool drawn;
    {
        LibraryCall call;
        if (whole_size_wanted(*c)) {
            drawn = sheet_to_rgba(sprite, layout, pixels, stride, &reason);
        } else {
            SheetView v = sheet_view(layout, c->out_width, c->out_height);
            drawn = sheet_shrunk_to_rgba(sprite, v.layout, v.view_width, v.view_height,
                                         pixels + (size_t)v.y * stride + (size_t)v.x * 4,
                                         stride, &reason);
        }
        if (!drawn)
            code = failure_code();
    }
    if (!drawn)
        return fail(c, code, reason);
    updated(*c, made->pixbuf, 0, c->out_height);
    return true;
}

/* A BLK background: whole, a band of 128 rows at a time straight into the
 * pixbuf's rows, the host hearing of each band as it is done; or made
 * smaller. */
bool draw_background(Context *c, C16Sprite *sprite, PixbufHold *made)
{
    if (!new_pixbuf(c, FALSE, made))
        return false;
    guchar *pixels = gdk_pixbuf_get_pixels(made->pixbuf);
    size_t stride = (size_t)gdk_pixbuf_get_rowstride(made->pixbuf);
    std::string reason;
    if (!whole_size_wanted(*c)) {
        bool drawn;
        GdkPixbufError code = GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
        {
            LibraryCall call;
            drawn = background_shrunk_to_rgb(sprite, c->out_width, c->out_height, pixels,
                                             stride, &reason);
            if (!drawn)
                code = failure_code();
        }
        if (!drawn)
            return fail(c, code, reason);
        updated(*c, made->pixbuf, 0, c->out_height);
        return true;
    }
    uint8_t *rows[C16_BLK_TILE];
    for (uint32_t band = 0; band * C16_BLK_TILE < c->height; band++) {
        for (uint32_t k = 0; k < C16_BLK_TILE; k++)
            rows[k] = pixels + ((size_t)band * C16_BLK_TILE + k) * stride;
        bool filled;
        GdkPixbufError code = GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
        {
            LibraryCall call;
            filled = background_band_to_rgb(sprite, band, rows, &reason);
            if (!filled)
                code = failure_code();
        }
        if (!filled)
            return fail(c, code, reason);
        updated(*c, made->pixbuf, band * C16_BLK_TILE, C16_BLK_TILE);
    }
    return true;
}

/* The file is in: its picture to the host through the callbacks, and to
 * the caller in *out (a reference of its own; NULL when the host wanted
 * the size alone).  false once the load has failed. */
bool finish(Context *c, GdkPixbuf **out)
{
    *out = NULL;
    if (c->stage == STAGE_FAILED)
        return false;
    /* A header that ends with the file (a short one, or a file not long
     * enough to judge its content before) is read to its end now. */
    if (c->stage == STAGE_HEADER && !read_header(c, true))
        return false;
    if (c->stage == STAGE_DECLINED)
        return true;

    bytes_fit(&c->bytes);
    SpriteHold opened;
    std::string reason;
    GdkPixbufError code = GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
    {
        LibraryCall call;
        opened.sprite = sprite_open_memory(c->bytes.data, c->bytes.size, c->kind, NULL, &reason);
        if (opened.sprite == NULL)
            code = failure_code();
    }
    /* The sprite holds its own copy of every pixel. */
    bytes_free(&c->bytes);
    if (opened.sprite == NULL)
        return fail(c, code, reason);
    PixbufHold made;
    bool drawn = c->kind == C16_FILE_BLK ? draw_background(c, opened.sprite, &made)
                                         : draw_frames(c, opened.sprite, &made);
    if (!drawn)
        return false;
    *out = made.pixbuf;
    made.pixbuf = NULL;
    return true;
}

void set_error(GError **error, const Context &c)
{
    g_set_error_literal(error, GDK_PIXBUF_ERROR, c.code, c.failure);
}

void set_memory_error(GError **error)
{
    g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                        "Not enough memory to load the file");
}

/* ---- the module's functions; one instance for each kind ----
 * Nothing may leave them but a result and a GError: they run inside the
 * host's own process. */

template <C16FileType KIND>
GdkPixbuf *load(FILE *f, GError **error)
{
    Context *c = new (std::nothrow) Context;
    if (c == NULL) {
        set_memory_error(error);
        return NULL;
    }
    GdkPixbuf *pixbuf = NULL;
    try {
        context_init(c, KIND, Host{NULL, NULL, NULL, NULL});
        uint8_t chunk[16384];
        size_t got;
        bool going = true;
        while (going && (got = fread(chunk, 1, sizeof chunk, f)) > 0)
            going = feed(c, chunk, got);
        if (going && ferror(f))
            fail(c, GDK_PIXBUF_ERROR_FAILED, open_failure_errno(NULL, errno != 0 ? errno : EIO));
        if (!finish(c, &pixbuf))
            set_error(error, *c);
    } catch (const std::bad_alloc &) {
        fail_memory(c);
        set_error(error, *c);
    }
    bytes_free(&c->bytes);
    delete c;
    return pixbuf;
}

template <C16FileType KIND>
gpointer begin_load(GdkPixbufModuleSizeFunc size_func, GdkPixbufModulePreparedFunc prepared_func,
                    GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data, GError **error)
{
    Context *c = new (std::nothrow) Context;
    if (c == NULL) {
        set_memory_error(error);
        return NULL;
    }
    context_init(c, KIND, Host{size_func, prepared_func, updated_func, user_data});
    return c;
}

gboolean load_increment(gpointer data, const guchar *buf, guint size, GError **error)
{
    Context *c = (Context *)data;
    try {
        if (feed(c, buf, size))
            return TRUE;
    } catch (const std::bad_alloc &) {
        fail_memory(c);
    }
    set_error(error, *c);
    return FALSE;
}

/* Releases the context in every case. */
gboolean stop_load(gpointer data, GError **error)
{
    Context *c = (Context *)data;
    gboolean ok = TRUE;
    try {
        GdkPixbuf *pixbuf = NULL;
        ok = finish(c, &pixbuf);
        if (pixbuf != NULL)
            g_object_unref(pixbuf); /* the host took its reference when prepared */
    } catch (const std::bad_alloc &) {
        ok = fail_memory(c);
    }
    if (!ok)
        set_error(error, *c);
    bytes_free(&c->bytes);
    delete c;
    return ok;
}

}  // namespace

void loader_fill_vtable(GdkPixbufModule *module, C16FileType kind)
{
    switch (kind) {
    case C16_FILE_BLK:
        module->load = load<C16_FILE_BLK>;
        module->begin_load = begin_load<C16_FILE_BLK>;
        break;
    case C16_FILE_S16:
        module->load = load<C16_FILE_S16>;
        module->begin_load = begin_load<C16_FILE_S16>;
        break;
    default:
        module->load = load<C16_FILE_C16>;
        module->begin_load = begin_load<C16_FILE_C16>;
        break;
    }
    module->load_increment = load_increment;
    module->stop_load = stop_load;
}
