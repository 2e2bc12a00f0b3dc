/*
 * Converts sprite frames to RGBA rows and pixel rows to frames. Towards the host, a frame is
 * filled whole or in bands whose size frame_band_rows chooses and frames_band_buffer allocates
 * for. Towards the sprite, rule decides for each pixel its 5-6-5 word and what to count; rule_row
 * applies it to a row, with SSE2 versions for three and four channels that must give the same
 * words and counts. The words gather in a FrameWords, which frame_from_words turns into an image,
 * and sprite_of_frames joins the images into a sprite. The size and count checks keep values
 * within the format's 16-bit fields.
 */
#include "frames.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "general.h"
#include "kinds.h"
#include "reasons.h"
#include "texts.h"
#include "word565.h"

// Builds the layer's name from the file's: "walk.left.c16" with index 2 gives "walk.left_2", and a
// name without a dot is kept whole before the number.
std::string frame_layer_name(const char *path, unsigned index)
{
    const char *base = file_base_name(path);
    /* Only the last extension goes: "walk.left.c16" gives "walk.left". */
    const char *dot = strrchr(base, '.');
    std::string stem = dot != NULL ? std::string(base, (size_t)(dot - base)) : std::string(base);
    return stem + "_" + std::to_string(index);
}

/* The library's last problem line, for failures the core cannot word
 * better: they come from a sprite made wrongly in memory, not from a file. */
static std::string library_reason(void)
{
    const char *last = c16_last_message();
    // The fixed text keeps a failure from having an empty reason when the library left no message.
    return last[0] != '\0' ? std::string(last) : std::string("the sprite library failed");
}

bool frame_to_rgba(C16Image *frame, uint8_t *dst, size_t stride, std::string *reason)
{
    // At least one entry, so that data() is a real pointer even for a frame without rows.
    std::vector<uint8_t *> rows(frame->height > 0 ? frame->height : 1);
    for (uint32_t y = 0; y < frame->height; y++)
        rows[y] = dst + (size_t)y * stride;
    if (!c16_image_fill_lines_as_rgba(frame, rows.data())) {
        *reason = library_reason();
        return false;
    }
    return true;
}

// Takes as many rows as fit in FRAME_BAND_BYTES, cut down to a multiple of 64 when more than 64
// fit, and then to the frame's height. If 150 rows fit, the band is 150 - 22 = 128 rows, or 100
// for a frame of 100; if 40 fit, it stays 40. The result is at least 1, even when a single row is
// larger than the budget or the frame is empty, so a loop that steps by it moves on.
uint32_t frame_band_rows(uint32_t width, uint32_t height, unsigned bpp)
{
    const uint32_t STRIP = 64;
    size_t stride = (size_t)width * bpp;
    // A width of 0 would otherwise divide by zero.
    uint64_t rows = stride > 0 ? FRAME_BAND_BYTES / stride : height;
    if (rows > STRIP)
        rows -= rows % STRIP;
    if (rows > height)
        rows = height;
    return rows > 0 ? (uint32_t)rows : 1;
}

bool frame_band_to_rgba(const C16Image *frame, uint32_t first, uint32_t count, uint8_t *dst,
                        size_t stride, std::string *reason)
{
    // Compared by subtraction because first + count could wrap. In a frame of 100 rows, first 90
    // and count 20 fail, as 20 > 100 - 90. A count of 0 at the very end passes and writes nothing.
    if (first > frame->height || count > frame->height - first) {
        *reason = text_printf("rows %u to %u are not in a frame of %u x %u pixels", first,
                              first + count, frame->width, frame->height);
        return false;
    }
    /* The library reads the frame's lines and changes nothing. */
    C16Image *lines = const_cast<C16Image *>(frame);
    for (uint32_t k = 0; k < count; k++) {
        // A failure at row k leaves the k rows before it already written in dst.
        if (!c16_image_fill_line_nth_as_rgba(lines, (uint16_t)(first + k), dst + k * stride)) {
            *reason = library_reason();
            return false;
        }
    }
    return true;
}

// Allocates one buffer that holds the largest RGBA band of each frame in the sprite, so a caller
// can go through the frames with a single allocation. The caller releases it with free.
uint8_t *frames_band_buffer(const C16Sprite *sprite, std::string *reason)
{
    // Starts at 1 so that a sprite of empty frames does not ask malloc for 0 bytes, which may
    // return NULL and look like a failure.
    size_t most = 1;
    const C16Image *largest = NULL;
    for (uint32_t i = 0; i < sprite->count; i++) {
        const C16Image *frame = sprite->images[i];
        size_t bytes = (size_t)frame_band_rows(frame->width, frame->height, 4) * frame->width * 4;
        if (bytes > most) {
            most = bytes;
            // Kept just for the reason, which names the frame that set the size.
            largest = frame;
        }
    }
    uint8_t *band = (uint8_t *)malloc(most);
    if (band == NULL)
        *reason = largest != NULL ? frame_memory_clause(largest->width, largest->height)
                                  : std::string("not enough memory");
    return band;
}

std::string frame_memory_clause(uint64_t width, uint64_t height)
{
    return text_printf("not enough memory for a frame of %llu x %llu pixels",
                       (unsigned long long)width, (unsigned long long)height);
}

/* What the rule did, counted in a row's loop. */
struct RuleCounts {
    // dark counts pixels that pass the threshold but are dropped for the word 0; faint, those
    // below the threshold with some alpha; partial, those kept with an alpha below 255. A pixel
    // adds to at most one of them.
    uint64_t dark = 0, faint = 0, partial = 0;
};

/* The saver's rule for one pixel: its 5-6-5 word, where 0 means transparent,
 * as the library would cut it from the RGB bytes the rule keeps (a colour
 * too dark for the format has the word 0 too). */
static inline uint16_t rule(unsigned r, unsigned g, unsigned b, unsigned alpha,
                            const FrameOptions &o, RuleCounts *c)
{
    uint16_t word = c16_word_from_rgb(r, g, b);
    // Tested before darkness, so a pixel both faint and black counts as faint. One with alpha 0
    // was transparent already and is not counted: with a threshold of 128, alpha 100 counts and
    // alpha 0 does not.
    if (alpha < o.alpha_threshold) {
        c->faint += alpha > 0;
        return 0;
    }
    if (word == 0) {
        if (!o.black_visible) {
            c->dark++;
            return 0;
        }
        /* (0, 4, 0), the darkest colour that is not transparent. */
        word = C16_DARKEST_WORD;
    }
    // Reached just by pixels that stay visible; dropped ones have returned above.
    c->partial += alpha < 255;
    return word;
}

// The channel count is a template argument, so the choices inside the loop are settled at compile
// time. One channel is grey, two are grey and alpha, three RGB, four RGBA; without alpha a pixel
// counts as 255.
template <unsigned CHANNELS>
static void rule_row(const uint8_t *src, uint16_t *dst, uint32_t width, const FrameOptions &o,
                     RuleCounts *c)
{
    for (uint32_t x = 0; x < width; x++, src += CHANNELS) {
        const unsigned alpha = CHANNELS == 2 ? src[1] : CHANNELS == 4 ? src[3] : 255;
        if (CHANNELS <= 2)
            dst[x] = rule(src[0], src[0], src[0], alpha, o, c);
        else
            dst[x] = rule(src[0], src[1], src[2], alpha, o, c);
    }
}

#if defined(__SSE2__)
/* RGB and RGBA rows, the most common, eight pixels at a time; the rest as
 * above. */

/* The words of eight pixels held as 32-bit values, red in the low byte:
 * red, green and blue of each to its word, sign-extended so that packing
 * keeps its 16 bits. */
static inline __m128i words_of_pixels(__m128i first, __m128i second)
{
    // The masks keep the top 5, 6 and 5 bits of red, green and blue. For (0xFF, 0x80, 0x08) the
    // parts are 0xF800, 0x0400 and 0x0001, together 0xFC01; (7, 3, 7) leaves no bit and gives 0.
    // The fourth byte is masked away whatever it holds.
    const __m128i low = _mm_set1_epi32(0xF8), mid = _mm_set1_epi32(0x7E0),
                  high = _mm_set1_epi32(0x1F);
    __m128i p[2] = {first, second};
    for (int k = 0; k < 2; k++) {
        __m128i w = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(p[k], low), 8),
                                              _mm_and_si128(_mm_srli_epi32(p[k], 5), mid)),
                                 _mm_and_si128(_mm_srli_epi32(p[k], 19), high));
        // _mm_packs_epi32 saturates signed values: a plain 0xFC01 would come out as 0x7FFF, while
        // its sign-extended form passes unchanged.
        p[k] = _mm_srai_epi32(_mm_slli_epi32(w, 16), 16);
    }
    return _mm_packs_epi32(p[0], p[1]);
}

static inline uint64_t lanes_sum(__m128i v)
{
    // Read back as unsigned: a lane gains at most one for every eight pixels, so 16 bits are
    // enough for the counts of a row of up to 524287 pixels.
    uint16_t lanes[8];
    _mm_storeu_si128((__m128i *)(void *)lanes, v);
    uint64_t sum = 0;
    for (int k = 0; k < 8; k++)
        sum += lanes[k];
    return sum;
}

template <>
void rule_row<4>(const uint8_t *src, uint16_t *dst, uint32_t width, const FrameOptions &o,
                 RuleCounts *c)
{
    const __m128i zero = _mm_setzero_si128(), all = _mm_set1_epi16(255),
                  ones = _mm_set1_epi16(-1);
    /* alpha >= threshold as alpha > threshold - 1, in 16 signed bits. */
    const int below = o.alpha_threshold > 32767 ? 32767 : (int)o.alpha_threshold - 1;
    // Threshold 0 gives -1, which alphas 0 to 255 all exceed; 128 gives 127; 256 and more let none
    // through. The clamp matters for large thresholds: 39999 cast to short would be -25537 and let
    // every pixel pass.
    const __m128i limit = _mm_set1_epi16((short)below);
    const __m128i dark_word = _mm_set1_epi16(o.black_visible ? C16_DARKEST_WORD : 0);
    const __m128i visible = _mm_set1_epi16(o.black_visible ? -1 : 0);
    /* Counted in 16-bit lanes, at most width / 8 in each. */
    __m128i dark = zero, faint = zero, partial = zero;
    uint32_t x = 0;
    for (; x + 8 <= width; x += 8, src += 32) {
        const __m128i first = _mm_loadu_si128((const __m128i *)(const void *)src);
        const __m128i second = _mm_loadu_si128((const __m128i *)(const void *)(src + 16));
        const __m128i w = words_of_pixels(first, second);
        // The shifted alphas are 0 to 255, so packing does not saturate them.
        const __m128i a =
            _mm_packs_epi32(_mm_srli_epi32(first, 24), _mm_srli_epi32(second, 24));
        // Means "reaches the threshold", not alpha 255; part below marks the alphas other than
        // 255.
        const __m128i opaque = _mm_cmpgt_epi16(a, limit);
        const __m128i is_zero = _mm_cmpeq_epi16(w, zero);
        const __m128i some = _mm_xor_si128(_mm_cmpeq_epi16(a, zero), ones);
        const __m128i part = _mm_xor_si128(_mm_cmpeq_epi16(a, all), ones);
        // Pixels that darkness does not drop: their word is not 0, or black is kept visible. It
        // keeps a dropped dark pixel from being counted as partial too.
        const __m128i stays = _mm_or_si128(visible, _mm_xor_si128(is_zero, ones));
        /* A mask lane is -1: subtracting it counts one. */
        faint = _mm_sub_epi16(faint, _mm_andnot_si128(opaque, some));
        dark = _mm_sub_epi16(dark, _mm_andnot_si128(visible, _mm_and_si128(opaque, is_zero)));
        partial = _mm_sub_epi16(partial, _mm_and_si128(_mm_and_si128(opaque, part), stays));
        // The same outcome as rule. With threshold 128, (0, 0, 0, 200) becomes C16_DARKEST_WORD
        // and counts as partial when black_visible is set; otherwise it becomes 0 and counts as
        // dark.
        const __m128i out =
            _mm_and_si128(opaque, _mm_or_si128(w, _mm_and_si128(is_zero, dark_word)));
        _mm_storeu_si128((__m128i *)(void *)(dst + x), out);
    }
    c->dark += lanes_sum(dark);
    c->faint += lanes_sum(faint);
    c->partial += lanes_sum(partial);
    // The pixels that do not fill a block of eight: a row of 21 has two blocks and leaves five.
    for (; x < width; x++, src += 4)
        dst[x] = rule(src[0], src[1], src[2], src[3], o, c);
}

template <>
void rule_row<3>(const uint8_t *src, uint16_t *dst, uint32_t width, const FrameOptions &o,
                 RuleCounts *c)
{
    uint32_t x = 0;
    /* Opaque pixels all, unless the threshold is past any alpha. */
    if (o.alpha_threshold <= 255) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i dark_word = _mm_set1_epi16(o.black_visible ? C16_DARKEST_WORD : 0);
        __m128i dark = zero;
        /* Four bytes read at each pixel: the fourth is the next one's, so
         * the last pixel of the row is left to the loop below. */
        for (; x + 9 <= width; x += 8, src += 24) {
            // Copied with memcpy because the pixels start at any byte address. The loop's x + 9
            // asks for one pixel beyond the eight: a width of 17 gives two blocks, a width of 16
            // just one, and rule does the rest.
            uint32_t v[8];
            for (int k = 0; k < 8; k++)
                memcpy(&v[k], src + 3 * k, sizeof v[k]);
            const __m128i w =
                words_of_pixels(_mm_setr_epi32((int)v[0], (int)v[1], (int)v[2], (int)v[3]),
                                _mm_setr_epi32((int)v[4], (int)v[5], (int)v[6], (int)v[7]));
            const __m128i is_zero = _mm_cmpeq_epi16(w, zero);
            // Opaque pixels can be neither faint nor partial, so dark is the one count needed
            // here.
            if (!o.black_visible)
                dark = _mm_sub_epi16(dark, is_zero);
            _mm_storeu_si128((__m128i *)(void *)(dst + x),
                             _mm_or_si128(w, _mm_and_si128(is_zero, dark_word)));
        }
        c->dark += lanes_sum(dark);
    }
    for (; x < width; x++, src += 3)
        dst[x] = rule(src[0], src[1], src[2], 255, o, c);
}
#endif

// Chooses the loop once for each row. Any count other than 1, 2 or 3 is read as four bytes a
// pixel, so callers must have checked channels.
static void rule_row_of(const uint8_t *row, unsigned channels, uint32_t width,
                        const FrameOptions &options, RuleCounts *counts, uint16_t *words)
{
    switch (channels) {
    case 1:
        rule_row<1>(row, words, width, options, counts);
        break;
    case 2:
        rule_row<2>(row, words, width, options, counts);
        break;
    case 3:
        rule_row<3>(row, words, width, options, counts);
        break;
    default:
        rule_row<4>(row, words, width, options, counts);
        break;
    }
}

static void add_counts(const RuleCounts &counts, FrameStats *stats)
{
    // Callers that do not report what changed pass NULL. The counts are added, not set, so one
    // FrameStats can gather several rows or frames.
    if (stats == NULL)
        return;
    stats->dark_made_transparent += counts.dark;
    stats->faint_made_transparent += counts.faint;
    stats->partial_made_opaque += counts.partial;
}

// Converts a single row, for callers that get their pixels piece by piece; words must have room
// for width entries.
void frame_words_row(const uint8_t *row, unsigned channels, uint32_t width,
                     const FrameOptions &options, FrameStats *stats, uint16_t *words)
{
    RuleCounts counts;
    rule_row_of(row, channels, width, options, &counts, words);
    add_counts(counts, stats);
}

// Allocates the words without filling them, so each row must be written before frame_from_words
// reads them. On failure out is left empty, with nothing to release.
bool frame_words_new(uint32_t width, uint32_t height, const char *what, FrameWords *out,
                     std::string *reason)
{
    *out = FrameWords{0, 0, NULL};
    if (!frame_size_fits(width, height, what, reason))
        return false;
    size_t count = (size_t)width * height;
    // One byte for an empty frame, so that NULL can mean just that memory ran out.
    uint16_t *words = (uint16_t *)malloc(count > 0 ? count * sizeof *words : 1);
    if (words == NULL) {
        *reason = frame_memory_clause(width, height);
        return false;
    }
    *out = FrameWords{width, height, words};
    return true;
}

bool frame_words_from_rows(uint32_t width, uint32_t height, unsigned channels,
                           const uint8_t *const *rows, const FrameOptions &options,
                           FrameStats *stats, FrameWords *out, std::string *reason)
{
    *out = FrameWords{0, 0, NULL};
    if (!frame_size_fits(width, height, "picture", reason))
        return false;
    if (channels < 1 || channels > 4) {
        *reason = text_printf("pixels of %u bytes cannot be saved", channels);
        return false;
    }
    if (!frame_words_new(width, height, "picture", out, reason))
        return false;
    RuleCounts counts;
    // Rows lie one after the other without padding: row y starts at word y * width.
    for (uint32_t y = 0; y < height; y++)
        rule_row_of(rows[y], channels, width, options, &counts, out->words + (size_t)y * width);
    // Added after the last row, so a call that fails leaves stats as it was.
    add_counts(counts, stats);
    return true;
}

static std::vector<const uint8_t *> picture_rows(const Picture &picture)
{
    // Holds pointers and no pixels, so the picture must outlive the result.
    std::vector<const uint8_t *> rows(picture.height > 0 ? picture.height : 1);
    for (uint32_t y = 0; y < picture.height; y++)
        rows[y] = picture_row(picture, y);
    return rows;
}

bool frame_words_from_picture(const Picture &picture, const FrameOptions &options,
                              FrameStats *stats, FrameWords *out, std::string *reason)
{
    // The temporary vector of row pointers lives until the call has returned, which is as long as
    // data() is used.
    return frame_words_from_rows(picture.width, picture.height, picture.channels,
                                 picture_rows(picture).data(), options, stats, out, reason);
}

// Builds the table of row pointers the library takes. The words stay the caller's, to be released
// with frame_words_free whether or not a frame comes back.
C16Image *frame_from_words(const FrameWords &words, std::string *reason)
{
    uint16_t **rows = (uint16_t **)malloc((words.height > 0 ? words.height : 1) * sizeof *rows);
    if (rows == NULL) {
        *reason = frame_memory_clause(words.width, words.height);
        return NULL;
    }
    for (uint32_t y = 0; y < words.height; y++)
        rows[y] = words.words + (size_t)y * words.width;
    C16Image *frame =
        c16_image_new_with_pixels((uint16_t)words.width, (uint16_t)words.height, rows);
    free(rows);
    if (frame == NULL)
        *reason = library_reason();
    return frame;
}

void frame_words_free(FrameWords *words)
{
    // Emptied afterwards, so a second call frees NULL and does nothing.
    free(words->words);
    *words = FrameWords{0, 0, NULL};
}

C16Image *frame_from_rows(uint32_t width, uint32_t height, unsigned channels,
                          const uint8_t *const *rows, const FrameOptions &options,
                          FrameStats *stats, std::string *reason)
{
    FrameWords words;
    // Nothing to release on this path, as a failed call leaves words empty.
    if (!frame_words_from_rows(width, height, channels, rows, options, stats, &words, reason))
        return NULL;
    C16Image *frame = frame_from_words(words, reason);
    frame_words_free(&words);
    return frame;
}

C16Image *frame_from_picture(const Picture &picture, const FrameOptions &options,
                             FrameStats *stats, std::string *reason)
{
    return frame_from_rows(picture.width, picture.height, picture.channels,
                           picture_rows(picture).data(), options, stats, reason);
}

// what is a singular noun such as "frame"; the second reason adds the s itself.
bool frames_count_fits(uint64_t count, const char *what, std::string *reason)
{
    if (count == 0) {
        *reason = text_printf("there is no %s to save", what);
        return false;
    }
    if (count > C16_MAX_U16_FIELD) {
        *reason = text_printf("there are %llu %ss to save; a sprite holds at most %d frames",
                              (unsigned long long)count, what, C16_MAX_U16_FIELD);
        return false;
    }
    return true;
}

// A side of 0 passes here, unlike in background_size_fits, which is why the allocations above
// allow for empty frames.
bool frame_size_fits(uint64_t width, uint64_t height, const char *what, std::string *reason)
{
    if (width > C16_MAX_U16_FIELD || height > C16_MAX_U16_FIELD) {
        *reason = text_printf("a %s of %llu x %llu pixels is too large: sprite frames are at "
                              "most %d x %d",
                              what, (unsigned long long)width, (unsigned long long)height,
                              C16_MAX_U16_FIELD, C16_MAX_U16_FIELD);
        return false;
    }
    return true;
}

// Takes over the images in every case: they end up in the sprite or are freed on failure, so the
// caller must not use or free them afterwards. The array frames itself stays the caller's.
C16Sprite *sprite_of_frames(C16FileType kind, C16Image **frames, uint32_t count,
                            std::string *reason)
{
    bool fits = frames_count_fits(count, "frame", reason);
    C16Image **images = fits ? (C16Image **)malloc(count * sizeof *images) : NULL;
    if (images == NULL) {
        // When the count did not fit, frames_count_fits has already set the reason, and it must
        // not be overwritten.
        if (fits)
            *reason = text_printf("not enough memory for a sprite of %u frames", count);
        for (uint32_t i = 0; i < count; i++)
            c16_image_free(frames[i]);
        return NULL;
    }
    // The sprite gets its own malloc'd array, so the caller's may be of any kind and go away at
    // once.
    memcpy(images, frames, count * sizeof *images);
    C16Sprite *sprite = c16_sprite_new_with_data(kind_save_flags(kind), (uint16_t)count, kind, 0,
                                                 0, NULL, images);
    // The sprite was not made, so the images and the copied array are still held here.
    if (sprite == NULL) {
        *reason = library_reason();
        for (uint32_t i = 0; i < count; i++)
            c16_image_free(images[i]);
        free(images);
    }
    return sprite;
}

// Joins the counts that are not 0 with "; ". One dark and three partial pixels give "1 visible
// pixel too dark for the format became transparent; 3 partly transparent pixels became opaque"; if
// nothing was changed the text is empty.
std::string frame_stats_warning(const FrameStats &s)
{
    std::string out;
    auto add = [&out](uint64_t n, const char *one, const char *many) {
        if (n == 0)
            return;
        if (!out.empty())
            out += "; ";
        out += text_printf("%llu %s", (unsigned long long)n, n == 1 ? one : many);
    };
    add(s.dark_made_transparent, "visible pixel too dark for the format became transparent",
        "visible pixels too dark for the format became transparent");
    add(s.faint_made_transparent, "pixel below the alpha threshold became transparent",
        "pixels below the alpha threshold became transparent");
    add(s.partial_made_opaque, "partly transparent pixel became opaque",
        "partly transparent pixels became opaque");
    return out;
}
