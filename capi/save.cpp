/*
 * Saves a sprite and sorts a failure into a limit passed, a file already there or a failed write.
 */
#include "save.h"

#include <cerrno>

#include "call.h"
#include "general.h"
#include "spritecore/saving.h"

int save_sprite(C16Sprite *sprite, const char *path, int how)
{
    std::string reason;
    // Cleared so that an EEXIST found afterwards is not left from an earlier call.
    errno = 0;
    if (sprite_save(sprite, path, NULL, how == CS_SAVE_NEW ? SAVE_NEW : SAVE_REPLACE, &reason))
        return CS_OK;
    int err = errno;
    if (c16_ERR == C16_ERR_RANGE)
        return fail(CS_ERR_LIMIT, reason);
    return fail(how == CS_SAVE_NEW && err == EEXIST ? CS_ERR_EXISTS : CS_ERR_WRITE, reason);
}
