#include "reading.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <vector>

#include "open_file.h"
#include "general.h"
#include "identify.h"
#include "kinds.h"
#include "reasons.h"

static const char *article(C16FileType kind)
{
    return kind == C16_FILE_S16 ? "an" : "a";
}

/* What was wrong with a file the library refused, from its size, its first
 * bytes and the cause the library gives. */
static std::string refusal_clause(C16FileType kind, uint64_t size, const uint8_t *head,
                                  size_t head_len)
{
    const char *label = kind_label(kind);
    const C16Cause cause = c16_read_cause();
    if (size == 0)
        return "the file is empty";
    std::string other = identify_mismatch(kind, head, head_len, size);
    if (!other.empty())
        return other;
    if (cause == C16_CAUSE_FLAGS && head_len >= 4) {
        uint32_t flags = (uint32_t)head[0] | (uint32_t)head[1] << 8 | (uint32_t)head[2] << 16 |
                         (uint32_t)head[3] << 24;
        const char *like = flags <= C16_FLAGS_S16 ? ", as in S16 and BLK files"
                           : flags <= C16_FLAGS_C16 ? ", as in C16 files"
                                                    : "";
        if (flags > C16_FLAGS_C16)
            return text_printf("the file is not %s %s file (it starts with the bytes "
                               "%02X %02X %02X %02X, not a flags word of %s)",
                               article(kind), label, head[0], head[1], head[2], head[3],
                               kind == C16_FILE_C16 ? "2 or 3" : "0 or 1");
        return text_printf("the file is not %s %s file (its flags word is %u%s)", article(kind),
                           label, (unsigned)flags, like);
    }
    switch (cause) {
    case C16_CAUSE_TRUNCATED:
        return "the file ends before its data is complete (it is truncated or damaged)";
    case C16_CAUSE_MEMORY:
        return "there is not enough memory for what it holds";
    default:
        break;
    }
    return text_printf("the file is not a valid %s file (its data is damaged)", label);
}

/* A background's grid and tiles, with the reasons the library's own check
 * would give only as check lines. */
static bool background_complete(C16Sprite *sprite, std::string *clause)
{
    uint32_t across = sprite->blk_width, down = sprite->blk_height;
    uint32_t needed = across * down;
    if (needed == 0 || sprite->count < needed) {
        *clause = text_printf("the background holds %u tile%s, but its grid of %u x %u tiles "
                              "needs %u tiles",
                              (unsigned)sprite->count, sprite->count == 1 ? "" : "s", across,
                              down, needed);
        return false;
    }
    for (uint32_t i = 0; i < needed; i++) {
        const C16Image *tile = sprite->images[i];
        if (tile == NULL || tile->width != C16_BLK_TILE || tile->height != C16_BLK_TILE) {
            *clause = text_printf("tile %u is %u x %u pixels, not %d x %d", i,
                                  tile != NULL ? tile->width : 0, tile != NULL ? tile->height : 0,
                                  C16_BLK_TILE, C16_BLK_TILE);
            return false;
        }
    }
    /* The library's own check, which the band joins rely on. */
    if (!c16_sprite_check_blk_tiles(sprite)) {
        *clause = "the background's tiles are damaged";
        return false;
    }
    return true;
}

/* What every opened sprite goes through: true colours, a complete grid. */
static C16Sprite *finish_open_checked(C16Sprite *sprite, C16FileType kind, const char *name,
                                      std::string *reason);

static C16Sprite *finish_open(C16Sprite *sprite, C16FileType kind, const char *name,
                              std::string *reason)
{
    try {
        return finish_open_checked(sprite, kind, name, reason);
    } catch (const std::bad_alloc &) {
        c16_sprite_free(sprite);
        throw;
    }
}

static C16Sprite *finish_open_checked(C16Sprite *sprite, C16FileType kind, const char *name,
                                      std::string *reason)
{
    std::string clause;
    if (kind == C16_FILE_BLK && !background_complete(sprite, &clause)) {
        /* The reason first: a heap that runs out while making it must
         * still find the sprite to release. */
        *reason = open_failure(name, clause);
        c16_sprite_free(sprite);
        return NULL;
    }
    /* Everything after this takes pixel words as 5-6-5: a 5-5-5 file would
     * show wrong colours, and be saved again as a 5-6-5 file with them. */
    c16_sprite_convert_555_to_565(sprite);
    if (c16_ERR != C16_ERR_NONE) {
        *reason = open_failure(name, "its 5-5-5 colours could not be converted");
        c16_sprite_free(sprite);
        return NULL;
    }
    return sprite;
}

/* The kind of sprite the file at path holds by its content, or
 * C16_FILE_INVALID (also when it cannot be read: the open says why).  Only
 * a regular file is looked at: what a pipe gives is read once. */
static C16FileType content_kind(const char *path)
{
    FILE *fp = c16_file_is_regular(path) ? c16_file_open(path, "rb") : NULL;
    if (fp == NULL)
        return C16_FILE_INVALID;
    struct stat st;
    std::vector<uint8_t> head(IDENTIFY_HEAD_BYTES);
    size_t got = fread(head.data(), 1, head.size(), fp);
    uint64_t size = fstat(fileno(fp), &st) == 0 ? (uint64_t)st.st_size : got;
    fclose(fp);
    return identify_sprite(head.data(), got, size);
}

C16FileType sprite_content_kind(const char *path)
{
    return content_kind(path);
}

/* Why a file whose kind neither its content nor its name tells is not
 * opened: the system's reason when it cannot be read, else what it is. */
static std::string unknown_kind_reason(const char *path, const char *name)
{
    FILE *fp = c16_file_open(path, "rb");
    if (fp == NULL)
        return open_failure_errno(name, errno);
    std::vector<uint8_t> head(IDENTIFY_HEAD_BYTES);
    size_t got = fread(head.data(), 1, head.size(), fp);
    fclose(fp);
    if (got == 0)
        return open_failure(name, "the file is empty");
    const char *other = identify_other(head.data(), got);
    if (other != NULL)
        return open_failure(name, text_printf("the file is %s, not a sprite or a background",
                                              other));
    return open_failure(name, "the file is neither a C16 or S16 sprite nor a BLK background");
}

static C16Sprite *open_file(const char *path, C16FileType kind, const char *name,
                            std::string *reason)
{
    if (c16_file_is_folder(path)) {
        *reason = open_failure(name, "it is a folder, not a file");
        return NULL;
    }
    C16FileType content = content_kind(path);
    if (kind == C16_FILE_INVALID)
        kind = content != C16_FILE_INVALID ? content : kind_from_name(path);
    if (kind == C16_FILE_INVALID) {
        *reason = unknown_kind_reason(path, name);
        return NULL;
    }
    kind = frames_kind_for(kind, content);
    C16Sprite *sprite = c16_sprite_new_from_file(path, kind);
    if (sprite != NULL)
        return finish_open(sprite, kind, name, reason);

    /* The library's line for a file it cannot open names its own check;
     * the system's reason says more.  Asked again, as logging may have
     * changed errno since. */
    FILE *fp = c16_file_open(path, "rb");
    if (fp == NULL) {
        *reason = open_failure_errno(name, errno);
        return NULL;
    }
    std::vector<uint8_t> head(IDENTIFY_HEAD_BYTES);
    size_t got = fread(head.data(), 1, head.size(), fp);
    struct stat st;
    uint64_t size = fstat(fileno(fp), &st) == 0 ? (uint64_t)st.st_size : got;
    fclose(fp);
    *reason = open_failure(name, refusal_clause(kind, size, head.data(), got));
    return NULL;
}

static C16Sprite *open_memory(const void *data, size_t size, C16FileType kind,
                              const char *name, std::string *reason)
{
    kind = frames_kind_for(kind, identify_sprite((const uint8_t *)data, size, size));
    C16Sprite *sprite = c16_sprite_new_from_memory(data, size, kind);
    if (sprite != NULL)
        return finish_open(sprite, kind, name, reason);
    size_t head_len = size < (size_t)IDENTIFY_HEAD_BYTES ? size : (size_t)IDENTIFY_HEAD_BYTES;
    *reason = open_failure(name, refusal_clause(kind, size, (const uint8_t *)data, head_len));
    return NULL;
}

/* The reasons are strings: should the heap run out while they are made,
 * the sprite made so far is released and the reason is that, with the code
 * the library gives for its own allocations. */
static C16Sprite *out_of_memory(C16Sprite *sprite, const char *name, std::string *reason)
{
    c16_sprite_free(sprite);
    c16_ERR = C16_ERR_MEMORY;
    try {
        *reason = open_failure(name, "there is not enough memory for what it holds");
    } catch (const std::bad_alloc &) {
        reason->clear();
    }
    return NULL;
}

C16Sprite *sprite_open(const char *path, C16FileType kind, const char *name, std::string *reason)
{
    try {
        return open_file(path, kind, name, reason);
    } catch (const std::bad_alloc &) {
        return out_of_memory(NULL, name, reason);
    }
}

C16Sprite *sprite_open_memory(const void *data, size_t size, C16FileType kind, const char *name,
                              std::string *reason)
{
    try {
        return open_memory(data, size, kind, name, reason);
    } catch (const std::bad_alloc &) {
        return out_of_memory(NULL, name, reason);
    }
}

void sprite_extent(const C16Sprite *sprite, uint32_t *width, uint32_t *height)
{
    uint32_t w = 0, h = 0;
    for (uint32_t i = 0; sprite->images != NULL && i < sprite->count; i++) {
        const C16Image *frame = sprite->images[i];
        if (frame == NULL)
            continue;
        if (frame->width > w)
            w = frame->width;
        if (frame->height > h)
            h = frame->height;
    }
    *width = w;
    *height = h;
}

bool sprite_frames_extent(const C16Sprite *sprite, uint32_t *width, uint32_t *height,
                          std::string *reason)
{
    sprite_extent(sprite, width, height);
    if (*width == 0 || *height == 0) {
        *reason = NO_FRAME_TO_SHOW;
        return false;
    }
    return true;
}

void background_extent(const C16Sprite *sprite, uint32_t *width, uint32_t *height)
{
    *width = (uint32_t)sprite->blk_width * C16_BLK_TILE;
    *height = (uint32_t)sprite->blk_height * C16_BLK_TILE;
}
