/* Running sprite-tool from the tests, and the files around it. */
#ifndef SPRITE_TOOL_TEST_SUPPORT_H
#define SPRITE_TOOL_TEST_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "scratch.h" /* ScratchDir, read_bytes */


struct RunResult {
    int status; /* exit status, or -1 when the program did not exit normally */
    std::string out;
    std::string err;
};

/* How sprite-tool is started: the program built beside the tests, or
 * SPRITE_TOOL_PROGRAM, run through SPRITE_TOOL_RUNNER if set (a Windows
 * build's .exe through cmake/wine-run.sh by default). */
std::vector<std::string> tool_command(void);
/* Whether that is the Windows program (under Wine): what only POSIX has is
 * skipped then, with the reason. */
bool tool_on_windows(void);
/* sh -c script, the tool's command line as "$@" in it. */
std::vector<std::string> shell_with_tool(const std::string &script);
/* sprite-tool's argv for args, NULL-terminated; the strings stay args'. */
std::vector<char *> tool_argv(const std::vector<std::string> &args);
/* Runs sprite-tool with args in directory cwd, stdout and stderr to files. */
RunResult run_tool(const std::vector<std::string> &args, const std::string &cwd);
/* Runs any program (argv[0] a path) the same way, with env ("NAME=value")
 * added to the environment. */
RunResult run_program(const std::vector<std::string> &argv, const std::string &cwd,
                      const std::vector<std::string> &env = {});
/* The same with stdout and stderr on one pseudo-terminal of that many
 * columns; err gets both. */
/* Whether this machine gives out pseudo-terminals (a chroot without
 * /dev/pts does not). */
bool terminal_available(void);
RunResult run_tool_on_terminal(const std::vector<std::string> &args, const std::string &cwd,
                               unsigned short columns = 80);

void write_file(const std::string &path, const std::vector<uint8_t> &bytes);
bool file_exists(const std::string &path);
/* Names in a directory, sorted, "." and ".." left out. */
std::vector<std::string> list_dir(const std::string &path);

/* 8-bit RGBA pixels, rows back to back. */
struct Rgba {
    uint32_t width;
    uint32_t height;
    std::vector<uint8_t> pixels;
};

/* A picture whose pixels mix transparent, partly transparent, dark and
 * plain colours, different for every seed. */
Rgba test_picture(uint32_t width, uint32_t height, unsigned seed);

/* PNG files made by the tests themselves. */
void png_save_rgba(const std::string &path, const Rgba &picture);
/* Any PNG with the given IHDR colour type and bit depth, from raw rows
 * (16-bit samples in host order), optional palette (RGB triples) and tRNS. */
void png_save_raw(const std::string &path, uint32_t width, uint32_t height, int color_type,
                  int bit_depth, const std::vector<uint8_t> &rows,
                  const std::vector<uint8_t> &palette = {},
                  const std::vector<uint8_t> &trns = {});
/* Decodes to RGBA8; *color_type gets the file's IHDR colour type. */
Rgba png_load(const std::string &path, int *color_type);

#endif
