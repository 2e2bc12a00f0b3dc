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

/* One change of edit, applied in the order given; indices are those of the
 * frames as they are at that step. */
struct EditStep {
    enum Kind { DELETE, REPLACE, INSERT, APPEND, MOVE } kind;
    std::vector<unsigned> frames; /* DELETE: sorted, unique */
    unsigned index = 0;           /* REPLACE, INSERT, MOVE: the frame */
    unsigned to = 0;              /* MOVE: where it goes */
    std::string png;              /* REPLACE, INSERT, APPEND */
};

struct Options {
    std::string command;
    std::vector<std::string> files;
    std::string output;                  /* -o: a folder, or the file written; "-" stdout */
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
    /* export: one sheet PNG and its JSON, the tiles of a background, or an
     * animation; import: frames cut from a sheet. */
    bool sheet = false, tiles = false, anim = false;
    unsigned columns = 0;                /* export --sheet --columns; 0: the core's grid */
    uint32_t grid_width = 0, grid_height = 0; /* import --sheet --grid */
    unsigned count = 0;                  /* import --grid --count; 0: every cell */
    unsigned delay = 100;                /* export --anim --delay, milliseconds */
    std::vector<EditStep> edits;
};

extern const char *const program_name;

int command_info(const Options &opts);
int command_export(const Options &opts);
int command_import(const Options &opts);
int command_convert(const Options &opts);
int command_edit(const Options &opts);

/* export --sheet, --tiles, --anim; import --sheet (sheets.cpp, anim.cpp). */
int export_sheets(const Options &opts);
int export_tiles(const Options &opts);
int export_anims(const Options &opts);
int import_sheet(const Options &opts);

#endif
