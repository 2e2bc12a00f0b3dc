/*
 * Answers the same questions for Windows through the wide-character API, converting names on the
 * way in and out. system_start has to run first: it replaces the arguments, makes the standard
 * streams binary and sets stderr_console, which stderr_is_terminal merely returns. Patterns are
 * expanded here as well: glob_paths splits off the folder, folder_names lists it and matches tests
 * each name.
 */
#include "system.h"

#include <cstdlib>
#include <cwctype>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <thread>
#include <windows.h>

#include <shellapi.h>

#include "spritelib/wide.h"

// Copies the converted text into a string and frees the C buffer, so callers have nothing to
// release. A NULL conversion becomes an empty string.
static std::wstring widen(const std::string &s)
{
    wchar_t *w = c16_widen(s.c_str());
    std::wstring out = w != NULL ? w : L"";
    free(w);
    return out;
}

static std::string narrow(const wchar_t *w)
{
    char *s = c16_narrow(w);
    std::string out = s != NULL ? s : "";
    free(s);
    return out;
}

static UINT console_output_cp;
/* Standard error is a console that takes the progress line's escape
 * sequences (Windows 10 and later). */
static bool stderr_console;

// An atexit handler takes no arguments, so the code page to put back is kept in a static.
static void restore_console(void)
{
    SetConsoleOutputCP(console_output_cp);
}

// argc and argv are replaced together, and only once the new array exists; if the command line
// cannot be split or the array cannot be allocated, the original arguments stay.
void system_start(int *argc, char ***argv)
{
    int n = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (wide != NULL) {
        /* Kept for the whole run, as argv is. */
        char **args = (char **)calloc((size_t)n + 1, sizeof *args);
        // The array has one entry more than there are arguments, and calloc leaves it NULL, as the
        // end of argv must be. An argument that cannot be converted becomes an empty one, so that
        // the later ones keep their positions.
        for (int i = 0; args != NULL && i < n; i++) {
            char *s = c16_narrow(wide[i]);
            args[i] = s != NULL ? s : _strdup("");
        }
        LocalFree(wide);
        if (args != NULL) {
            *argc = n;
            *argv = args;
        }
    }
    /* Sprites and PNGs through standard input and output, byte for byte;
     * messages end in a line feed, as the console and every editor take. */
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    DWORD mode;
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    // GetConsoleMode fails for a file or a pipe, which leaves the flag false. For a console the
    // flag is true when escape sequences are already on or can be turned on now.
    stderr_console = GetConsoleMode(err, &mode) &&
                     ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
                      SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING));
    /* Messages name files in UTF-8. */
    console_output_cp = GetConsoleOutputCP();
    // The handler is registered only after the code page was really changed, so a console that was
    // already UTF-8 is left alone at exit.
    if (console_output_cp != 0 && console_output_cp != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        atexit(restore_console);
}

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

size_t last_separator(const std::string &path)
{
    return path.find_last_of("/\\");
}

unsigned processors(void)
{
    DWORD_PTR process = 0, system = 0;
    // Counts the processors this process may run on, which can be fewer than the machine has. A
    // mask of 0 says nothing useful and leads to the library's count below.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned n = 0;
        // Each step clears the lowest set bit: 1011 becomes 1010, then 1000, then 0, which counts
        // 3.
        for (; process != 0; process &= process - 1)
            n++;
        return n;
    }
    unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

/* _isatty is true for NUL and every other character device too. */
bool stderr_is_terminal(void)
{
    return stderr_console;
}

unsigned terminal_columns(void)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    // Both edges belong to the window, hence the added 1: Left 0 and Right 119 make 120 columns.
    // The window is measured, not the buffer, which may be wider.
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) &&
        info.srWindow.Right > info.srWindow.Left)
        return (unsigned)(info.srWindow.Right - info.srWindow.Left + 1);
    const char *c = getenv("COLUMNS");
    int n = c != NULL ? atoi(c) : 0;
    return n > 0 ? (unsigned)n : 80;
}

bool file_identity(const std::string &path, unsigned long long *dev, unsigned long long *ino,
                   bool *folder)
{
    // Access 0 is enough to query a file without reading it, and sharing everything lets others
    // keep it open. A folder can be opened only with FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE h = CreateFileW(widen(path).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    // The result is kept so that the handle is closed on both ways out.
    bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok)
        return false;
    *dev = info.dwVolumeSerialNumber;
    *ino = (unsigned long long)info.nFileIndexHigh << 32 | info.nFileIndexLow;
    *folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

/* Names differ only in case on the same file: the full path, lower case. */
std::string missing_path(const std::string &path)
{
    std::wstring w = widen(path);
    // The first call returns the length with the terminating null, the second without it, so the
    // resize drops the spare character: C:\a gives 5, then 4. The file need not exist.
    DWORD n = GetFullPathNameW(w.c_str(), 0, NULL, NULL);
    if (n == 0)
        return path;
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(w.c_str(), n, &full[0], NULL);
    full.resize(n);
    CharLowerBuffW(&full[0], (DWORD)full.size());
    return narrow(full.c_str());
}

bool folder_names(const std::string &dir, std::vector<std::string> *names)
{
    std::wstring pattern = widen(dir);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(pattern.c_str(), &found);
    // Finding no entry at all counts as an empty folder and returns true with nothing added; other
    // errors return false.
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        std::string name = narrow(found.cFileName);
        if (!name.empty() && name != "." && name != "..")
            names->push_back(name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return true;
}

static wint_t folded(wchar_t c)
{
    return std::towlower((wint_t)c);
}

/* * ? and [set] (with ranges and a leading !) over a name, without regard to
 * case, as Windows compares names. */
static bool matches(const wchar_t *p, const wchar_t *s)
{
    // Walks the pattern and the name together, one character of the name for each pattern item;
    // only a star takes a different number and recurses. Both have to end together for a match.
    for (; *p != L'\0'; p++, s++) {
        if (*p == L'*') {
            // Tries the rest of the pattern at every remaining position, the end of the name
            // included, so a star may stand for nothing. For *.png and a.png the rest fails at a
            // and matches at the dot.
            for (const wchar_t *t = s;; t++) {
                if (matches(p + 1, t))
                    return true;
                if (*t == L'\0')
                    return false;
            }
        }
        if (*s == L'\0')
            return false;
        if (*p == L'[') {
            const wchar_t *q = p + 1;
            bool negate = *q == L'!' || *q == L'^';
            q += negate;
            bool hit = false;
            // A closing bracket in first place is a member of the set, not its end, so []a] holds
            // ] and a.
            for (bool first = true; *q != L'\0' && (first || *q != L']'); q++, first = false) {
                // A hyphen makes a range only with an end after it; in [a-] it is an ordinary
                // member. The 2 added here and the loop's own step pass all three characters of a
                // range.
                if (q[1] == L'-' && q[2] != L'\0' && q[2] != L']') {
                    hit = hit || (folded(*s) >= folded(*q) && folded(*s) <= folded(q[2]));
                    q += 2;
                } else {
                    hit = hit || folded(*s) == folded(*q);
                }
            }
            // For a closed set p moves to the bracket and the loop steps past it. An unclosed set
            // falls through to the comparison below, where [ stands for itself.
            if (*q == L']') {
                // Fails for a listed character in a negated set and for an unlisted one in a plain
                // set.
                if (hit == negate)
                    return false;
                p = q;
                continue;
            }
        } else if (*p == L'?') {
            continue;
        }
        if (folded(*p) != folded(*s))
            return false;
    }
    return *s == L'\0';
}

/* Patterns in the last part of the path, as a shell on Windows leaves them
 * to the program. */
void glob_paths(const std::string &pattern, std::vector<std::string> *paths)
{
    size_t cut = last_separator(pattern);
    if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':')
        cut = 1;
    std::string dir = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
    std::wstring last = widen(pattern.substr(dir.size()));
    std::vector<std::string> names;
    if (!folder_names(dir.empty() ? "." : dir, &names))
        return;
    // Names that start with a dot are passed over even for a lone star. Matches are added in the
    // order the folder lists them.
    for (const std::string &name : names)
        if (name[0] != '.' && matches(last.c_str(), widen(name).c_str()))
            paths->push_back(dir + name);
}

std::string temporary_name(void)
{
    wchar_t dir[MAX_PATH + 1], name[MAX_PATH + 1];
    // A result above MAX_PATH is the size that would be needed, not a written path. With 0 as its
    // number, GetTempFileNameW picks a free name and creates the file, which the caller then has
    // to remove.
    DWORD n = GetTempPathW(MAX_PATH + 1, dir);
    if (n == 0 || n > MAX_PATH || GetTempFileNameW(dir, L"spr", 0, name) == 0)
        return std::string();
    return narrow(name);
}

int remove_file(const std::string &path)
{
    return DeleteFileW(widen(path).c_str()) ? 0 : -1;
}

bool is_link(const std::string &path)
{
    // Junctions and other reparse points count too, not just symbolic links.
    DWORD a = GetFileAttributesW(widen(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
