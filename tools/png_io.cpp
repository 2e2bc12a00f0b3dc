/*
 * Decodes PNGs through libspng into 8-bit RGB or RGBA rows, and encodes such rows back to PNG. The
 * four read functions differ only in source and destination: they fill in a Rows, and read_file or
 * read_memory runs decode on it. The decoder calls rows_begin once the header is known, then
 * rows_at and rows_done for successive rows from the top, and rows_end settles who keeps the
 * memory. Writing runs encoder_new, then encode_row from top to bottom; in-memory output ends in
 * encoder_finish, while streamed output leaves through to_sink as it is made. Failures come back
 * as false with a sentence in *reason.
 */
#include "png_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spng.h>
#include <vector>

#include "spritecore/frames.h"
#include "spritecore/reasons.h"

static std::string spng_reason(int code)
{
    if (code == SPNG_EIDAT_TOO_SHORT || code == SPNG_EIDAT_STREAM)
        return "the file's image data is cut short or damaged";
    if (code == SPNG_ECHUNK_CRC)
        return "the file is damaged (a chunk fails its CRC check)";
    if (code == SPNG_ECHUNK_POS || code == SPNG_ECHUNK_STDLEN)
        return std::string("the file is damaged (") + spng_strerror(code) + ")";
    return std::string("the file is not a readable PNG file (") + spng_strerror(code) + ")";
}

/* 16-bit samples to 8 bits the way GIMP shows a 16-bit PNG in 8 bits: to
 * the nearest value, not by dropping the low byte. */
static inline uint8_t narrow(uint16_t v)
{
    // Adding 32767, half the divisor, makes the division round to nearest: 511 gives 163072 /
    // 65535 = 2, where its high byte alone is 1. The largest sum is 16744192, so 32 bits are
    // enough, and 65535 gives exactly 255.
    return (uint8_t)(((uint32_t)v * 255u + 32767u) / 65535u);
}

/* Where the decoded rows go: into a whole picture, or a band at a time to
 * a caller's bands, through one band of rows. */
struct Rows {
    // Not NULL selects the whole-picture mode, and bands is then left unused; NULL means bands
    // must be set.
    Picture *whole;          /* or NULL */
    const PngBands *bands;
    // Allocated in band mode only and reused for successive bands, so its row 0 stands for picture
    // row first.
    Picture band{0, 0, 4, NULL};
    uint32_t first = 0;      /* the picture row of the band's first */
    uint32_t height = 0;
};

// Asks the caller's size function before allocating, so a refused picture costs no pixel memory
// here. Must succeed before rows_at or rows_done is used.
static bool rows_begin(Rows *r, uint32_t width, uint32_t height, unsigned channels,
                       std::string *reason)
{
    r->height = height;
    if (r->whole == NULL && !r->bands->size(width, height, channels, reason))
        return false;
    // A band is no taller than the picture: 128 rows asked for a picture of 50 allocate 50. A
    // request for 0 rows is raised to 1 in the call below.
    uint32_t rows = r->bands == NULL || r->bands->rows > height ? height : r->bands->rows;
    if (picture_new(r->whole != NULL ? r->whole : &r->band, width, rows > 0 ? rows : 1, channels,
                    UINT64_MAX, reason))
        return true;
    *reason = text_printf("not enough memory for a picture of %u x %u pixels", width, rows);
    return false;
}

static uint8_t *rows_at(Rows *r, uint32_t y)
{
    return r->whole != NULL ? picture_row(*r->whole, y) : picture_row(r->band, y - r->first);
}

/* Row y is complete: a full band, or the last rows, go to the caller. */
static bool rows_done(Rows *r, uint32_t y, std::string *reason)
{
    if (r->whole != NULL)
        return true;
    // Rows held in the band so far, counting y. With 128-row bands and 300 rows, bands go out
    // after y = 127, 255 and 299, holding 128, 128 and 44 rows.
    uint32_t count = y + 1 - r->first;
    if (count < r->band.height && y + 1 < r->height)
        return true;
    // These pointers lead into the shared band buffer, which the next rows overwrite, so the
    // caller must use or copy the pixels before its band function returns.
    std::vector<const uint8_t *> rows(count);
    for (uint32_t k = 0; k < count; k++)
        rows[k] = picture_row(r->band, k);
    r->first = y + 1;
    return r->bands->band(rows.data(), count, reason);
}

// The band buffer goes in both cases. A whole picture is freed only on failure; on success it
// belongs to the caller.
static void rows_end(Rows *r, bool ok)
{
    picture_free(&r->band);
    if (!ok && r->whole != NULL)
        picture_free(r->whole);
}

/* Palette images by hand, for what libspng does not do as GIMP: an index
 * past the palette shows the last entry (libspng: black). */
static bool decode_palette(spng_ctx *ctx, const spng_ihdr &ihdr, Rows *out,
                           std::string *reason)
{
    struct spng_plte plte;
    int rc = spng_get_plte(ctx, &plte);
    if (rc != 0 || plte.n_entries == 0) {
        *reason = "the file is not a readable PNG file (its palette is missing)";
        return false;
    }
    struct spng_trns trns;
    // When this is false the image comes out as RGB with 3 channels, as if it had no tRNS chunk.
    bool have_trns = spng_get_trns(ctx, &trns) == 0 && trns.n_type3_entries <= plte.n_entries;
    /* A row at a time, as packed indices; interlaced rows come pass by
     * pass, so those images are decoded whole. */
    size_t row_bytes = ((size_t)ihdr.width * ihdr.bit_depth + 7) / 8;
    // An interlaced image is held whole as packed indices even when its rows go out in bands.
    bool whole = ihdr.interlace_method != 0;
    size_t size = row_bytes;
    if (whole)
        rc = spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size);
    std::vector<uint8_t> packed;
    // Without interlacing rc is still 0 from the palette read; otherwise it carries the result of
    // the size query.
    if (rc == 0) {
        packed.resize(size > 0 ? size : 1);
        // The progressive call takes no buffer: it only prepares the decoder, and spng_decode_row
        // delivers the rows in the loop below.
        rc = whole ? spng_decode_image(ctx, packed.data(), size, SPNG_FMT_PNG, 0)
                   : spng_decode_image(ctx, NULL, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE);
    }
    if (rc != 0) {
        *reason = spng_reason(rc);
        return false;
    }
    unsigned channels = have_trns ? 4 : 3;
    if (!rows_begin(out, ihdr.width, ihdr.height, channels, reason))
        return false;
    /* The pixel of every index, looked up once. */
    uint8_t colours[256][4];
    // Filling all 256 places means that no index an 8-bit sample can hold needs a range check in
    // the pixel loops. With 16 palette entries, index 200 takes the colour of entry 15.
    for (unsigned index = 0; index < 256; index++) {
        unsigned entry = index < plte.n_entries ? index : plte.n_entries - 1;
        colours[index][0] = plte.entries[entry].red;
        colours[index][1] = plte.entries[entry].green;
        colours[index][2] = plte.entries[entry].blue;
        // Alpha goes by the index itself, not by the clamped entry, so an index past the palette
        // is opaque even if the last entry is transparent. Entries that tRNS does not reach are
        // opaque too.
        colours[index][3] =
            have_trns && index < trns.n_type3_entries ? trns.type3_alpha[index] : 255;
    }
    unsigned depth = ihdr.bit_depth, mask = (1u << depth) - 1;
    for (uint32_t y = 0; y < ihdr.height; y++) {
        // Interlaced rows lie row_bytes apart in the full image; otherwise packed holds a single
        // row that the next decode overwrites.
        const uint8_t *src = packed.data() + (whole ? (size_t)y * row_bytes : 0);
        if (!whole) {
            rc = spng_decode_row(ctx, packed.data(), row_bytes);
            // libspng reports SPNG_EOI along with the last row, which is success there. On an
            // earlier row it counts as an error.
            if (rc != 0 && !(rc == SPNG_EOI && y + 1 == ihdr.height)) {
                *reason = spng_reason(rc);
                return false;
            }
        }
        uint8_t *dst = rows_at(out, y);
        if (depth == 8 && channels == 4) {
            for (uint32_t x = 0; x < ihdr.width; x++, dst += 4)
                memcpy(dst, colours[src[x]], 4);
        } else if (depth == 8) {
            for (uint32_t x = 0; x < ihdr.width; x++, dst += 3)
                memcpy(dst, colours[src[x]], 3);
        } else {
            for (uint32_t x = 0; x < ihdr.width; x++, dst += channels) {
                size_t bit = (size_t)x * depth;
                // The leftmost pixel sits in the highest bits. At depth 2, x = 5 starts at bit 10:
                // byte 1, shifted right by 8 - 2 - 2 = 4, then masked with 3.
                memcpy(dst, colours[(src[bit / 8] >> (8 - depth - bit % 8)) & mask], channels);
            }
        }
        if (!rows_done(out, y, reason))
            return false;
    }
    return true;
}

static bool decode(spng_ctx *ctx, Rows *out, std::string *reason, const OnProgress &progress)
{
    /* Critical chunks must pass their CRC; a damaged ancillary chunk is no
     * reason to refuse the pixels. */
    spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
    struct spng_ihdr ihdr;
    int rc = spng_get_ihdr(ctx, &ihdr);
    if (rc != 0) {
        *reason = spng_reason(rc);
        return false;
    }
    bool ok;
    if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED) {
        // Palette images are decoded without calls to progress.
        ok = decode_palette(ctx, ihdr, out, reason);
    } else {
        struct spng_trns trns;
        // Grey and RGB images have no alpha channel of their own, so for them a tRNS chunk
        // decides. Only its presence matters here; SPNG_DECODE_TRNS makes libspng apply it.
        bool alpha = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ||
                     ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                     spng_get_trns(ctx, &trns) == 0;
        unsigned channels = alpha ? 4 : 3;
        bool wide = ihdr.bit_depth == 16;
        // 16-bit images are decoded as RGBA even when the output is RGB; the copy loop then drops
        // the fourth sample. That is why a wide row takes 8 bytes a pixel whatever channels is.
        int fmt = wide ? SPNG_FMT_RGBA16 : alpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
        ok = rows_begin(out, ihdr.width, ihdr.height, channels, reason);
        size_t row = (size_t)ihdr.width * (wide ? 8 : channels);
        /* Interlaced rows arrive pass by pass: those images are decoded
         * whole, the others a row at a time. */
        bool whole = ihdr.interlace_method != 0;
        // Stays empty for 8-bit images without interlacing, whose rows are decoded straight into
        // their destination.
        std::vector<uint8_t> buffer(wide || whole ? (whole ? row * ihdr.height : row) : 0);
        if (ok && whole)
            rc = spng_decode_image(ctx, buffer.data(), buffer.size(), fmt, SPNG_DECODE_TRNS);
        else if (ok)
            rc = spng_decode_image(ctx, NULL, 0, fmt, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
        if (ok && rc != 0) {
            *reason = spng_reason(rc);
            ok = false;
        }
        for (uint32_t y = 0; ok && y < ihdr.height; y++) {
            uint8_t *dst = rows_at(out, y);
            const uint8_t *src = whole ? buffer.data() + (size_t)y * row : buffer.data();
            if (!whole) {
                rc = spng_decode_row(ctx, wide ? buffer.data() : dst, row);
                if (rc != 0 && !(rc == SPNG_EOI && y + 1 == ihdr.height)) {
                    *reason = spng_reason(rc);
                    ok = false;
                    break;
                }
            }
            if (wide) {
                // RGBA16 samples come in the machine's own byte order, so they can be read as
                // uint16_t without swapping.
                const uint16_t *w16 = reinterpret_cast<const uint16_t *>(src);
                for (uint32_t x = 0; x < ihdr.width; x++, dst += channels, w16 += 4)
                    for (unsigned c = 0; c < channels; c++)
                        dst[c] = narrow(w16[c]);
            } else if (whole) {
                memcpy(dst, src, row);
            }
            // Only now is the row converted and in place; handing over a band sooner would pass on
            // unfinished pixels. False here ends the loop with the caller's reason.
            ok = rows_done(out, y, reason);
            // Reported once in 256 rows: a picture of 1000 rows gives 0, 0.256, 0.512 and 0.768,
            // and no final 1.
            if (progress && (y & 255) == 0)
                progress((double)y / ihdr.height);
        }
    }
    /* The chunks after the image, so that a bad CRC at the image data's
     * end is seen, as GIMP's loader sees it. */
    if (ok && (rc = spng_decode_chunks(ctx)) != 0 && rc != SPNG_ECHUNKAVAIL) {
        *reason = spng_reason(rc);
        ok = false;
    }
    return ok;
}

static bool read_file(const std::string &path, Rows *rows, std::string *reason,
                      const OnProgress &progress)
{
    FILE *fp = fopen(path.c_str(), "rb");
    if (fp == NULL) {
        *reason = open_failure_errno(REASON_CLAUSE, errno);
        return false;
    }
    // Reading one byte first tells an empty or unreadable file from a damaged PNG. On Linux, for
    // instance, a directory can be opened this way but fails at the first read.
    int c = getc(fp);
    if (c == EOF) {
        *reason = ferror(fp) ? open_failure_errno(REASON_CLAUSE, errno) : "the file is empty";
        fclose(fp);
        rows_end(rows, false);
        return false;
    }
    // The decoder must start at the first byte of the PNG signature, so the byte goes back.
    ungetc(c, fp);
    spng_ctx *ctx = spng_ctx_new(0);
    bool ok = ctx != NULL && spng_set_png_file(ctx, fp) == 0;
    if (ok)
        ok = decode(ctx, rows, reason, progress);
    else
        *reason = "not enough memory to read the file";
    // The context reads through fp, so it is released first. libspng does not close a FILE it was
    // given, and freeing a NULL context does nothing.
    spng_ctx_free(ctx);
    fclose(fp);
    rows_end(rows, ok);
    return ok;
}

// Follows the same course as read_file from the context on; data remains the caller's and is not
// freed here.
static bool read_memory(const void *data, size_t size, Rows *rows, std::string *reason,
                        const OnProgress &progress)
{
    if (size == 0) {
        *reason = "the file is empty";
        rows_end(rows, false);
        return false;
    }
    spng_ctx *ctx = spng_ctx_new(0);
    bool ok = ctx != NULL && spng_set_png_buffer(ctx, data, size) == 0;
    if (ok)
        ok = decode(ctx, rows, reason, progress);
    else
        *reason = "not enough memory to read the file";
    spng_ctx_free(ctx);
    rows_end(rows, ok);
    return ok;
}

// *out is reset without a picture_free, so a picture it still holds must be released beforehand.
// After a failure there are no pixels for the caller to free.
bool png_read_file(const std::string &path, Picture *out, std::string *reason,
                   const OnProgress &progress)
{
    *out = Picture{0, 0, 4, NULL};
    Rows rows{out, NULL};
    return read_file(path, &rows, reason, progress);
}

bool png_read_memory(const void *data, size_t size, Picture *out, std::string *reason,
                     const OnProgress &progress)
{
    *out = Picture{0, 0, 4, NULL};
    Rows rows{out, NULL};
    return read_memory(data, size, &rows, reason, progress);
}

bool png_read_file_bands(const std::string &path, const PngBands &bands, std::string *reason,
                         const OnProgress &progress)
{
    // With whole NULL the rows go through the band buffer. Only the address of bands is kept, for
    // the length of this call.
    Rows rows{NULL, &bands};
    return read_file(path, &rows, reason, progress);
}

bool png_read_memory_bands(const void *data, size_t size, const PngBands &bands,
                           std::string *reason, const OnProgress &progress)
{
    Rows rows{NULL, &bands};
    return read_memory(data, size, &rows, reason, progress);
}

// Clearing the fields makes a second call harmless, since free accepts NULL; png itself must not
// be NULL.
void png_data_free(PngData *png)
{
    free(png->data);
    png->data = NULL;
    png->size = 0;
}

/* An encoder to memory for rows of width x height pixels, ready for the
 * first row; rc its code. */
static int to_sink(spng_ctx *, void *user, void *bytes, size_t size)
{
    // The error code travels back through libspng to encode_bands, which takes it as a sign that
    // the sink has already set the reason.
    return (*static_cast<const PngSink *>(user))(bytes, size) ? 0 : SPNG_IO_ERROR;
}

// Steps run only while *rc is 0. A context may come back together with a failing *rc, and the
// caller must release it either way; NULL is returned only when it could not be created.
static spng_ctx *encoder_new(uint32_t width, uint32_t height, unsigned channels,
                             const PngSettings &settings, const PngSink *sink, int *rc)
{
    spng_ctx *ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (ctx == NULL) {
        *rc = SPNG_EMEM;
        return NULL;
    }
    struct spng_ihdr ihdr = {};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    // Any channel count other than 4 is declared as RGB, so the rows must then hold 3 bytes a
    // pixel.
    ihdr.color_type = channels == 4 ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    *rc = sink != NULL ? spng_set_png_stream(ctx, to_sink, const_cast<PngSink *>(sink))
                       : spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    if (*rc == 0)
        *rc = spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, settings.level);
    if (*rc == 0 && settings.filter != 0)
        *rc = spng_set_option(ctx, SPNG_FILTER_CHOICE, settings.filter);
    if (*rc == 0)
        *rc = spng_set_ihdr(ctx, &ihdr);
    // Options and header must be set before this starts the encoding. It takes no pixels yet;
    // because of the finalize flag, the PNG is closed after the last row.
    if (*rc == 0)
        *rc = spng_encode_image(ctx, NULL, 0, SPNG_FMT_PNG,
                                SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    return ctx;
}

/* Row y of height; the last one ends the image. */
static int encode_row(spng_ctx *ctx, const uint8_t *row, size_t stride, uint32_t y,
                      uint32_t height)
{
    int rc = spng_encode_row(ctx, row, stride);
    // SPNG_EOI is the normal answer to the last row and becomes 0; at an earlier row it stays an
    // error and stops the caller's loop.
    return rc == SPNG_EOI && y + 1 == height ? 0 : rc;
}

/* The bytes once every row is in, the encoder released. */
static bool encoder_finish(spng_ctx *ctx, int rc, PngData *out, std::string *reason)
{
    // The buffer must be fetched before the context is freed. From then on it belongs to out, to
    // be released with png_data_free.
    if (rc == 0)
        out->data = spng_get_png_buffer(ctx, &out->size, &rc);
    spng_ctx_free(ctx);
    if (rc == 0 && out->data != NULL)
        return true;
    // Leaves out empty on failure, so the caller has nothing to release.
    png_data_free(out);
    *reason = rc == SPNG_EMEM ? std::string("not enough memory for the PNG")
                              : std::string("the PNG could not be encoded (") +
                                    spng_strerror(rc) + ")";
    return false;
}

/* Bands to the encoder; to out's buffer, or to sink when given. */
static bool encode_bands(const PngSource &source, const PngSettings &settings, PngData *out,
                         const PngSink *sink, std::string *reason, const OnProgress &progress)
{
    size_t stride = (size_t)source.width * source.channels;
    uint32_t rows = source.band_rows != 0
                        ? source.band_rows
                        : frame_band_rows(source.width, source.height, source.channels);
    // The lower bound of 1 also keeps the band loop's step above zero.
    if (rows > source.height)
        rows = source.height > 0 ? source.height : 1;
    // malloc(0) may return NULL, which would look like a lack of memory, so at least one byte is
    // requested.
    uint8_t *band = (uint8_t *)malloc(stride * rows > 0 ? stride * rows : 1);
    if (band == NULL) {
        *reason = text_printf("not enough memory for a band of %u x %u pixels", source.width,
                              rows);
        return false;
    }
    int rc;
    spng_ctx *ctx =
        encoder_new(source.width, source.height, source.channels, settings, sink, &rc);
    // Kept apart from rc because a failing fill has already set *reason, and an encoder message
    // must not replace it.
    bool filled = true;
    for (uint32_t first = 0; rc == 0 && first < source.height; first += rows) {
        // For 300 rows in bands of 128, first runs 0, 128, 256 and count is 128, 128, 44.
        uint32_t count = source.height - first < rows ? source.height - first : rows;
        filled = source.fill(first, count, band, stride, reason);
        if (!filled)
            break;
        // first + k is the row's place in the picture, not in the band, so that encode_row
        // recognises the last one.
        for (uint32_t k = 0; rc == 0 && k < count; k++)
            rc = encode_row(ctx, band + k * stride, stride, first + k, source.height);
        if (progress)
            progress((double)(first + count) / source.height);
    }
    free(band);
    if (!filled || (sink != NULL && rc == SPNG_IO_ERROR)) {
        /* the fill or the sink has said why */
        spng_ctx_free(ctx);
        return false;
    }
    // encoder_finish releases the context itself, so this path must not reach the release below.
    // The streaming path must not enter it, as out is NULL there.
    if (sink == NULL)
        return encoder_finish(ctx, rc, out, reason);
    spng_ctx_free(ctx);
    if (rc != 0)
        *reason = std::string("the PNG could not be encoded (") + spng_strerror(rc) + ")";
    return rc == 0;
}

bool png_encode_bands(const PngSource &source, const PngSettings &settings, PngData *out,
                      std::string *reason, const OnProgress &progress)
{
    *out = PngData();
    return encode_bands(source, settings, out, NULL, reason, progress);
}

bool png_encode_bands_to(const PngSource &source, const PngSettings &settings,
                         const PngSink &sink, std::string *reason, const OnProgress &progress)
{
    return encode_bands(source, settings, NULL, &sink, reason, progress);
}

// Needs no band buffer, as the rows are encoded straight from the picture. If encoder_new fails,
// the loop is skipped and encoder_finish turns rc into the reason.
bool png_encode(const Picture &picture, const PngSettings &settings, PngData *out,
                std::string *reason, const OnProgress &progress)
{
    *out = PngData();
    int rc;
    spng_ctx *ctx =
        encoder_new(picture.width, picture.height, picture.channels, settings, NULL, &rc);
    size_t stride = picture_stride(picture);
    for (uint32_t y = 0; rc == 0 && y < picture.height; y++) {
        rc = encode_row(ctx, picture_row(picture, y), stride, y, picture.height);
        if (progress && (y & 255) == 0)
            progress((double)y / picture.height);
    }
    return encoder_finish(ctx, rc, out, reason);
}
