/*
 * Reads a sprite file from memory with plain sequential code and reports either its full contents
 * or the first thing that makes it unacceptable. The data goes through one Cursor in file order:
 * flags, the BLK grid size, the count, the image headers, then the pixel data. Stored offsets are
 * kept in the result but never followed. S16 and BLK rows pass through cut_row, so the lines of
 * all three kinds end up as runs. The order of the checks matters, because the first failing one
 * sets the outcome and the condition text.
 */
#include "reference.h"

namespace {

// A read that does not fit returns false, moves nothing and leaves *v untouched.
struct Cursor {
    const uint8_t *p;
    size_t left;

    bool u16(uint16_t *v)
    {
        if (left < 2)
            return false;
        *v = (uint16_t)(p[0] | (p[1] << 8));
        p += 2;
        left -= 2;
        return true;
    }
    bool u32(uint32_t *v)
    {
        if (left < 4)
            return false;
        *v = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) |
             ((uint32_t)p[3] << 24);
        p += 4;
        left -= 4;
        return true;
    }
};

RefSprite &fail(RefSprite &s, RefOutcome outcome, const char *cond)
{
    s.outcome = outcome;
    s.cond = cond;
    // A refused file shows no partly read images; the flags, count and grid size read so far stay.
    s.images.clear();
    return s;
}

/* Maximal runs of 0 and non-0 words. */
std::vector<RefRun> cut_row(const std::vector<uint16_t> &row)
{
    std::vector<RefRun> runs;
    size_t i = 0;
    while (i < row.size()) {
        // The row 5 0 0 7 gives a colour run of 1, a transparent run of 2 and a colour run of 1.
        bool colour = row[i] != 0;
        size_t j = i;
        while (j < row.size() && (row[j] != 0) == colour)
            j++;
        RefRun run;
        run.type = colour ? C16_RUN_COLOUR : C16_RUN_TRANSPARENT;
        // The cast loses nothing, as a row is at most 65535 words wide.
        run.length = (uint16_t)(j - i);
        if (colour)
            run.pixels.assign(row.begin() + (long)i, row.begin() + (long)j);
        runs.push_back(run);
        i = j;
    }
    return runs;
}

} // namespace

RefSprite ref_read(const uint8_t *data, size_t size, C16FileType kind)
{
    RefSprite s;
    Cursor in{data, size};

    if (!in.u32(&s.flags))
        return fail(s, REF_SHORT, "n == 1");
    bool runs = s.flags == 2 || s.flags == 3;
    bool rows = s.flags == 0 || s.flags == 1;
    if (!((kind == C16_FILE_C16 && runs) ||
          ((kind == C16_FILE_S16 || kind == C16_FILE_BLK) && rows)))
        return fail(s, REF_FLAGS, "");
    if (kind == C16_FILE_BLK) {
        if (!in.u16(&s.blk_width))
            return fail(s, REF_SHORT, "n == 1");
        if (s.blk_width == 0)
            return fail(s, REF_ZERO, "width > 0");
        if (!in.u16(&s.blk_height))
            return fail(s, REF_SHORT, "n == 1");
        if (s.blk_height == 0)
            return fail(s, REF_ZERO, "height > 0");
    }
    if (!in.u16(&s.count))
        return fail(s, REF_SHORT, "n == 1");
    if (s.count == 0)
        return fail(s, REF_ZERO, "count > 0");

    // All headers come before the first pixel data, so the images are filled in by a second pass.
    for (unsigned i = 0; i < s.count; i++) {
        RefImage image;
        uint32_t offset;
        if (!in.u32(&offset))
            return fail(s, REF_SHORT, "n == 1");
        if (!in.u16(&image.width))
            return fail(s, REF_SHORT, "n == 1");
        if (image.width == 0)
            return fail(s, REF_ZERO, "width > 0");
        if (!in.u16(&image.height))
            return fail(s, REF_SHORT, "n == 1");
        if (image.height == 0)
            return fail(s, REF_ZERO, "height > 0");
        image.offsets.push_back(offset);
        if (kind == C16_FILE_C16) {
            // Height is at least 1 here, so the subtraction cannot wrap. Testing the whole table
            // at once bounds the resize by the input and lets the loop ignore what u32 returns.
            if (in.left / 4 < (size_t)image.height - 1)
                return fail(s, REF_SHORT, "n == height - 1");
            image.offsets.resize(image.height);
            for (unsigned j = 1; j < image.height; j++)
                in.u32(&image.offsets[j]);
        }
        s.images.push_back(std::move(image));
    }

    for (RefImage &image : s.images) {
        for (unsigned j = 0; j < image.height; j++) {
            std::vector<RefRun> line;
            if (kind == C16_FILE_C16) {
                unsigned total = 0;
                while (total < image.width) {
                    uint16_t tag;
                    if (!in.u16(&tag))
                        return fail(s, REF_SHORT, "n == 1");
                    if (tag == 0)
                        return fail(s, REF_ZERO, "tag > 0");
                    RefRun run;
                    // Bit 0 is the type and the rest the length: tag 5 gives type 1 and length 2.
                    // Tag 1 gives length 0, which would never advance the line.
                    run.type = tag & 1;
                    run.length = tag >> 1;
                    if (run.length == 0)
                        return fail(s, REF_ZERO_LEN, "len > 0");
                    // The loop keeps total below width, so this cannot wrap. With width 3 and
                    // total 2, a run of 2 is refused.
                    if (run.length > image.width - total)
                        return fail(s, REF_OVERSHOOT, "");
                    if (run.type == C16_RUN_COLOUR) {
                        if (in.left / 2 < run.length)
                            return fail(s, REF_SHORT, "n == len");
                        run.pixels.resize(run.length);
                        for (uint16_t &w : run.pixels)
                            in.u16(&w);
                    }
                    total += run.length;
                    // Runs are kept as stored: neighbours of the same type are not merged, unlike
                    // those from cut_row.
                    line.push_back(std::move(run));
                }
                // A zero word closes each C16 line, and one more follows the last line of the
                // image.
                uint16_t control;
                if (!in.u16(&control))
                    return fail(s, REF_SHORT, "n > 0");
                if (control != 0)
                    return fail(s, REF_CONTROL, "control == 0");
            } else {
                if (in.left / 2 < image.width)
                    return fail(s, REF_SHORT, "n == width");
                std::vector<uint16_t> row(image.width);
                for (uint16_t &w : row)
                    in.u16(&w);
                line = cut_row(row);
            }
            image.lines.push_back(std::move(line));
        }
        if (kind == C16_FILE_C16) {
            uint16_t control;
            if (!in.u16(&control))
                return fail(s, REF_SHORT, "n == 1");
            if (control != 0)
                return fail(s, REF_CONTROL, "control == 0");
        }
    }
    if (kind != C16_FILE_BLK) {
        s.blk_width = 0;
        s.blk_height = 0;
    }
    // Bytes left over after the last image do not matter.
    return s;
}
