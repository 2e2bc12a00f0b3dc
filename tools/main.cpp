/* sprite-tool: C16, S16 and BLK files to PNG and back, without GIMP. */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>
#include <thread>

#include "commands.h"
#include "files.h"
#include "general.h"
#include "output.h"
#include "report.h"
#include "spritecore/kinds.h"

const char *const program_name = "sprite-tool";
static const char version[] = "1.0";

static const char usage_text[] =
    "Usage: sprite-tool COMMAND [OPTION]... FILE...\n"
    "Converts the sprite files of Creatures (C16, S16) and its backgrounds (BLK) to\n"
    "PNG and back, byte for byte as the GIMP plug-ins save them.\n"
    "\n"
    "Commands:\n"
    "  info [--json] FILE...        kind, flags, frame count and each frame's size\n"
    "  export [-o DIR] FILE...      each frame of a C16 or S16 file to an RGBA PNG,\n"
    "                               NAME_00.png, NAME_01.png, ...; a BLK file to one\n"
    "                               RGB PNG, NAME.png\n"
    "  import -o OUT PNG...         the PNGs, in frame order, to the frames of OUT\n"
    "                               (.c16 or .s16); one PNG to OUT.blk, cut into\n"
    "                               128 x 128 tiles padded with black\n"
    "  import --each [-o DIR] PNG...  one sprite per PNG, NAME.c16 (or --kind)\n"
    "  convert --to c16|s16 [-o DIR] FILE...\n"
    "                               C16 files to S16 and back, NAME.s16 or NAME.c16\n"
    "\n"
    "'sprite-tool COMMAND --help' tells more about one command.\n"
    "\n"
    "The kind of a sprite file is told by its extension: .c16, .s16 or .blk.  A\n"
    "FILE of '-' is standard input (its kind given by --kind), '-o -' standard\n"
    "output.  Outputs go beside each input unless -o names a folder.  An output\n"
    "that exists is not replaced without --force, an input or a file written\n"
    "earlier in the same run never; a file that cannot be written completely is\n"
    "not written at all, the old one kept.\n"
    "\n"
    "Options:\n"
    "  -o, --output PATH       folder for export, convert and import --each; the\n"
    "                          file import writes; '-' standard output\n"
    "  -f, --force             replace existing files\n"
    "      --kind KIND         c16, s16 or blk: of standard input, and what\n"
    "                          import --each makes (default c16)\n"
    "      --json              info: one JSON array, a failed file with its\n"
    "                          \"error\"; bytes of file names that are not UTF-8\n"
    "                          are replaced by U+FFFD\n"
    "      --frames LIST       export: only these frames, as 0,3-5\n"
    "      --each              import: one sprite per PNG\n"
    "      --to KIND           convert: c16 or s16\n"
    "      --black MODE        import, convert: transparent (default) or visible;\n"
    "                          colours so dark that their 5-6-5 word is 0, which\n"
    "                          the format stores as transparent, become the\n"
    "                          darkest visible word with visible\n"
    "      --alpha-threshold N import, convert: pixels with alpha below N (1 to\n"
    "                          255, default 1) become transparent, the others\n"
    "                          opaque\n"
    "      --background COLOUR import to BLK: the colour pixels with alpha are\n"
    "                          flattened onto as GIMP does, #rrggbb or R,G,B\n"
    "                          (default white, GIMP's background colour)\n"
    "      --png-level N       export: zlib level of the PNGs, 0 to 9 (default 2)\n"
    "  -j, --jobs N            work on N files at a time (default: the number of\n"
    "                          processors); output and messages as with one\n"
    "  -q, --quiet             no progress line, no warnings\n"
    "  -v, --verbose           a line per file written; the sprite library's own\n"
    "                          diagnostic lines\n"
    "  -h, --help              show this help and exit\n"
    "      --version           show the version and exit\n"
    "\n"
    "Importing, a pixel with alpha below the threshold, or so dark that its 5-6-5\n"
    "word is 0, is transparent; a warning says how many visible pixels became\n"
    "transparent and how many partly transparent ones opaque.  Files with 5-5-5\n"
    "pixels are written out in their true colours.\n"
    "\n"
    "Exit status: 0 when every file was done, 1 when any failed, 2 for a wrong\n"
    "command line.\n";

struct CommandHelp {
    const char *name;
    const char *text;
};

static const CommandHelp command_help[] = {
    {"info", "Usage: sprite-tool info [--json] [OPTION]... FILE...\n"
             "Tells each file's kind, flags, frame count and each frame's size, as the\n"
             "loaders check it (a BLK's grid and tiles too).\n"
             "\n"
             "  --json        one JSON array of objects; a file that cannot be read gets\n"
             "                {\"file\": ..., \"error\": ...}; bytes of file names that are\n"
             "                not UTF-8 are replaced by U+FFFD\n"
             "  --kind KIND   the kind of standard input ('-')\n"
             "  -j N, -q, -v  as for every command\n"},
    {"export", "Usage: sprite-tool export [-o DIR] [OPTION]... FILE...\n"
               "Writes each frame of a C16 or S16 file as an RGBA PNG, NAME_00.png ...\n"
               "NAME_11.png (numbers padded to the width of the largest, so that they sort\n"
               "in frame order), and a BLK file as one RGB PNG, NAME.png.\n"
               "\n"
               "  -o DIR          the folder to write to ('-': standard output, for one\n"
               "                  picture)\n"
               "  --frames LIST   only these frames, as 0,3-5\n"
               "  --png-level N   zlib level, 0 to 9 (default 2)\n"
               "  -f              replace existing files\n"
               "  --kind KIND     the kind of standard input ('-')\n"
               "  -j N, -q, -v    as for every command\n"},
    {"import", "Usage: sprite-tool import -o OUT [OPTION]... PNG...\n"
               "   or: sprite-tool import --each [-o DIR] [OPTION]... PNG...\n"
               "Makes the PNGs the frames of OUT (.c16 or .s16), in the order given; a\n"
               "folder gives its PNGs and a quoted pattern ('walk_*.png') the files it\n"
               "matches, both in frame order (walk_2 before walk_10).  One PNG makes OUT.blk,\n"
               "cut into 128 x 128 tiles padded with black.\n"
               "\n"
               "  -o OUT                  the sprite to write ('-': standard output, with\n"
               "                          --kind); with --each the folder\n"
               "  --each                  one sprite per PNG, NAME.c16 or as --kind says\n"
               "  --kind KIND             c16, s16 or blk\n"
               "  --black MODE            transparent (default) or visible: colours whose\n"
               "                          5-6-5 word is 0 become the darkest visible word\n"
               "  --alpha-threshold N     alpha below N is transparent (default 1)\n"
               "  --background COLOUR     BLK: pixels with alpha flattened onto it as GIMP\n"
               "                          does, #rrggbb or R,G,B (default white)\n"
               "  -f                      replace existing files\n"
               "  -j N, -q, -v            as for every command\n"},
    {"convert", "Usage: sprite-tool convert --to c16|s16 [-o DIR] [OPTION]... FILE...\n"
                "Converts C16 files to S16 and back, NAME.s16 or NAME.c16, as opening each in\n"
                "one plug-in and saving it with the other.\n"
                "\n"
                "  --to KIND             c16 or s16\n"
                "  -o DIR                the folder to write to\n"
                "  --black MODE          transparent (default) or visible\n"
                "  --alpha-threshold N   alpha below N is transparent (default 1)\n"
                "  -f                    replace existing files\n"
                "  --kind KIND           the kind of standard input ('-'), which goes to\n"
                "                        standard output\n"
                "  -j N, -q, -v          as for every command\n"},
};

static int usage_error(const std::string &message)
{
    fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program_name,
            message.c_str(), program_name);
    return 2;
}

enum {
    OPT_JSON = 256, OPT_TO, OPT_KIND, OPT_FRAMES, OPT_EACH, OPT_BLACK, OPT_THRESHOLD,
    OPT_BACKGROUND, OPT_PNG_LEVEL, OPT_VERSION
};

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
    {NULL, 0, NULL, 0},
};

static C16FileType kind_of_word(const std::string &w)
{
    std::string probe = "x." + w;
    return kind_from_name(probe.c_str());
}

static bool parse_number(const char *text, long lo, long hi, long *out)
{
    char *end;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

static bool parse_colour(const std::string &text, Colour *out)
{
    unsigned r, g, b;
    char extra;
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

/* The commands each option is for, by the first letter of each. */
static bool option_fits(int opt, const std::string &command)
{
    const char *where = "ieIc";
    switch (opt) {
    case OPT_JSON: where = "i"; break;
    case OPT_TO: where = "c"; break;
    case OPT_FRAMES: where = "e"; break;
    case OPT_EACH: where = "I"; break;
    case OPT_BLACK: case OPT_THRESHOLD: where = "Ic"; break;
    case OPT_BACKGROUND: where = "I"; break;
    case OPT_PNG_LEVEL: where = "e"; break;
    case 'o': case 'f': where = "eIc"; break;
    }
    char key = command == "import" ? 'I' : command[0];
    return strchr(where, key) != NULL;
}

static const char *option_name(int opt)
{
    for (const struct option *o = long_options; o->name != NULL; o++)
        if (o->val == opt)
            return o->name;
    return "?";
}

static std::string for_commands(int opt)
{
    switch (opt) {
    case OPT_JSON: return "info";
    case OPT_TO: return "convert";
    case OPT_FRAMES: case OPT_PNG_LEVEL: return "export";
    case OPT_EACH: case OPT_BACKGROUND: return "import";
    case OPT_BLACK: case OPT_THRESHOLD: return "import and convert";
    default: return "export, import and convert";
    }
}

int main(int argc, char **argv)
{
    /* Ctrl-C, a hang-up or a kill leave no half-written file, nor a
     * temporary one. */
    c16_output_catch_signals();
    if (argc < 2)
        return usage_error("no command given");
    std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        fputs(usage_text, stdout);
        return 0;
    }
    if (command == "--version") {
        printf("%s %s\n", program_name, version);
        return 0;
    }
    const CommandHelp *help = NULL;
    for (const CommandHelp &h : command_help)
        if (command == h.name)
            help = &h;
    if (help == NULL)
        return usage_error("unknown command '" + command + "'");

    Options opts;
    opts.command = command;
    unsigned cores = std::thread::hardware_concurrency();
    opts.jobs = cores > 0 ? cores : 1;
    std::string to, frames;
    bool have_to = false, have_frames = false, have_black = false, have_background = false;
    opterr = 0;
    optind = 2;
    int opt;
    while ((opt = getopt_long(argc, argv, "+o:fqvj:h", long_options, NULL)) != -1) {
        if (opt == '?' || opt == ':') {
            std::string arg = argv[optind - 1];
            bool missing = optopt != 0 && strchr("oj", optopt) != NULL;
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
        if (opt == 'h') {
            fputs(help->text, stdout);
            return 0;
        }
        if (opt == OPT_VERSION) {
            printf("%s %s\n", program_name, version);
            return 0;
        }
        if (opt != 'q' && opt != 'v' && opt != 'j' && opt != OPT_KIND &&
            !option_fits(opt, command)) {
            if (opt == 'o' && command == "info")
                return usage_error("info writes no files: -o has no use");
            if (opt == 'f' && command == "info")
                return usage_error("info writes no files: --force has no use");
            return usage_error(std::string("--") + option_name(opt) + " is for " +
                               for_commands(opt) + " only");
        }
        long n;
        switch (opt) {
        case 'o':
            opts.output = optarg;
            opts.have_output = true;
            break;
        case 'f': opts.force = true; break;
        case 'q': opts.quiet = true; break;
        case 'v': opts.verbose = true; break;
        case 'j':
            if (!parse_number(optarg, 1, 1024, &n))
                return usage_error("-j takes a number of jobs from 1 to 1024");
            opts.jobs = (unsigned)n;
            break;
        case OPT_JSON: opts.json = true; break;
        case OPT_TO:
            to = optarg;
            have_to = true;
            break;
        case OPT_KIND:
            opts.kind = kind_of_word(optarg);
            if (opts.kind == C16_FILE_INVALID)
                return usage_error("--kind takes c16, s16 or blk");
            break;
        case OPT_FRAMES:
            frames = optarg;
            have_frames = true;
            break;
        case OPT_EACH: opts.each = true; break;
        case OPT_BLACK:
            have_black = true;
            if (strcmp(optarg, "visible") == 0)
                opts.image.black_visible = true;
            else if (strcmp(optarg, "transparent") == 0)
                opts.image.black_visible = false;
            else
                return usage_error("--black takes transparent or visible");
            break;
        case OPT_THRESHOLD:
            if (!parse_number(optarg, 1, 255, &n))
                return usage_error("--alpha-threshold takes a number from 1 to 255");
            opts.image.alpha_threshold = (unsigned)n;
            break;
        case OPT_BACKGROUND:
            have_background = true;
            if (!parse_colour(optarg, &opts.background))
                return usage_error("--background takes a colour as #rrggbb or R,G,B");
            break;
        case OPT_PNG_LEVEL:
            if (!parse_number(optarg, 0, 9, &n))
                return usage_error("--png-level takes a number from 0 to 9");
            opts.png.level = (int)n;
            break;
        }
    }
    (void)have_black;
    (void)have_background;
    for (int i = optind; i < argc; i++)
        opts.files.push_back(argv[i]);

    if (opts.files.empty())
        return usage_error("no files given");
    if (opts.have_output && opts.output.empty())
        return usage_error("-o needs a non-empty name");
    size_t stdin_uses = 0;
    for (const std::string &f : opts.files)
        stdin_uses += f == "-";
    if (stdin_uses > 1)
        return usage_error("standard input ('-') can be read only once");
    if (stdin_uses > 0 && opts.kind == C16_FILE_INVALID && command != "import")
        return usage_error("standard input ('-') needs --kind c16, s16 or blk");
    if (have_frames && !parse_frame_list(frames, &opts.frames))
        return usage_error("--frames takes indices and ranges, as 0,3-5");

    if (command == "import") {
        if (opts.each) {
            if (opts.have_output && opts.output == "-")
                return usage_error("import --each writes files: -o names a folder");
        } else {
            if (!opts.have_output)
                return usage_error("import needs -o OUT (.c16, .s16 or .blk)");
            C16FileType kind =
                opts.output == "-" ? opts.kind : kind_from_name(opts.output.c_str());
            if (kind == C16_FILE_INVALID)
                return usage_error(opts.output == "-"
                                       ? "standard output ('-o -') needs --kind c16, s16 or blk"
                                       : "the output name must end in .c16, .s16 or .blk");
            if (kind == C16_FILE_BLK && opts.files.size() != 1 &&
                opts.files[0].find_first_of("*?[") == std::string::npos)
                return usage_error("a BLK file is made from exactly one PNG");
        }
    }
    if (command == "convert") {
        opts.to = kind_of_word(to);
        if (opts.to != C16_FILE_C16 && opts.to != C16_FILE_S16)
            return usage_error(!have_to ? "convert needs --to c16 or --to s16"
                                        : "--to takes c16 or s16");
        if (opts.have_output && opts.output == "-")
            return usage_error("convert writes files: -o names a folder (standard input goes "
                               "to standard output)");
    }

    /* The tool gives one line per failed file; the library's own lines
     * only when asked for. */
    c16_log_set_quiet(!opts.verbose);
    report_init(opts.quiet, opts.verbose);
    if (command == "info")
        return command_info(opts);
    if (command == "export")
        return command_export(opts);
    if (command == "import")
        return command_import(opts);
    return command_convert(opts);
}
