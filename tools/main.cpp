/* sprite-tool: C16, S16 and BLK files to PNG and back, without GIMP. */
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "general.h"
#include "spritecore/kinds.h"

static const char usage_text[] =
    "Usage: sprite-tool COMMAND [OPTION]... FILE...\n"
    "\n"
    "Commands:\n"
    "  info [--json] FILE...        kind, flags, frame count and each frame's size\n"
    "  export [-o DIR] FILE...      a C16 or S16 file to one RGBA PNG per frame,\n"
    "                               NAME_0.png, NAME_1.png, ...; a BLK file to one\n"
    "                               RGB PNG, NAME.png\n"
    "  import -o OUT PNG...         the PNGs, in the order given, to the frames of\n"
    "                               OUT (.c16 or .s16); one PNG to OUT.blk, cut into\n"
    "                               128 x 128 tiles padded with black\n"
    "  convert --to c16|s16 [-o DIR] FILE...\n"
    "                               C16 files to S16 and back, NAME.s16 or NAME.c16\n"
    "\n"
    "The kind of a sprite file is told by its extension: .c16, .s16 or .blk.\n"
    "Files with 5-5-5 pixels are written out in their true colours.  Importing,\n"
    "a pixel with alpha 0, or so dark that its 5-6-5 word is 0, is transparent;\n"
    "any other alpha counts as opaque.  Outputs go beside each input unless -o\n"
    "names a directory; existing files are replaced, and a file that cannot be\n"
    "written completely is not written at all.\n"
    "\n"
    "Options:\n"
    "  -o, --output PATH   directory for export and convert, file for import\n"
    "      --to KIND       convert: c16 or s16\n"
    "      --json          info: one JSON array of objects\n"
    "  -q, --quiet         no progress line\n"
    "  -v, --verbose       also show the sprite library's own diagnostic lines\n"
    "  -h, --help          show this help and exit\n"
    "\n"
    "Exit status: 0 when every file was done, 1 when any failed, 2 for a wrong\n"
    "command line.\n";

static int usage_error(const std::string &message)
{
    fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program_name,
            message.c_str(), program_name);
    return 2;
}

/* The value of an option given as "--name=value", "--name value" or "-o value". */
static bool option_value(int argc, char **argv, int *i, const char *arg, size_t name_len,
                         std::string *value)
{
    if (arg[name_len] == '=') {
        *value = arg + name_len + 1;
        return true;
    }
    if (arg[name_len] != '\0' || *i + 1 >= argc)
        return false;
    *value = argv[++*i];
    return true;
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage_error("no command given");
    for (int i = 1; i < argc && strcmp(argv[i], "--") != 0; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(usage_text, stdout);
            return 0;
        }
    }

    std::string command = argv[1];
    if (command != "info" && command != "export" && command != "import" && command != "convert")
        return usage_error("unknown command '" + command + "'");

    Options opts;
    bool verbose = false;
    bool have_output = false;
    std::string to;
    bool only_files = false;
    for (int i = 2; i < argc; i++) {
        const char *arg = argv[i];
        if (only_files || arg[0] != '-' || arg[1] == '\0') {
            opts.files.push_back(arg);
        } else if (strcmp(arg, "--") == 0) {
            only_files = true;
        } else if (strcmp(arg, "--json") == 0) {
            opts.json = true;
        } else if (strcmp(arg, "-q") == 0 || strcmp(arg, "--quiet") == 0) {
            opts.quiet = true;
        } else if (strcmp(arg, "-v") == 0 || strcmp(arg, "--verbose") == 0) {
            verbose = true;
        } else if (strncmp(arg, "--to", 4) == 0 && (arg[4] == '\0' || arg[4] == '=')) {
            if (!option_value(argc, argv, &i, arg, 4, &to))
                return usage_error("option '--to' needs a value");
        } else if (strcmp(arg, "-o") == 0 ||
                   (strncmp(arg, "--output", 8) == 0 && (arg[8] == '\0' || arg[8] == '='))) {
            if (!option_value(argc, argv, &i, arg, arg[1] == 'o' ? 2 : 8, &opts.output))
                return usage_error(std::string("option '") + arg + "' needs a value");
            have_output = true;
        } else {
            return usage_error(std::string("unknown option '") + arg + "'");
        }
    }

    if (opts.files.empty())
        return usage_error("no files given");
    if (opts.json && command != "info")
        return usage_error("--json is for info only");
    if (!to.empty() && command != "convert")
        return usage_error("--to is for convert only");
    if (have_output && command == "info")
        return usage_error("info writes no files: -o has no use");
    if (have_output && opts.output.empty())
        return usage_error("-o needs a non-empty name");

    if (command == "import") {
        if (!have_output)
            return usage_error("import needs -o OUT (.c16, .s16 or .blk)");
        C16FileType kind = kind_from_name(opts.output.c_str());
        if (kind == C16_FILE_INVALID)
            return usage_error("the output name must end in .c16, .s16 or .blk");
        if (kind == C16_FILE_BLK && opts.files.size() != 1)
            return usage_error("a BLK file is made from exactly one PNG");
    }
    if (command == "convert") {
        if (to == "c16" || to == "C16")
            opts.to = C16_FILE_C16;
        else if (to == "s16" || to == "S16")
            opts.to = C16_FILE_S16;
        else
            return usage_error(to.empty() ? "convert needs --to c16 or --to s16"
                                          : "--to takes c16 or s16");
    }

    /* The tool gives one line per failed file; the library's own lines
     * only when asked for. */
    c16_log_set_quiet(!verbose);
    if (command == "info")
        return command_info(opts);
    if (command == "export")
        return command_export(opts);
    if (command == "import")
        return command_import(opts);
    return command_convert(opts);
}
