/* Calls into the sprite library, whose checks write their own lines on
 * stderr.  The tool shows one line per failed file instead ("FILE: reason",
 * the reason being the library's last problem line), so the library's lines
 * are kept off the terminal unless the user asked for them. */
#ifndef SPRITE_TOOL_LIBCALL_H
#define SPRITE_TOOL_LIBCALL_H

#include <string>

/* verbose: let the library's lines through.  Also arranges that a fatal
 * library check, which ends the process, still names the file it stopped at. */
void libcall_init(const char *program, bool verbose);

/* Brackets library calls made on behalf of subject (a file name). */
void libcall_begin(const std::string &subject);
void libcall_end(void);

/* The library's last problem line, or a general text when there is none. */
std::string libcall_reason(void);

#endif
