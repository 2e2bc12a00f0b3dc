/* Expected log lines of the library's checks, for tests that capture stderr.
 *
 * Line numbers of checks change with every edit of a source file, so captured
 * text goes through without_line_numbers() and is compared with lines built
 * by critical_line(), which carry "line N".  Death tests match the ERROR line
 * with fatal_regex(), which accepts any line number.
 */
#ifndef TESTS_LIB_SUPPORT_LOG_LINES_H
#define TESTS_LIB_SUPPORT_LOG_LINES_H

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

inline std::string without_line_numbers(const std::string &text)
{
    static const std::regex number(": line [0-9]+ \\(");
    return std::regex_replace(text, number, ": line N (");
}

/* Everything fn writes on stderr, line numbers of checks replaced. */
inline std::string stderr_of(const std::function<void()> &fn)
{
    testing::internal::CaptureStderr();
    fn();
    return without_line_numbers(testing::internal::GetCapturedStderr());
}

inline std::string critical_line(const std::string &file, const std::string &func,
                                 const std::string &cond)
{
    return "** CRITICAL ** file " + file + ": line N (" + func + "): assertion '" + cond +
           "' failed!\n";
}

inline std::string warning_line(const std::string &text)
{
    return "** WARNING ** " + text + "\n";
}

/* text with every metacharacter of an extended regular expression
 * escaped. */
inline std::string regex_quote(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (std::string(".^$|()[]{}*+?\\").find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

/* A line number: GoogleTest's own regular expressions on Windows have no
 * bracket expressions, but \d. */
#ifdef _WIN32
const char line_number_regex[] = "\\d+";
#else
const char line_number_regex[] = "[0-9]+";
#endif

inline std::string fatal_regex(const std::string &file, const std::string &func,
                               const std::string &cond)
{
    return regex_quote("** ERROR ** file " + file + ": line ") + line_number_regex +
           regex_quote(" (" + func + "): assertion '" + cond + "' failed!");
}

inline std::string unreachable_regex(const std::string &file, const std::string &func)
{
    return regex_quote("** ERROR ** file " + file + ": line ") + line_number_regex +
           regex_quote(" (" + func + "): This point should never be reached!");
}

#endif
