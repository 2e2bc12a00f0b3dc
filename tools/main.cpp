/* sprite-tool: C16, S16 and BLK files to PNG and back, without GIMP. */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <new>
#include <string>
#include <unistd.h>

#include "commands.h"
#include "files.h"
#include "general.h"
#include "help.h"
#include "jobs.h"
#include "output.h"
#include "report.h"
#include "spritecore/kinds.h"

// Turns the command line into an Options and passes it to the function of the command named first.
// run answers general help and version requests itself, then calls parse, which stores the options
// in one pass of getopt_long and afterwards checks the combinations that need the whole line. Only
// when parse succeeds are logging and reporting set up and the command started. A wrong command
// line ends with status 2, memory running out in main with 1, and otherwise the command's own
// status is returned.
const char *const program_name = "sprite-tool";
static const char version[] = "1.0";

// Returns the exit status, so a check can report and leave in one statement; run passes the 2 on
// and starts no command.
static int usage_error(const std::string &message)
{
    fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program_name,
            message.c_str(), program_name);
    return 2;
}

enum {
    // Numbered from 256, above the character codes, so an option with only a long name cannot be
    // mistaken for a short letter, for '?' or for the 1 that marks a file name.
    OPT_JSON = 256, OPT_TO, OPT_KIND, OPT_FRAMES, OPT_EACH, OPT_BLACK, OPT_THRESHOLD,
    OPT_BACKGROUND, OPT_PNG_LEVEL, OPT_VERSION, OPT_SHEET, OPT_TILES, OPT_ANIM, OPT_COLUMNS,
    OPT_GRID, OPT_COUNT, OPT_DELAY, OPT_DELETE, OPT_REPLACE, OPT_INSERT, OPT_APPEND, OPT_MOVE
};

// The last field is what getopt_long returns, so --output and -o reach the same case in parse. The
// row of zeros ends the table for getopt_long and for the loops here that stop at a NULL name.
static const struct option long_options[] = {
    {"output", required_argument, NULL, 'o'},  {"force", no_argument, NULL, 'f'},
    {"quiet", no_argument, NULL, 'q'},         {"verbose", no_argument, NULL, 'v'},
    {"jobs", required_argument, NULL, 'j'},    {"help", no_argument, NULL, 'h'},
    {"json", no_argument, NULL, OPT_JSON},     {"to", required_argument, NULL, OPT_TO},
    {"kind", required_argument, NULL, OPT_KIND},
    {"frames", required_argument, NULL, OPT_FRAMES},
    {"each", no_argument, NULL, OPT_EACH},     {"black", required_argument, NULL, OPT_BLACK},
    {"alpha-threshold", required_argument, NULL, OPT_THRESHOLD},
    {"background", required_argument, NULL, OPT_BACKGROUND},
    {"png-level", required_argument, NULL, OPT_PNG_LEVEL},
    {"version", no_argument, NULL, OPT_VERSION},
    {"sheet", no_argument, NULL, OPT_SHEET},   {"tiles", no_argument, NULL, OPT_TILES},
    {"anim", no_argument, NULL, OPT_ANIM},     {"columns", required_argument, NULL, OPT_COLUMNS},
    {"grid", required_argument, NULL, OPT_GRID},
    {"count", required_argument, NULL, OPT_COUNT},
    {"delay", required_argument, NULL, OPT_DELAY},
    {"delete", required_argument, NULL, OPT_DELETE},
    {"replace", required_argument, NULL, OPT_REPLACE},
    {"insert", required_argument, NULL, OPT_INSERT},
    {"append", required_argument, NULL, OPT_APPEND},
    {"move", required_argument, NULL, OPT_MOVE},
    {NULL, 0, NULL, 0},
};

/* The commands each option is for; every command takes the others. */
static const struct {
    int opt;
    // Read by people and by code: it is printed in messages and searched by option_fits, so
    // command names must stand as whole words between spaces or commas.
    const char *commands;
} option_commands[] = {
    {OPT_JSON, "info"},
    {OPT_TO, "convert"},
    {OPT_FRAMES, "export"},
    {OPT_PNG_LEVEL, "export"},
    {OPT_TILES, "export"},
    {OPT_ANIM, "export"},
    {OPT_COLUMNS, "export"},
    {OPT_DELAY, "export"},
    {OPT_EACH, "import"},
    {OPT_BACKGROUND, "import"},
    {OPT_GRID, "import"},
    {OPT_COUNT, "import"},
    {OPT_SHEET, "export and import"},
    {OPT_BLACK, "import, convert and edit"},
    {OPT_THRESHOLD, "import, convert and edit"},
    {'o', "export, import, convert and edit"},
    {'f', "export, import, convert and edit"},
    {OPT_DELETE, "edit"},
    {OPT_REPLACE, "edit"},
    {OPT_INSERT, "edit"},
    {OPT_APPEND, "edit"},
    {OPT_MOVE, "edit"},
};

// NULL means the option is not in the table and so is open to every command.
static const char *commands_of(int opt)
{
    for (const auto &oc : option_commands)
        if (oc.opt == opt)
            return oc.commands;
    return NULL;
}

static bool option_fits(int opt, const std::string &command)
{
    const char *list = commands_of(opt);
    if (list == NULL)
        return true;
    // Spaces at both ends and in place of commas let the search match whole words: "import,
    // convert and edit" becomes " import  convert and edit ", where " import " is found.
    std::string l = std::string(" ") + list + " ";
    for (char &c : l)
        if (c == ',')
            c = ' ';
    return l.find(" " + command + " ") != std::string::npos;
}

static const char *option_name(int opt)
{
    for (const struct option *o = long_options; o->name != NULL; o++)
        if (o->val == opt)
            return o->name;
    return "?";
}

// Makes a file name such as "x.s16" of the word, so --kind and --to go by the same rule as the
// endings of file names.
static C16FileType kind_of_word(const std::string &w)
{
    std::string probe = "x." + w;
    return kind_from_name(probe.c_str());
}

// Takes text only if all of it is a decimal number from lo to hi; otherwise *out is left as it
// was.
static bool parse_number(const char *text, long lo, long hi, long *out)
{
    char *end;
    // strtol sets errno when the number overflows but does not clear it, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    long v = strtol(text, &end, 10);
    // end == text catches text without digits, *end catches a rest as in "12x".
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

static bool parse_colour(const std::string &text, Colour *out)
{
    unsigned r, g, b;
    char extra;
    // The %c is there to fail: a result of 3 means the three numbers were read and nothing
    // followed them. "10,20,30x" in the form below gives 4 and is refused.
    if (text.size() == 7 && text[0] == '#' &&
        sscanf(text.c_str() + 1, "%2x%2x%2x%c", &r, &g, &b, &extra) == 3) {
        *out = Colour{(uint8_t)r, (uint8_t)g, (uint8_t)b};
        return true;
    }
    if (sscanf(text.c_str(), "%u,%u,%u%c", &r, &g, &b, &extra) == 3 && r < 256 && g < 256 &&
        b < 256) {
        *out = Colour{(uint8_t)r, (uint8_t)g, (uint8_t)b};
        return true;
    }
    return false;
}

/* "WxH", both 1 to 65535. */
static bool parse_size(const std::string &text, uint32_t *w, uint32_t *h)
{
    // Splits at the first x: "64x96" gives 64 and 96, while "64x96x2" leaves "96x2" for the
    // height, which parse_number refuses.
    size_t x = text.find_first_of("xX");
    long a, b;
    if (x == std::string::npos || !parse_number(text.substr(0, x).c_str(), 1, 65535, &a) ||
        !parse_number(text.substr(x + 1).c_str(), 1, 65535, &b))
        return false;
    *w = (uint32_t)a;
    *h = (uint32_t)b;
    return true;
}

/* "N=VALUE": the index, and VALUE non-empty. */
static bool parse_indexed(const std::string &text, unsigned *index, std::string *value)
{
    // Splits at the first '=', so the value may hold more of them: "3=a=b.png" gives 3 and
    // "a=b.png".
    size_t eq = text.find('=');
    long n;
    if (eq == std::string::npos || eq + 1 >= text.size() ||
        !parse_number(text.substr(0, eq).c_str(), 0, 65535, &n))
        return false;
    *index = (unsigned)n;
    *value = text.substr(eq + 1);
    return true;
}

/* The whole command line is read, and checked, before any file is touched:
 * a wrong one writes nothing.  0 when it is right, else the exit status. */
static int parse(int argc, char **argv, Options *opts, bool *done)
{
    const std::string &command = opts->command;
    std::string to, frames;
    // These remember that an option was given at all, for the checks after the loop, which cannot
    // always tell that from the stored value.
    bool have_to = false, have_frames = false, have_count = false, have_delay = false;
    // getopt's own messages are turned off, as usage_error writes them in the tool's form.
    opterr = 0;
    // Starts after the program name and the command, which run has already read.
    optind = 2;
    int opt;
    /* Options anywhere before "--", as GNU programs take them, whatever
     * POSIXLY_CORRECT says: "-" at the start keeps files in place. */
    while ((opt = getopt_long(argc, argv, "-o:fqvj:h", long_options, NULL)) != -1) {
        // The leading "-" of the option string makes getopt_long return each file name as the
        // argument of an option numbered 1.
        if (opt == 1) {
            opts->files.push_back(optarg);
            continue;
        }
        if (opt == '?' || opt == ':') {
            std::string arg = argv[optind - 1];
            // The option string does not ask for ':' on a missing value, so that case arrives as
            // '?' like an unknown option. optopt tells them apart: it then holds the option whose
            // value is missing.
            bool missing = optopt != 0 && strchr("oj", optopt) != NULL;
            // The same for long names: an option of the table that requires a value can only be
            // here for lack of one.
            for (const struct option *o = long_options; o->name != NULL; o++)
                if (optopt == o->val && o->has_arg == required_argument &&
                    arg.rfind("--", 0) == 0)
                    missing = true;
            if (missing)
                return usage_error("option '" + arg + "' needs a value");
            if (optopt != 0 && arg.rfind("--", 0) != 0)
                return usage_error(std::string("unknown option '-") + (char)optopt + "'");
            return usage_error("unknown option '" + arg + "'");
        }
        // Answered as soon as it is met: a mistake earlier on the line is still reported first,
        // later arguments are not looked at.
        if (opt == 'h') {
            fputs(command_help(command.c_str()), stdout);
            *done = true;
            return 0;
        }
        if (opt == OPT_VERSION) {
            printf("%s %s\n", program_name, version);
            *done = true;
            return 0;
        }
        // Tested before the switch, so nothing is stored for an option the command does not take.
        // commands_of cannot return NULL below, because option_fits accepts options that are not
        // in the table.
        if (!option_fits(opt, command)) {
            if (opt == 'o' && command == "info")
                return usage_error("info writes no files: -o has no use");
            if (opt == 'f' && command == "info")
                return usage_error("info writes no files: --force has no use");
            return usage_error(std::string("--") + option_name(opt) + " is for " +
                               commands_of(opt) + " only");
        }
        long n;
        // A new step for each option, so that an edit carries nothing over from the one before it.
        EditStep step;
        switch (opt) {
        case 'o':
            opts->output = optarg;
            opts->have_output = true;
            break;
        case 'f': opts->force = true; break;
        case 'q': opts->quiet = true; break;
        case 'v': opts->verbose = true; break;
        case 'j':
            if (!parse_number(optarg, 1, 1024, &n))
                return usage_error("-j takes a number of jobs from 1 to 1024");
            opts->jobs = (unsigned)n;
            break;
        case OPT_JSON: opts->json = true; break;
        // Only kept here; the word is judged with the other checks for convert after the loop.
        case OPT_TO:
            to = optarg;
            have_to = true;
            break;
        case OPT_KIND:
            opts->kind = kind_of_word(optarg);
            if (opts->kind == C16_FILE_INVALID)
                return usage_error("--kind takes c16, s16 or blk");
            break;
        case OPT_FRAMES:
            frames = optarg;
            have_frames = true;
            break;
        case OPT_EACH: opts->each = true; break;
        case OPT_BLACK:
            if (strcmp(optarg, "visible") == 0)
                opts->image.black_visible = true;
            else if (strcmp(optarg, "transparent") == 0)
                opts->image.black_visible = false;
            else
                return usage_error("--black takes transparent or visible");
            break;
        case OPT_THRESHOLD:
            if (!parse_number(optarg, 1, 255, &n))
                return usage_error("--alpha-threshold takes a number from 1 to 255");
            opts->image.alpha_threshold = (unsigned)n;
            break;
        case OPT_BACKGROUND:
            if (!parse_colour(optarg, &opts->background))
                return usage_error("--background takes a colour as #rrggbb or R,G,B");
            break;
        case OPT_PNG_LEVEL:
            if (!parse_number(optarg, 0, 9, &n))
                return usage_error("--png-level takes a number from 0 to 9");
            opts->png.level = (int)n;
            break;
        case OPT_SHEET: opts->sheet = true; break;
        case OPT_TILES: opts->tiles = true; break;
        case OPT_ANIM: opts->anim = true; break;
        case OPT_COLUMNS:
            if (!parse_number(optarg, 1, 65535, &n))
                return usage_error("--columns takes a number from 1 to 65535");
            opts->columns = (unsigned)n;
            break;
        case OPT_GRID:
            if (!parse_size(optarg, &opts->grid_width, &opts->grid_height))
                return usage_error("--grid takes a cell size as WxH, as 64x96");
            break;
        case OPT_COUNT:
            if (!parse_number(optarg, 1, 65535, &n))
                return usage_error("--count takes a number from 1 to 65535");
            opts->count = (unsigned)n;
            have_count = true;
            break;
        case OPT_DELAY:
            if (!parse_number(optarg, 1, 65535, &n))
                return usage_error("--delay takes milliseconds from 1 to 65535");
            opts->delay = (unsigned)n;
            have_delay = true;
            break;
        case OPT_DELETE:
            // Each edit option adds one step, so opts->edits keeps the order of the command line
            // and an option may be repeated.
            step.kind = EditStep::DELETE;
            if (!parse_frame_list(optarg, &step.frames))
                return usage_error("--delete takes indices and ranges, as 0,3-5");
            opts->edits.push_back(step);
            break;
        case OPT_REPLACE:
        case OPT_INSERT:
            step.kind = opt == OPT_REPLACE ? EditStep::REPLACE : EditStep::INSERT;
            if (!parse_indexed(optarg, &step.index, &step.png))
                return usage_error(std::string("--") + option_name(opt) +
                                   " takes a frame and a PNG, as 3=frame.png");
            opts->edits.push_back(step);
            break;
        case OPT_APPEND:
            step.kind = EditStep::APPEND;
            step.png = optarg;
            opts->edits.push_back(step);
            break;
        // Both sides are frame numbers: "3=0" gives index 3 and the text "0", which then goes
        // through parse_number as well.
        case OPT_MOVE: {
            step.kind = EditStep::MOVE;
            std::string m;
            if (!parse_indexed(optarg, &step.index, &m) ||
                !parse_number(m.c_str(), 0, 65535, &n))
                return usage_error("--move takes two frames, as 3=0");
            step.to = (unsigned)n;
            opts->edits.push_back(step);
            break;
        }
        }
    }
    // What follows "--" is left unread by getopt_long and is taken as file names, even when it
    // starts with a dash.
    for (int i = optind; i < argc; i++)
        opts->files.push_back(argv[i]);

    if (opts->files.empty())
        return usage_error("no files given");
    if (opts->have_output && opts->output.empty())
        return usage_error("-o needs a non-empty name");
    size_t stdin_uses = 0;
    // The comparison adds 1 for each "-" among the names.
    for (const std::string &f : opts->files)
        stdin_uses += f == "-";
    if (stdin_uses > 1)
        return usage_error("standard input ('-') can be read only once");
    // Standard input has no name whose ending could tell the kind, so it must be given. import is
    // excepted, as its inputs are PNG files.
    if (stdin_uses > 0 && opts->kind == C16_FILE_INVALID && command != "import")
        return usage_error("standard input ('-') needs --kind c16, s16 or blk");
    if (have_frames && !parse_frame_list(frames, &opts->frames))
        return usage_error("--frames takes indices and ranges, as 0,3-5");

    if (command == "export") {
        // Each flag counts as 0 or 1, so a sum above 1 means that two or more were given.
        if (opts->sheet + opts->tiles + opts->anim > 1)
            return usage_error("--sheet, --tiles and --anim are one each: choose one");
        // 0 stands for not given, as the option itself accepts nothing below 1.
        if (opts->columns != 0 && !opts->sheet)
            return usage_error("--columns is for export --sheet only");
        if (have_delay && !opts->anim)
            return usage_error("--delay is for export --anim only");
        if (opts->tiles && have_frames)
            return usage_error("--tiles writes every tile: --frames has no use");
        // With --sheet a name ending in .png, and with --anim one ending in .webp, is a single
        // file, which several inputs would have to share. Other names are left to be folders.
        bool to_file = opts->have_output && opts->output != "-" &&
                       ((opts->sheet && has_extension(opts->output, ".png")) ||
                        (opts->anim && has_extension(opts->output, ".webp")));
        if (to_file && opts->files.size() != 1)
            return usage_error("-o names one file, for one input: name a folder for more");
        if ((opts->sheet || opts->anim || opts->tiles) && opts->output == "-")
            return usage_error(std::string(opts->sheet ? "--sheet" : opts->anim ? "--anim" : "--tiles") +
                               " writes files: -o names a folder or a file");
    }
    if (command == "import") {
        // A grid width of 0 means no --grid, since parse_size starts at 1. With the next check,
        // --count thus needs both --grid and --sheet.
        if (have_count && opts->grid_width == 0)
            return usage_error("--count is for import --sheet --grid only");
        if (opts->grid_width != 0 && !opts->sheet)
            return usage_error("--grid is for import --sheet only");
        if (opts->sheet && opts->each)
            return usage_error("--sheet makes one sprite: --each has no use");
        if (opts->each) {
            if (opts->have_output && opts->output == "-")
                return usage_error("import --each writes files: -o names a folder");
            // A name that is not a folder is refused if it ends like a sprite file or already
            // exists. A new name without such an ending passes and is taken as the folder.
            if (opts->have_output && !is_folder(opts->output) &&
                (kind_from_name(opts->output.c_str()) != C16_FILE_INVALID ||
                 access(opts->output.c_str(), F_OK) == 0))
                return usage_error("with --each, -o names a folder, not a file ('" +
                                   opts->output + "'): each PNG makes its own sprite");
        } else {
            if (!opts->have_output)
                return usage_error("import needs -o OUT (.c16, .s16 or .blk)");
            C16FileType named = kind_from_name(opts->output.c_str());
            // Standard output has no ending to go by, so its kind comes from --kind; for a file
            // the ending decides.
            C16FileType kind = opts->output == "-" ? opts->kind : named;
            if (kind == C16_FILE_INVALID)
                return usage_error(opts->output == "-"
                                       ? "standard output ('-o -') needs --kind c16, s16 or blk"
                                       : "the output name must end in .c16, .s16 or .blk");
            // Both may be given for a file if they agree: --kind s16 with -o a.c16 is refused.
            if (opts->output != "-" && opts->kind != C16_FILE_INVALID && opts->kind != named)
                return usage_error(std::string("--kind ") + kind_extension(opts->kind) +
                                   " and the output name '" + opts->output + "' disagree");
            if (kind == C16_FILE_BLK && opts->sheet)
                return usage_error("a sheet holds frames: its sprite is a .c16 or .s16 file");
            if ((kind == C16_FILE_BLK || opts->sheet) && opts->files.size() != 1 &&
                opts->files[0].find_first_of("*?[") == std::string::npos)
                return usage_error(opts->sheet ? "a sheet is one PNG"
                                               : "a BLK file is made from exactly one PNG");
        }
    }
    if (command == "convert") {
        opts->to = kind_of_word(to);
        // blk is a kind but no target for convert. have_to only chooses the message: option
        // missing, or value wrong.
        if (opts->to != C16_FILE_C16 && opts->to != C16_FILE_S16)
            return usage_error(!have_to ? "convert needs --to c16 or --to s16"
                                        : "--to takes c16 or s16");
        if (opts->have_output && opts->output == "-")
            return usage_error("convert writes files: -o names a folder (standard input goes "
                               "to standard output)");
    }
    if (command == "edit") {
        if (opts->files.size() != 1)
            return usage_error("edit changes one file, not " + std::to_string(opts->files.size()));
        if (opts->edits.empty())
            return usage_error("edit needs a change: --delete, --replace, --insert, --append "
                               "or --move");
        if (opts->files[0] == "-" || opts->output == "-")
            return usage_error("edit works on files, not standard input or output");
        // The kind is taken from the ending of the name; --kind is not consulted here.
        C16FileType kind = kind_from_name(opts->files[0].c_str());
        if (kind == C16_FILE_BLK || kind == C16_FILE_INVALID)
            return usage_error("edit changes the frames of a .c16 or .s16 file");
        // Without -o there is nothing to compare. With it the ending must give the same kind, as
        // edit does not convert.
        if (opts->have_output && kind_from_name(opts->output.c_str()) != kind)
            return usage_error("edit writes the same kind of file: -o must end in ." +
                               std::string(kind_extension(kind)));
    }
    return 0;
}

static int run(int argc, char **argv)
{
    /* Ctrl-C, a hang-up or a kill leave no half-written file, nor a
     * temporary one. */
    c16_output_catch_signals();
    if (argc < 2)
        return usage_error("no command given");
    // The command must come first: an option placed before it would be taken for the command's
    // name.
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        if (argc > 2) {
            const char *text = command_help(argv[2]);
            if (text == NULL)
                return usage_error(std::string("unknown command '") + argv[2] + "'");
            fputs(text, stdout);
        } else {
            fputs(usage_text, stdout);
        }
        return 0;
    }
    if (command == "--version") {
        printf("%s %s\n", program_name, version);
        return 0;
    }
    // parse prints this same text for --help without testing it for NULL, so an unknown command
    // has to stop here.
    if (command_help(command.c_str()) == NULL)
        return usage_error("unknown command '" + command + "'");

    Options opts;
    opts.command = command;
    // Set before parse so that -j can replace it.
    opts.jobs = default_jobs();
    bool done = false;
    int status = parse(argc, argv, &opts, &done);
    // A status of 0 is not enough to go on: done says that help or the version was printed and no
    // command should run.
    if (status != 0 || done)
        return status;

    /* The tool gives one line per failed file; the library's own lines
     * only when asked for. */
    c16_log_set_quiet(!opts.verbose);
    report_init(opts.quiet, opts.verbose);
    if (command == "info")
        return command_info(opts);
    if (command == "export")
        return opts.sheet   ? export_sheets(opts)
               : opts.tiles ? export_tiles(opts)
               : opts.anim  ? export_anims(opts)
                            : command_export(opts);
    if (command == "import")
        return opts.sheet ? import_sheet(opts) : command_import(opts);
    if (command == "edit")
        return command_edit(opts);
    // What is left is convert. A new command known to command_help needs its own branch above, or
    // it would run as convert.
    return command_convert(opts);
}

/* Each command gives a file that ran out of memory its own line; what is
 * left (the lists of names, claims) ends the run with one line, never an
 * abort. */
int main(int argc, char **argv)
{
    // Catches what is thrown on this thread only; an exception that leaves a thread of
    // run_in_order ends the process before it could get here.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        // Written without building a std::string, which could ask for memory again and throw from
        // inside the handler.
        fprintf(stderr, "%s: not enough memory\n", program_name);
        return 1;
    }
}
