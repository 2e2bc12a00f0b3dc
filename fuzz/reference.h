/* A second, deliberately plain reading of the three layouts, written from
 * the format description alone: what the library's reader must accept, what
 * it must refuse and with which report. */
#ifndef FUZZ_REFERENCE_H
#define FUZZ_REFERENCE_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "sprite.h"

enum RefOutcome {
    REF_OK,
    REF_FLAGS,     /* flags word does not fit the kind: the bad-file line alone */
    REF_SHORT,     /* a read came back short: its check, then the read-error line */
    REF_ZERO,      /* a zero size, count or tag: its check, then the bad-file line */
    REF_ZERO_LEN,  /* tag 1: the "len > 0" check alone */
    REF_OVERSHOOT, /* a run passing the line's end: refused, report left open */
    REF_CONTROL    /* a control word that is not 0: "control == 0", maybe one more */
};

struct RefRun {
    uint16_t type;
    uint16_t length;
    std::vector<uint16_t> pixels;
};

struct RefImage {
    uint16_t width = 0;
    uint16_t height = 0;
    /* C16: height entries; S16 and BLK: entry 0 (the others are 0) */
    std::vector<uint32_t> offsets;
    std::vector<std::vector<RefRun>> lines;
};

struct RefSprite {
    RefOutcome outcome = REF_OK;
    const char *cond = ""; /* condition text of the failing check */
    uint32_t flags = 0;
    uint16_t count = 0;
    uint16_t blk_width = 0;
    uint16_t blk_height = 0;
    std::vector<RefImage> images;
};

RefSprite ref_read(const uint8_t *data, size_t size, C16FileType kind);

#endif
