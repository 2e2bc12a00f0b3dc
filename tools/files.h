/* File names and streams: where outputs go, frame numbers, the PNGs an
 * import takes from a folder or a pattern, and "-" for standard input and
 * output. */
#ifndef SPRITE_TOOL_FILES_H
#define SPRITE_TOOL_FILES_H

#include <cstdint>
#include <string>
#include <vector>

#include "sprite.h"

/* Where an output derived from input goes: the folder dir, else the input's
 * own folder; the input's base name without its last extension, then
 * suffix.  Standard input is called "stdin". */
std::string output_name(const std::string &input, const std::string &dir,
                        const std::string &suffix);

/* Frame index as a file name's number, padded with zeros to the width of the
 * largest index of count frames, so that names sort in frame order:
 * 12 frames give "00" ... "11". */
std::string frame_number(unsigned index, unsigned count);

/* "0,3-5" as sorted, unique indices; false for a malformed list. */
bool parse_frame_list(const std::string &text, std::vector<unsigned> *frames);

/* The PNGs an import reads, in frame order: a folder gives its .png files,
 * a name with *, ? or [ that is no file gives the files it matches; both
 * sorted with numbers compared as numbers ("walk_2" before "walk_10"); other
 * names stay as given.  false with *bad set to an argument that gave no
 * file. */
bool expand_inputs(const std::vector<std::string> &args, std::vector<std::string> *files,
                   std::string *bad);

/* "a2" < "a10": runs of digits compared by value. */
bool natural_less(const std::string &a, const std::string &b);

bool is_folder(const std::string &path);

/* Whether name ends in ext (".png"), in any case. */
bool has_extension(const std::string &name, const char *ext);

/* A whole (small) file; false with *reason set, a clause. */
bool read_whole(const std::string &path, std::vector<uint8_t> *bytes, std::string *reason);

/* Standard input, read whole; false with *reason set. */
bool read_stdin(std::vector<uint8_t> *bytes, std::string *reason);
/* Bytes to standard output; false with *reason set. */
bool write_stdout(const void *data, size_t size, std::string *reason);

#endif
