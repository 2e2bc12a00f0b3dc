/* Outputs: the one way every writer of this system puts a file in place.
 *
 * A file that replaces another never destroys the old bytes on a failure,
 * whatever stops the write: a full disk, a file size limit, an interruption.
 *
 * - A new file, or one that may be replaced by a rename, is written to a
 *   temporary file in the target's folder (unnamed where the system allows,
 *   so that even a killed process leaves nothing behind), which takes the
 *   target's place by a rename once it is complete: mode, owner, group and
 *   extended attributes (ACLs among them) of an existing file kept.  Only a
 *   file that replaces older data is synced to the disk before the rename.
 *   An unnamed file for a target that does not exist is linked under the
 *   target's name itself once complete, which replaces nothing (should the
 *   name have been taken meanwhile, it goes the way of a rename, or fails
 *   for c16_output_create); until the commit, abandoning the output or a
 *   signal removes it again.
 * - Where a rename would change what the user has (a file with more than one
 *   link, an owner, group or attribute this process cannot give the new
 *   file, a folder it may not create files in), the file is written in
 *   place instead, as editors do: under an exclusive lock on the file (a
 *   second save waits for the first), after its old bytes were copied into
 *   a backup and synced, beside the file as NAME~ (NAME.~1~, NAME.~2~, ...
 *   where NAME~ is not one of ours) or, where the folder takes no new file,
 *   in $XDG_CACHE_HOME/creatures-sprites/ (~/.cache/creatures-sprites/).
 *   The backup goes once the new bytes are synced, and its bytes are put
 *   back if the write fails.  After a crash the file holds its old bytes,
 *   its new ones, or is torn with the old ones in the backup.
 * - Symbolic links are followed: the file they name is written, the link
 *   stays.  A device or a pipe is written directly: it has no old content.
 *
 * A program asks for the clean-up on its interruptions once, with
 * c16_output_catch_signals; the library changes no signal handling of its
 * own.  One thread writes an output.
 *
 * Failures of the system come with errno set and touch neither the log nor
 * c16_ERR; a NULL argument fails the library's precondition check (its line
 * on stderr, C16_ERR_NULL_ARG).  An allocation that fails is an ordinary
 * failure too: the ERROR line of the library's allocations, C16_ERR_MEMORY
 * and errno ENOMEM, with nothing left behind (no temporary file or backup,
 * the target as it was).
 */
#ifndef SPRITELIB_OUTPUT_H
#define SPRITELIB_OUTPUT_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct C16Output C16Output;

/* Starts writing the file fname names.  NULL with errno set when it cannot be
 * written at all (no such folder, no permission, a folder of that name, a
 * loop of links).  Caller ends it with c16_output_commit or
 * c16_output_abandon. */
C16Output *c16_output_open(const char *fname);

/* The same for a file that must be new: NULL with EEXIST when fname names
 * a file already, and the commit fails with EEXIST when one appeared
 * meanwhile, which is left as it is. */
C16Output *c16_output_create(const char *fname);

/* The stream to write the file's bytes to; owned by the output. */
FILE *c16_output_get_stream(C16Output *self);

/* Flushes the stream, syncs the data when it replaces older data, and closes
 * the stream: 0, or -1 with errno set.  The output then waits for commit or
 * abandon. */
int c16_output_close(C16Output *self);

/* Puts the written file in place of the target and releases self (also on
 * failure): 0, or -1 with errno set, when the target is left as it was. */
int c16_output_commit(C16Output *self);

/* Gives the write up: closes the stream if still open, removes the
 * temporary file or puts the old bytes back, and releases self.  errno is
 * kept, so the reason of the failure survives.  NULL does nothing. */
void c16_output_abandon(C16Output *self);

/* When the last output this thread gave up (here or inside the library's
 * writer) could not put the old bytes back, so the target is damaged: the
 * name of the backup that holds them; else NULL.  Valid until the next
 * output is opened or given up. */
const char *c16_output_damaged_backup(void);

/* Asks, for the whole process, that SIGINT, SIGTERM and SIGHUP (where the
 * program has not ignored them) first remove the temporary file or put the
 * old bytes back of every open output, then take the course they had before
 * the call: the program's own handler, or the default.  SIGXFSZ is ignored
 * from then on, so a write past the file size limit fails with EFBIG instead
 * of ending the process.  Call it after installing the program's own
 * handlers; a second call does nothing.  0, or -1 with errno set. */
int c16_output_catch_signals(void);

/* Writes size bytes as the whole file fname, through the above: 0, or -1 with
 * errno set and the target as it was. */
int c16_output_write_file(const char *fname, const void *data, size_t size);

#ifdef __cplusplus
}
#endif

#endif
