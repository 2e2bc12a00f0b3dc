/* What the tool says, from any thread: one line per failed file on stderr
 * ("sprite-tool: FILE: reason"), warnings, the lines of -v, and on a
 * terminal the progress line, which fits the terminal's width and is
 * cleared before any other line. */
#ifndef SPRITE_TOOL_REPORT_H
#define SPRITE_TOOL_REPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

void report_init(bool quiet, bool verbose);

/* reason is a clause, as the core gives them ("the file is empty"). */
void report_failure(const std::string &file, const std::string &reason);
/* Unless quiet. */
void report_warning(const std::string &file, const std::string &text);
/* With -v: "wrote FILE (what)". */
void report_wrote(const std::string &file, const std::string &what);
/* Text for standard output (info). */
void report_out(const std::string &text);
/* A line on stderr that is not about one file. */
void report_line(const std::string &text);

/* The progress line for a batch of total items: "[3/10] name 45%".  Shown on
 * a terminal, unless quiet, for a batch of more than one item or an item
 * that takes long. */
void progress_start(size_t total);
void progress_item(size_t index, const std::string &name);
/* Share done of the current item, 0 to 1; redrawn at most every 0.1 s. */
void progress_fraction(double done);
void progress_end(void);

#endif
