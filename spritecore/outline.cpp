/*
 * Sizes up a sprite file from a growing prefix of its bytes. outline_begin sets the limit and
 * clears the totals; each outline_read then resumes at the parsed offset and counts a header only
 * once it is there whole, so a call that ends in OUTLINE_MORE can be repeated with a longer
 * prefix. Any other state is final and is returned unchanged.
 */
#include "outline.h"

namespace {

/* Field positions of the layout in sprite.h. */
enum {
    FLAGS_SIZE = 4,
    PREAMBLE_SIZE = 6,      /* flags, count */
    BLK_PREAMBLE_SIZE = 10, /* flags, tiles across, tiles down, count */
    HEADER_SIZE = 8,        /* offset, width, height; C16 adds height - 1 offsets */
};

uint16_t le16(const uint8_t *p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

uint32_t le32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/* The reader's own test. */
bool flags_fit(uint32_t flags, C16FileType kind)
{
    return c16_sprite_flags_fit(flags, kind) != 0;
}

OutlineState read_preamble(Outline *o, const uint8_t *data, size_t size)
{
    if (size < FLAGS_SIZE)
        return OUTLINE_MORE;
    o->flags = le32(data);
    if (!flags_fit(o->flags, o->kind))
        return OUTLINE_DAMAGED;
    size_t preamble = PREAMBLE_SIZE;
    if (o->kind == C16_FILE_BLK) {
        preamble = BLK_PREAMBLE_SIZE;
        if (size < 6)
            return OUTLINE_MORE;
        o->blk_width = le16(data + 4);
        if (o->blk_width == 0)
            return OUTLINE_DAMAGED;
        if (size < 8)
            return OUTLINE_MORE;
        o->blk_height = le16(data + 6);
        if (o->blk_height == 0)
            return OUTLINE_DAMAGED;
        uint64_t side = C16_BLK_TILE;
        // side is 64-bit, so the product cannot wrap: it is at most (65535 x 128) squared, below
        // 2^46.
        if (o->blk_width * side * o->blk_height * side > o->max_pixels)
            return OUTLINE_TOO_LARGE;
    }
    if (size < preamble)
        return OUTLINE_MORE;
    o->count = le16(data + preamble - 2);
    if (o->count == 0)
        return OUTLINE_DAMAGED;
    // parsed stays 0 until the whole preamble has passed, so a later call rereads it from byte 0.
    o->parsed = preamble;
    return OUTLINE_COMPLETE;
}

}  // namespace

void outline_begin(Outline *outline, C16FileType kind, uint64_t max_pixels)
{
    *outline = Outline{kind, max_pixels, OUTLINE_MORE, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

OutlineState outline_read(Outline *o, const uint8_t *data, size_t size)
{
    if (o->state != OUTLINE_MORE)
        return o->state;
    if (o->parsed == 0) {
        OutlineState s = read_preamble(o, data, size);
        if (s != OUTLINE_COMPLETE)
            return o->state = s;
    }
    while (o->headers < o->count) {
        const uint8_t *header = data + o->parsed;
        size_t left = size - o->parsed;
        // A width of 0 is refused as soon as its two bytes are in, even where the height is not.
        if (left >= 6 && le16(header + 4) == 0)
            return o->state = OUTLINE_DAMAGED;
        if (left < HEADER_SIZE)
            return OUTLINE_MORE;
        uint32_t width = le16(header + 4), height = le16(header + 6);
        if (height == 0)
            return o->state = OUTLINE_DAMAGED;
        size_t length = HEADER_SIZE;
        uint64_t data_bytes = 2 * (uint64_t)width * height;
        if (o->kind == C16_FILE_C16) {
            // For 2 x 3 pixels the header is 8 + 2 x 4 = 16 bytes and the data at most 3 x (4 x 2
            // + 2) + 2 = 32.
            length += 4 * (size_t)(height - 1);
            /* Each pixel a run of its own: a tag and a word; then the
             * line's end, and the image's. */
            data_bytes = (uint64_t)height * (4 * (uint64_t)width + 2) + 2;
        }
        if (left < length)
            return OUTLINE_MORE;
        o->parsed += length;
        o->headers++;
        o->data_bytes += data_bytes;
        if (width > o->max_width)
            o->max_width = width;
        if (height > o->max_height)
            o->max_height = height;
        // Tested after each header, so an oversized sheet is refused before the table is read
        // through; three 16-bit factors stay below 2^48. A background's grid was already tested
        // with the preamble.
        if (o->kind != C16_FILE_BLK &&
            (uint64_t)o->count * o->max_width * o->max_height > o->max_pixels)
            return o->state = OUTLINE_TOO_LARGE;
    }
    return o->state = OUTLINE_COMPLETE;
}

uint64_t outline_file_bytes(const Outline &outline)
{
    return outline.parsed + outline.data_bytes;
}
