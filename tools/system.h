/* What the converter asks of the system, once per system (system_posix.cpp,
 * system_windows.cpp).  Names are UTF-8 everywhere. */
#ifndef TOOLS_SYSTEM_H
#define TOOLS_SYSTEM_H

#include <string>
#include <vector>

/* At the start of main: on Windows the command line as UTF-8 (argv from
 * the wide-character command line) and standard streams in binary mode;
 * elsewhere nothing.  argv stays valid until the program ends. */
void system_start(int *argc, char ***argv);

/* Whether c separates folders in a path here ('/', and '\\' on Windows). */
bool is_separator(char c);

/* Where the last folder separator of path is, or npos. */
size_t last_separator(const std::string &path);

/* The processors this process may run on. */
unsigned processors(void);

/* Whether standard error is a terminal, and its width in columns (else
 * COLUMNS, else 80). */
bool stderr_is_terminal(void);
unsigned terminal_columns(void);

/* Whether path names an existing file (*folder: whether a folder), and what
 * tells it apart from every other file (device and inode, or volume and
 * file index). */
bool file_identity(const std::string &path, unsigned long long *dev, unsigned long long *ino,
                   bool *folder);

/* Whether path itself is a symbolic link (on Windows any reparse point),
 * whatever it points to. */
bool is_link(const std::string &path);

/* The path a missing file's name reaches through links, its folder made
 * absolute, so that two names of one missing file compare equal. */
std::string missing_path(const std::string &path);

/* The names in a folder (no "." or ".."); false when it cannot be read. */
bool folder_names(const std::string &dir, std::vector<std::string> *names);

/* The existing paths a pattern with * ? [ matches, in any order. */
void glob_paths(const std::string &pattern, std::vector<std::string> *paths);

/* A new empty file in the temporary folder: its name, or "" on failure. */
std::string temporary_name(void);

/* Removes a file; 0 or -1. */
int remove_file(const std::string &path);

#endif
