#include "saving.h"

#include <cerrno>
#include <cstring>

#include "general.h"
#include "output.h"
#include "reasons.h"

std::string write_failure(const char *path, int err)
{
    return text_printf("Could not write '%s': %s", path,
                       err != 0 ? strerror(err) : "unknown error");
}

bool sprite_save(C16Sprite *sprite, const char *path, std::string *reason)
{
    c16_sprite_compute_headers(sprite);
    if (c16_ERR == C16_ERR_RANGE) {
        *reason = text_printf("Could not write '%s': the sprite is too large for the format "
                              "(its data would pass 4 GiB)",
                              path);
        return false;
    }
    if (c16_ERR != C16_ERR_NONE) {
        *reason = text_printf("Could not write '%s': %s", path, c16_last_message());
        return false;
    }
    errno = 0;
    int written = c16_sprite_write_to_file(sprite, path);
    int err = errno;
    if (written == 1 && c16_ERR == C16_ERR_NONE)
        return true;
    if (c16_ERR == C16_ERR_RANGE)
        *reason = text_printf("Could not write '%s': the sprite is too large for the format "
                              "(its data would pass 4 GiB)",
                              path);
    else if (err != 0)
        *reason = write_failure(path, err);
    else
        *reason = text_printf("Could not write '%s': %s", path, c16_last_message());
    return false;
}

bool file_save(const char *path, const void *data, size_t size, std::string *reason)
{
    errno = 0;
    if (c16_output_write_file(path, data, size) == 0)
        return true;
    *reason = write_failure(path, errno);
    return false;
}
