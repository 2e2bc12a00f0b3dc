/* Writing a made sprite through the one saving policy (spritecore/saving.h),
 * its failure told as a status and a reason. */
#ifndef CAPI_SAVE_H
#define CAPI_SAVE_H

#include "sprite.h"

/* Under the core's lock; how is CS_SAVE_REPLACE or CS_SAVE_NEW. */
int save_sprite(C16Sprite *sprite, const char *path, int how);

#endif
