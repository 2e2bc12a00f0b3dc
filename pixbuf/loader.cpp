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
#include "spritecore/reading.h"
#include "spritecore/reasons.h"
#include "spritecore/lock.h"
#include "spritecore/sheet.h"

namespace {

/* gdk-pixbuf may run a loader in several threads of one program at once
 * (thumbnailers, viewers that load ahead): every call into the library or
 * the core happens under the core's lock; the host's callbacks run outside
 * it, so one that starts another load cannot deadlock. */
void library_enter(void)
{
    core_lock().lock();
    /* Inside a file manager nobody reads stderr: reasons go to GError. */
    c16_log_set_quiet(1);
}

void library_leave(void)
{
    core_lock().unlock();
}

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
            *reason = "Not enough memory to hold the file";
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

struct Context {
    C16FileType kind;
    Host host;
    Bytes bytes;
    /* Set once an increment failed: stop_load gives the same reason. */
    std::string failure;
};

void set_error(GError **error, GdkPixbufError code, const std::string &reason)
{
    g_set_error_literal(error, GDK_PIXBUF_ERROR, code, reason.c_str());
}

/* The picture's size as the host wants it; false when it wants none (it
 * asked only for the size, as gdk_pixbuf_get_file_info does).  gdk-pixbuf
 * scales the picture itself when the host asked for another size. */
bool host_wants(const Host &host, uint32_t width, uint32_t height)
{
    if (host.size_func == NULL)
        return true;
    gint w = (gint)width, h = (gint)height;
    host.size_func(&w, &h, host.user_data);
    return w > 0 && h > 0;
}

GdkPixbuf *new_pixbuf(gboolean alpha, uint32_t width, uint32_t height, GError **error)
{
    /* gdk_pixbuf_new returns NULL where it cannot have the memory. */
    GdkPixbuf *pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, (int)width, (int)height);
    if (pixbuf == NULL) {
        set_error(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                  text_printf("Not enough memory for a picture of %u x %u pixels", width,
                              height));
        return NULL;
    }
    gdk_pixbuf_fill(pixbuf, 0);
    return pixbuf;
}

void sprite_release(C16Sprite *sprite)
{
    library_enter();
    c16_sprite_free(sprite);
    library_leave();
}

/* A C16 or S16 sprite's frames as one sheet. */
GdkPixbuf *load_frames(C16Sprite *sprite, const Host &host, GError **error)
{
    SheetLayout layout{};
    std::string reason;
    library_enter();
    bool fits = sheet_of_sprite(sprite, PICTURE_MAX_PIXELS, &layout, &reason);
    library_leave();
    if (!fits) {
        set_error(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, reason);
        return NULL;
    }
    if (!host_wants(host, layout.width, layout.height))
        return NULL;
    GdkPixbuf *pixbuf = new_pixbuf(TRUE, layout.width, layout.height, error);
    if (pixbuf == NULL)
        return NULL;
    if (host.prepared_func != NULL)
        host.prepared_func(pixbuf, NULL, host.user_data);
    library_enter();
    bool drawn = sheet_to_rgba(sprite, layout, gdk_pixbuf_get_pixels(pixbuf),
                               (size_t)gdk_pixbuf_get_rowstride(pixbuf), &reason);
    library_leave();
    if (!drawn) {
        set_error(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, reason);
        g_object_unref(pixbuf);
        return NULL;
    }
    if (host.updated_func != NULL)
        host.updated_func(pixbuf, 0, 0, (int)layout.width, (int)layout.height, host.user_data);
    return pixbuf;
}

/* A BLK background, a band of 128 rows at a time straight into the
 * pixbuf's rows; the host hears of each band as it is done. */
GdkPixbuf *load_background(C16Sprite *sprite, const Host &host, GError **error)
{
    uint32_t width = 0, height = 0;
    std::string reason;
    library_enter();
    background_extent(sprite, &width, &height);
    bool fits = picture_fits(width, height, PICTURE_MAX_PIXELS, &reason);
    library_leave();
    if (!fits) {
        set_error(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, reason);
        return NULL;
    }
    if (!host_wants(host, width, height))
        return NULL;
    GdkPixbuf *pixbuf = new_pixbuf(FALSE, width, height, error);
    if (pixbuf == NULL)
        return NULL;
    if (host.prepared_func != NULL)
        host.prepared_func(pixbuf, NULL, host.user_data);
    guchar *pixels = gdk_pixbuf_get_pixels(pixbuf);
    size_t stride = (size_t)gdk_pixbuf_get_rowstride(pixbuf);
    uint8_t *rows[C16_BLK_TILE];
    for (uint32_t band = 0; band * C16_BLK_TILE < height; band++) {
        for (uint32_t k = 0; k < C16_BLK_TILE; k++)
            rows[k] = pixels + ((size_t)band * C16_BLK_TILE + k) * stride;
        library_enter();
        bool filled = background_band_to_rgb(sprite, band, rows, &reason);
        library_leave();
        if (!filled) {
            set_error(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, reason);
            g_object_unref(pixbuf);
            return NULL;
        }
        if (host.updated_func != NULL)
            host.updated_func(pixbuf, 0, (int)(band * C16_BLK_TILE), (int)width, C16_BLK_TILE,
                              host.user_data);
    }
    return pixbuf;
}

/* The picture of a whole file, or NULL: with *error set, or without when
 * the host wanted only the size.  The caller owns the pixbuf. */
GdkPixbuf *load_bytes(Bytes *bytes, C16FileType kind, const Host &host, GError **error)
{
    bytes_fit(bytes);
    std::string reason;
    /* A file shows as what it holds, whichever module its name chose. */
    C16FileType content = identify_sprite(bytes->data, bytes->size, bytes->size);
    if (content != C16_FILE_INVALID)
        kind = content;
    library_enter();
    C16Sprite *sprite = sprite_open_memory(bytes->data, bytes->size, kind, NULL, &reason);
    library_leave();
    /* The sprite holds its own copy of every pixel. */
    bytes_free(bytes);
    if (sprite == NULL) {
        set_error(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, reason);
        return NULL;
    }
    GdkPixbuf *pixbuf = kind == C16_FILE_BLK ? load_background(sprite, host, error)
                                             : load_frames(sprite, host, error);
    sprite_release(sprite);
    return pixbuf;
}

/* ---- the module's functions; one instance for each kind ---- */

template <C16FileType KIND>
GdkPixbuf *load(FILE *f, GError **error)
{
    Bytes bytes{NULL, 0, 0};
    std::string reason;
    uint8_t chunk[16384];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (!bytes_append(&bytes, chunk, got, &reason)) {
            bytes_free(&bytes);
            set_error(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, reason);
            return NULL;
        }
    }
    if (ferror(f)) {
        bytes_free(&bytes);
        set_error(error, GDK_PIXBUF_ERROR_FAILED,
                  open_failure_errno(NULL, errno != 0 ? errno : EIO));
        return NULL;
    }
    return load_bytes(&bytes, KIND, Host{NULL, NULL, NULL, NULL}, error);
}

template <C16FileType KIND>
gpointer begin_load(GdkPixbufModuleSizeFunc size_func, GdkPixbufModulePreparedFunc prepared_func,
                    GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data, GError **error)
{
    Context *context = new (std::nothrow) Context{
        KIND, Host{size_func, prepared_func, updated_func, user_data}, Bytes{NULL, 0, 0}, {}};
    if (context == NULL)
        set_error(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory to load");
    return context;
}

gboolean load_increment(gpointer data, const guchar *buf, guint size, GError **error)
{
    Context *context = (Context *)data;
    if (!context->failure.empty()) {
        set_error(error, GDK_PIXBUF_ERROR_FAILED, context->failure);
        return FALSE;
    }
    if (!bytes_append(&context->bytes, buf, size, &context->failure)) {
        bytes_free(&context->bytes);
        set_error(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, context->failure);
        return FALSE;
    }
    return TRUE;
}

/* The whole file is in: the picture goes to the host through the
 * callbacks.  Releases the context in every case. */
gboolean stop_load(gpointer data, GError **error)
{
    Context *context = (Context *)data;
    gboolean ok = TRUE;
    if (!context->failure.empty()) {
        set_error(error, GDK_PIXBUF_ERROR_FAILED, context->failure);
        ok = FALSE;
    } else {
        GError *failure = NULL;
        GdkPixbuf *pixbuf = load_bytes(&context->bytes, context->kind, context->host, &failure);
        if (pixbuf != NULL)
            g_object_unref(pixbuf); /* the host took its reference when prepared */
        if (failure != NULL) {
            g_propagate_error(error, failure);
            ok = FALSE;
        }
    }
    bytes_free(&context->bytes);
    delete context;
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
