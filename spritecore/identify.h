/* What a file is by its content, whatever its name says.
 *
 * A sprite file starts with nothing but a flags word, which S16 and BLK
 * files share, so the content is judged by its whole header table: every
 * size in it above 0, the first image's data starting where the table
 * ends, the images' data following one another within the file.  Any file
 * the savers write passes; a file of another kind practically never does.
 * A file that does not pass may still open by its name (the reader itself
 * does not use the offsets). */
#ifndef SPRITECORE_IDENTIFY_H
#define SPRITECORE_IDENTIFY_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "sprite.h"

/* How many of a file's first bytes the checks look at: the header tables of
 * all but the largest sprites.  Past them only the headers read are checked. */
enum { IDENTIFY_HEAD_BYTES = 65536 };

/* The kind of sprite file whose first head_len bytes are head, of a file of
 * file_size bytes in all; C16_FILE_INVALID when it is none. */
C16FileType identify_sprite(const uint8_t *head, size_t head_len, uint64_t file_size);

/* How many of a file's first bytes identify_other looks at: a reason that
 * names another format can depend on no byte past them. */
enum { IDENTIFY_SIGNATURE_BYTES = 12 };

/* "a PNG picture" and the like for the common file formats a sprite's
 * name is given to by mistake, judged by their signatures; NULL for none. */
const char *identify_other(const uint8_t *head, size_t head_len);

/* The kind a front-end that shows either kind of frames reads a file as:
 * the content's where it is the other frames kind (a C16 named .s16), else
 * the one asked for. */
C16FileType frames_kind_for(C16FileType asked, C16FileType content);

/* Why a file is not of the kind asked for, when its content says what it
 * is instead ("the file is a PNG picture, not a C16 sprite"); empty when
 * the content says nothing of the kind. */
std::string identify_mismatch(C16FileType asked, const uint8_t *head, size_t head_len,
                              uint64_t file_size);

#endif
