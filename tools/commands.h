/* The tool's commands.  Each returns the exit status: 0 when every file was
 * done, 1 when any failed (the others are still done). */
#ifndef SPRITE_TOOL_COMMANDS_H
#define SPRITE_TOOL_COMMANDS_H

#include <string>
#include <vector>

#include "sprite.h"

struct Options {
    std::vector<std::string> files;
    std::string output;                  /* -o: a directory, or import's file */
    C16FileType to = C16_FILE_INVALID;   /* convert --to */
    bool json = false;
    bool quiet = false;                  /* no progress line */
};

extern const char *const program_name;

int command_info(const Options &opts);
int command_export(const Options &opts);
int command_import(const Options &opts);
int command_convert(const Options &opts);

#endif
