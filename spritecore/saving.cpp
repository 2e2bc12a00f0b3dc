#include "saving.h"

#include <cerrno>
#include <cstring>

#include "general.h"
#include "output.h"
#include "reasons.h"

static std::string write_failure_clause(const char *name, const char *clause)
{
    if (name == REASON_CLAUSE)
        return text_printf("could not write the file: %s", clause);
    if (name != NULL)
        return text_printf("Could not write '%s': %s", name, clause);
    return text_printf("Could not write the file: %s", clause);
}

std::string write_failure(const char *name, int err)
{
    return write_failure_clause(name, err != 0 ? strerror(err) : "unknown error");
}

static const char TOO_LARGE[] = "the sprite is too large for the format (its data would pass "
                                "4 GiB)";

bool sprite_save(C16Sprite *sprite, const char *path, const char *name, std::string *reason)
{
    c16_sprite_compute_headers(sprite);
    if (c16_ERR == C16_ERR_RANGE) {
        *reason = write_failure_clause(name, TOO_LARGE);
        return false;
    }
    if (c16_ERR != C16_ERR_NONE) {
        *reason = write_failure_clause(name, c16_last_message());
        return false;
    }
    errno = 0;
    int written = c16_sprite_write_to_file(sprite, path);
    int err = errno;
    if (written == 1 && c16_ERR == C16_ERR_NONE)
        return true;
    if (c16_ERR == C16_ERR_RANGE)
        *reason = write_failure_clause(name, TOO_LARGE);
    else if (err != 0)
        *reason = write_failure(name, err);
    else
        *reason = write_failure_clause(name, c16_last_message());
    return false;
}

bool sprite_save(C16Sprite *sprite, const char *path, std::string *reason)
{
    return sprite_save(sprite, path, path, reason);
}

bool file_save(const char *path, const void *data, size_t size, const char *name,
               std::string *reason)
{
    errno = 0;
    if (c16_output_write_file(path, data, size) == 0)
        return true;
    *reason = write_failure(name, errno);
    return false;
}

bool file_save(const char *path, const void *data, size_t size, std::string *reason)
{
    return file_save(path, data, size, path, reason);
}
