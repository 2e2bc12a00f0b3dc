/* Outputs: the one way every writer of this system puts a file in place.
 *
 * A file that replaces another never destroys the old bytes on a failure,
 * whatever stops the write: a full disk, a file size limit, an interruption.
 *
 * - A new file, or one that may be replaced by a rename, is written to a
 *   temporary file in the target's folder (unnamed where the system allows,
 *   so that even a killed process leaves nothing behind), which takes the
 *   target's place by a rename once it is complete: mode, owner and group
 *   of an existing file kept.  Only a file that replaces older data is
 *   synced to the disk before the rename.  An unnamed file for a target that
 *   does not exist is linked under the target's name itself once complete,
 *   which replaces nothing (should the name have been taken meanwhile, it
 *   goes the way of a rename); until the commit, abandoning the output or a
 *   signal removes it again.
 * - Where a rename would change what the user has (a file with more than one
 *   link, an owner or group this process cannot give the new file, a folder
 *   it may not create files in), the file is written in place instead,
 *   after its old bytes were copied aside (into the folder, else into the
 *   temporary folder) and synced; they are put back if the write fails.
 * - Symbolic links are followed: the file they name is written, the link
 *   stays.  A device or a pipe is written directly: it has no old content.
 *
 * A program asks for the clean-up on its interruptions once, with
 * c16_output_catch_signals; the library changes no signal handling of its
 * own.  One thread writes an output.
 *
 * Failures come with errno set; nothing here logs or touches c16_ERR.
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
