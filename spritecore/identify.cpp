#include "identify.h"

#include <cstring>

#include "kinds.h"
#include "reasons.h"

namespace {

/* The fields of a header table, read only where the head holds them. */
struct Head {
    const uint8_t *bytes;
    size_t len;

    bool has(size_t at, size_t n) const { return at <= len && n <= len - at; }
    uint16_t u16(size_t at) const { return (uint16_t)(bytes[at] | bytes[at + 1] << 8); }
    uint32_t u32(size_t at) const
    {
        return (uint32_t)bytes[at] | (uint32_t)bytes[at + 1] << 8 |
               (uint32_t)bytes[at + 2] << 16 | (uint32_t)bytes[at + 3] << 24;
    }
};

/* C16: each header is an offset, a size and the offsets of lines 1 and on,
 * every line after the one before (a line is at least its end word), and
 * each image after the last line of the one before. */
bool c16_fits(const Head &h, uint64_t file_size)
{
    uint16_t count = h.u16(4);
    if (count == 0 || !h.has(6, 8))
        return false;
    uint64_t table = 6, previous_end = 0;
    uint32_t first = h.u32(6);
    size_t at = 6;
    for (uint32_t i = 0; i < count; i++) {
        if (!h.has(at, 8))
            return first >= table; /* the rest of the table is past the head */
        uint32_t offset = h.u32(at);
        uint16_t width = h.u16(at + 4), height = h.u16(at + 6);
        if (width == 0 || height == 0 || offset < previous_end || offset >= file_size)
            return false;
        table += 8 + 4 * (uint64_t)(height - 1);
        uint64_t line = offset;
        at += 8;
        for (uint32_t k = 1; k < height; k++, at += 4) {
            if (!h.has(at, 4))
                return first >= table;
            uint32_t next = h.u32(at);
            if (next < line + 2 || next >= file_size)
                return false;
            line = next;
        }
        /* The last line's end word and the image's. */
        previous_end = line + 4;
        if (previous_end > file_size)
            return false;
    }
    return first == table;
}

/* S16 and BLK: images of rows stored back to back after the table, whose
 * first entry starts at byte `table_at`; offsets count from byte `base`. */
bool rows_fit(const Head &h, size_t table_at, uint32_t count, uint32_t base, uint64_t file_size,
              bool tiles)
{
    uint64_t expected = table_at + 8 * (uint64_t)count - base;
    for (uint32_t i = 0; i < count; i++) {
        size_t at = table_at + 8 * (size_t)i;
        if (!h.has(at, 8))
            break;
        uint32_t offset = h.u32(at);
        uint16_t width = h.u16(at + 4), height = h.u16(at + 6);
        if (offset != expected || width == 0 || height == 0)
            return false;
        if (tiles && (width != C16_BLK_TILE || height != C16_BLK_TILE))
            return false;
        expected += 2 * (uint64_t)width * height;
    }
    return h.has(table_at, 8) && expected + base <= file_size;
}

bool s16_fits(const Head &h, uint64_t file_size)
{
    uint16_t count = h.u16(4);
    return count > 0 && rows_fit(h, 6, count, 0, file_size, false);
}

/* The tiles of the grid are 128 x 128; images past them, if any, are not
 * shown and not checked. */
bool blk_fits(const Head &h, uint64_t file_size)
{
    if (!h.has(10, 0))
        return false;
    uint32_t across = h.u16(4), down = h.u16(6), count = h.u16(8);
    uint32_t tiles = across * down;
    if (tiles == 0 || count < tiles)
        return false;
    return rows_fit(h, 10, tiles, 4, file_size, true);
}

struct Signature {
    size_t at;
    const char *bytes;
    size_t len;
    const char *what;
};

#define SIG(at, text, what) {at, text, sizeof text - 1, what}
constexpr Signature SIGNATURES[] = {
    SIG(0, "\x89PNG\r\n\x1a\n", "a PNG picture"),
    SIG(0, "\xff\xd8\xff", "a JPEG picture"),
    SIG(0, "GIF87a", "a GIF picture"),
    SIG(0, "GIF89a", "a GIF picture"),
    SIG(8, "WEBP", "a WebP picture"),
    SIG(0, "II*\0", "a TIFF picture"),
    SIG(0, "MM\0*", "a TIFF picture"),
    SIG(0, "BM", "a BMP picture"),
    SIG(0, "\0\0\1\0", "an icon (ICO)"),
    SIG(0, "gimp xcf", "a GIMP picture (XCF)"),
    SIG(0, "8BPS", "a Photoshop picture (PSD)"),
    SIG(0, "<svg", "an SVG picture"),
    SIG(0, "%PDF", "a PDF document"),
    SIG(0, "PK\3\4", "a ZIP archive"),
    SIG(0, "\x1f\x8b", "a gzip archive"),
    SIG(0, "\x7f" "ELF", "a program (ELF)"),
};
#undef SIG

constexpr bool signatures_within_reach()
{
    for (const Signature &s : SIGNATURES)
        if (s.at + s.len > IDENTIFY_SIGNATURE_BYTES)
            return false;
    return true;
}
static_assert(signatures_within_reach(), "a signature past IDENTIFY_SIGNATURE_BYTES");

}  // namespace

C16FileType identify_sprite(const uint8_t *head, size_t head_len, uint64_t file_size)
{
    Head h{head, head_len};
    if (head == NULL || !h.has(0, 6) || file_size < head_len)
        return C16_FILE_INVALID;
    uint32_t flags = h.u32(0);
    if (c16_sprite_flags_fit(flags, C16_FILE_C16))
        return c16_fits(h, file_size) ? C16_FILE_C16 : C16_FILE_INVALID;
    /* S16 and BLK share their flags words. */
    if (!c16_sprite_flags_fit(flags, C16_FILE_S16))
        return C16_FILE_INVALID;
    /* The two never both fit: an S16's first offset, read as a BLK's grid
     * height and count, gives a count of 0 or a grid far too large. */
    if (blk_fits(h, file_size))
        return C16_FILE_BLK;
    return s16_fits(h, file_size) ? C16_FILE_S16 : C16_FILE_INVALID;
}

const char *identify_other(const uint8_t *head, size_t head_len)
{
    if (head == NULL)
        return NULL;
    for (const Signature &s : SIGNATURES) {
        if (s.at + s.len <= head_len && memcmp(head + s.at, s.bytes, s.len) == 0)
            return s.what;
    }
    return NULL;
}

C16FileType frames_kind_for(C16FileType asked, C16FileType content)
{
    bool frames = content == C16_FILE_C16 || content == C16_FILE_S16;
    return (asked == C16_FILE_C16 || asked == C16_FILE_S16) && frames ? content : asked;
}

std::string identify_mismatch(C16FileType asked, const uint8_t *head, size_t head_len,
                              uint64_t file_size)
{
    C16FileType content = identify_sprite(head, head_len, file_size);
    const char *what = content != C16_FILE_INVALID ? kind_noun(content)
                                                   : identify_other(head, head_len);
    if (what == NULL || content == asked)
        return std::string();
    return text_printf("the file is %s, not %s", what, kind_noun(asked));
}
