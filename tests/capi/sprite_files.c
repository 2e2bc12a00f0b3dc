#include "sprite_files.h"

#include <stdlib.h>
#include <string.h>

/* Longest run a C16 tag holds: its length has 15 bits. */
#define RUN_MAX 0x7FFFu
#define TILE 128u

/* One C16 line: runs of transparent or colour pixels, each a tag
 * ((length << 1) | colour) with a colour run's words after it, then 0. */
static void c16_line(bytes *b, const frame_words *f, uint32_t y)
{
    const uint16_t *row = f->words + (size_t)y * f->width;
    uint32_t x = 0;
    while (x < f->width) {
        unsigned colour = row[x] != 0;
        uint32_t end = x;
        while (end < f->width && (unsigned)(row[end] != 0) == colour && end - x < RUN_MAX)
            end++;
        bytes_u16(b, (uint16_t)(((end - x) << 1) | colour));
        for (uint32_t i = x; colour && i < end; i++)
            bytes_u16(b, row[i]);
        x = end;
    }
    bytes_u16(b, 0);
}

bytes c16_file(const frame_words *frames, size_t count, uint32_t flags)
{
    bytes out = {0}, data = {0};
    bytes_u32(&out, flags);            /* flags */
    bytes_u16(&out, (uint16_t)count);  /* frame count */
    /* Each header is an offset, a width, a height and the offsets of lines
     * 1 and on; the first frame's data starts where the table ends. */
    uint32_t table_end = 6;
    for (size_t i = 0; i < count; i++)
        table_end += 8 + 4 * (frames[i].height - 1);
    for (size_t i = 0; i < count; i++) {
        const frame_words *f = &frames[i];
        uint32_t *lines = (uint32_t *)malloc(f->height * sizeof *lines);
        for (uint32_t y = 0; y < f->height; y++) {
            lines[y] = table_end + (uint32_t)data.size;
            c16_line(&data, f, y);
        }
        bytes_u16(&data, 0);                  /* end of the frame */
        bytes_u32(&out, lines[0]);            /* line 0's offset */
        bytes_u16(&out, (uint16_t)f->width);  /* width */
        bytes_u16(&out, (uint16_t)f->height); /* height */
        for (uint32_t y = 1; y < f->height; y++)
            bytes_u32(&out, lines[y]);        /* lines 1 and on */
        free(lines);
    }
    bytes_put(&out, data.data, data.size);
    bytes_free(&data);
    return out;
}

bytes s16_file(const frame_words *frames, size_t count, uint32_t flags)
{
    bytes out = {0};
    bytes_u32(&out, flags);            /* flags */
    bytes_u16(&out, (uint16_t)count);  /* frame count */
    uint32_t offset = 6 + 8 * (uint32_t)count;
    for (size_t i = 0; i < count; i++) {
        bytes_u32(&out, offset);                      /* data offset */
        bytes_u16(&out, (uint16_t)frames[i].width);   /* width */
        bytes_u16(&out, (uint16_t)frames[i].height);  /* height */
        offset += 2 * frames[i].width * frames[i].height;
    }
    for (size_t i = 0; i < count; i++)
        for (size_t k = 0; k < (size_t)frames[i].width * frames[i].height; k++)
            bytes_u16(&out, frames[i].words[k]);      /* rows of words */
    return out;
}

bytes blk_file(uint32_t across, uint32_t down, const uint16_t *const *tiles, uint32_t flags)
{
    bytes out = {0};
    uint32_t count = across * down;
    bytes_u32(&out, flags);             /* flags */
    bytes_u16(&out, (uint16_t)across);  /* tiles across */
    bytes_u16(&out, (uint16_t)down);    /* tiles down */
    bytes_u16(&out, (uint16_t)count);   /* tile count */
    /* Offsets count from the byte after the flags word. */
    for (uint32_t i = 0; i < count; i++) {
        bytes_u32(&out, 10 + 8 * count - 4 + i * TILE * TILE * 2);  /* data offset */
        bytes_u16(&out, TILE);                                      /* width */
        bytes_u16(&out, TILE);                                      /* height */
    }
    for (uint32_t i = 0; i < count; i++)
        for (uint32_t k = 0; k < TILE * TILE; k++)
            bytes_u16(&out, tiles[i][k]);
    return out;
}

/* The words of walk.c16 and rows.s16: primaries, white, the lowest bit of
 * each channel (0x0841: 8, 4, 8) and mixed words, so that a channel shifted
 * the wrong way or kept with its low bits shows. */
static const uint16_t walk0[] = {
    0x0000, 0xF800, 0x07E0, 0x0000,
    0x001F, 0xFFFF, 0x0841, 0x1234,
    0x0000, 0x0000, 0x0000, 0x0000,
};
static const uint16_t walk1[] = {
    0x8410, 0x0000, 0x0000, 0x0000, 0x0001,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
};
static const uint16_t walk2[] = {0x0020};
const frame_words WALK_FRAMES[3] = {{4, 3, walk0}, {5, 2, walk1}, {1, 1, walk2}};

bytes walk_c16(void)
{
    bytes b = {0};
    bytes_u32(&b, 3);       /* flags: 5-6-5, runs */
    bytes_u16(&b, 3);       /* 3 frames */
    /* The table: 16 + 12 + 8 bytes after the preamble, so data at 42. */
    bytes_u32(&b, 42);      /* frame 0: line 0 at 42 */
    bytes_u16(&b, 4);       /*          4 wide */
    bytes_u16(&b, 3);       /*          3 high */
    bytes_u32(&b, 54);      /*          line 1 at 54 */
    bytes_u32(&b, 66);      /*          line 2 at 66 */
    bytes_u32(&b, 72);      /* frame 1: line 0 at 72 */
    bytes_u16(&b, 5);       /*          5 wide */
    bytes_u16(&b, 2);       /*          2 high */
    bytes_u32(&b, 84);      /*          line 1 at 84 */
    bytes_u32(&b, 90);      /* frame 2: line 0 at 90 */
    bytes_u16(&b, 1);       /*          1 wide */
    bytes_u16(&b, 1);       /*          1 high */
    /* Frame 0. */
    bytes_u16(&b, 0x0002);  /* 42 line 0: 1 transparent */
    bytes_u16(&b, 0x0005);  /*            2 colour: */
    bytes_u16(&b, 0xF800);  /*              red */
    bytes_u16(&b, 0x07E0);  /*              green */
    bytes_u16(&b, 0x0002);  /*            1 transparent */
    bytes_u16(&b, 0);       /*            end of line */
    bytes_u16(&b, 0x0009);  /* 54 line 1: 4 colour: */
    bytes_u16(&b, 0x001F);  /*              blue */
    bytes_u16(&b, 0xFFFF);  /*              white */
    bytes_u16(&b, 0x0841);  /*              the lowest bit of each channel */
    bytes_u16(&b, 0x1234);  /*              mixed */
    bytes_u16(&b, 0);       /*            end of line */
    bytes_u16(&b, 0x0008);  /* 66 line 2: 4 transparent */
    bytes_u16(&b, 0);       /*            end of line */
    bytes_u16(&b, 0);       /* 70 end of frame 0 */
    /* Frame 1. */
    bytes_u16(&b, 0x0003);  /* 72 line 0: 1 colour: */
    bytes_u16(&b, 0x8410);  /*              grey */
    bytes_u16(&b, 0x0006);  /*            3 transparent */
    bytes_u16(&b, 0x0003);  /*            1 colour: */
    bytes_u16(&b, 0x0001);  /*              the lowest blue */
    bytes_u16(&b, 0);       /*            end of line */
    bytes_u16(&b, 0x000A);  /* 84 line 1: 5 transparent */
    bytes_u16(&b, 0);       /*            end of line */
    bytes_u16(&b, 0);       /* 88 end of frame 1 */
    /* Frame 2. */
    bytes_u16(&b, 0x0003);  /* 90 line 0: 1 colour: */
    bytes_u16(&b, 0x0020);  /*              the darkest green */
    bytes_u16(&b, 0);       /*            end of line */
    bytes_u16(&b, 0);       /* 96 end of frame 2 */
    return b;
}

static const uint16_t rows0[] = {0xF800, 0x0000, 0x001F, 0x7BEF};
static const uint16_t rows1[] = {0x0000, 0xFFFF, 0x8000};
const frame_words ROWS_FRAMES[2] = {{2, 2, rows0}, {3, 1, rows1}};

bytes rows_s16(void)
{
    bytes b = {0};
    bytes_u32(&b, 1);       /* flags: 5-6-5, rows */
    bytes_u16(&b, 2);       /* 2 frames */
    bytes_u32(&b, 22);      /* frame 0: data at 22 (6 + 2 x 8) */
    bytes_u16(&b, 2);       /*          2 wide */
    bytes_u16(&b, 2);       /*          2 high */
    bytes_u32(&b, 30);      /* frame 1: data at 30 (22 + 2 x 2 x 2) */
    bytes_u16(&b, 3);       /*          3 wide */
    bytes_u16(&b, 1);       /*          1 high */
    bytes_u16(&b, 0xF800);  /* 22 frame 0 row 0: red, */
    bytes_u16(&b, 0x0000);  /*                   transparent */
    bytes_u16(&b, 0x001F);  /* 26 frame 0 row 1: blue, */
    bytes_u16(&b, 0x7BEF);  /*                   grey */
    bytes_u16(&b, 0x0000);  /* 30 frame 1 row 0: transparent, */
    bytes_u16(&b, 0xFFFF);  /*                   white, */
    bytes_u16(&b, 0x8000);  /*                   the top bit of red alone */
    return b;
}

uint16_t blk_pattern(unsigned tile, unsigned x, unsigned y)
{
    if ((x + 2 * y) % 17 == 0)
        return 0;
    return (uint16_t)((tile * 0x1111u) ^ (x << 5) ^ (y * 0x0801u) ^ 0x2104u);
}

bytes pattern_blk(unsigned across, unsigned down)
{
    unsigned count = across * down;
    uint16_t **tiles = (uint16_t **)calloc(count > 0 ? count : 1, sizeof *tiles);
    for (unsigned t = 0; t < count; t++) {
        tiles[t] = (uint16_t *)malloc(TILE * TILE * sizeof **tiles);
        for (unsigned y = 0; y < TILE; y++)
            for (unsigned x = 0; x < TILE; x++)
                tiles[t][y * TILE + x] = blk_pattern(t, x, y);
    }
    bytes b = blk_file(across, down, (const uint16_t *const *)tiles, 1);
    for (unsigned t = 0; t < count; t++)
        free(tiles[t]);
    free(tiles);
    return b;
}

void pattern_rgb(unsigned down, unsigned x, unsigned y, uint8_t out[3])
{
    unsigned tile = (x / TILE) * down + y / TILE;
    rgb_of_word(blk_pattern(tile, x % TILE, y % TILE), out);
}

bytes png_start(void)
{
    static const uint8_t head[] = {
        0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',  /* signature */
        0, 0, 0, 13, 'I', 'H', 'D', 'R',              /* IHDR, 13 bytes */
        0, 0, 0, 1, 0, 0, 0, 1,                       /* 1 x 1 */
        8, 6, 0, 0, 0,                                /* 8-bit RGBA */
        0x1F, 0x15, 0xC4, 0x89,                       /* CRC */
    };
    bytes b = {0};
    bytes_put(&b, head, sizeof head);
    return b;
}

void rgba_of_word(uint16_t word, uint8_t out[4])
{
    rgb_of_word(word, out);
    out[3] = word != 0 ? 255 : 0;
}

void rgb_of_word(uint16_t word, uint8_t out[3])
{
    out[0] = (uint8_t)((word >> 8) & 0xF8);
    out[1] = (uint8_t)((word >> 3) & 0xFC);
    out[2] = (uint8_t)((word & 0x1F) << 3);
}

uint16_t word_of_rgb(unsigned r, unsigned g, unsigned b)
{
    return (uint16_t)(((r & 0xF8u) << 8) | ((g & 0xFCu) << 3) | ((b & 0xFFu) >> 3));
}
