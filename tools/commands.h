/* The tool's commands and the options they share.  Each command returns the
 * exit status: 0 when every file was done, 1 when any failed (the others are
 * still done). */
#ifndef SPRITE_TOOL_COMMANDS_H
#define SPRITE_TOOL_COMMANDS_H

#include <string>
#include <vector>

#include "png_io.h"
#include "spritecore/background.h"
#include "spritecore/flatten.h"
#include "spritecore/frames.h"
#include "sprite.h"

struct Options {
    std::string command;
    std::vector<std::string> files;
    std::string output;                  /* -o: a folder, or import's file; "-" stdout */
    bool have_output = false;
    C16FileType to = C16_FILE_INVALID;   /* convert --to */
    C16FileType kind = C16_FILE_INVALID; /* --kind: of "-", and of import --each */
    bool json = false;
    bool quiet = false;                  /* no progress line, no warnings */
    bool verbose = false;                /* a line per file written, the library's lines */
    bool force = false;                  /* replace existing files */
    bool each = false;                   /* import: one sprite per PNG */
    std::vector<unsigned> frames;        /* export --frames, sorted, unique; empty: all */
    FrameOptions image;                  /* --black, --alpha-threshold */
    Colour background = GIMP_DEFAULT_BACKGROUND; /* --background */
    PngSettings png;                     /* --png-level */
    unsigned jobs = 1;                   /* -j */
};

extern const char *const program_name;

int command_info(const Options &opts);
int command_export(const Options &opts);
int command_import(const Options &opts);
int command_convert(const Options &opts);

#endif
