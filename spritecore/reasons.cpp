/*
 * Formats text into strings and words open failures in three forms, chosen by the name: the bare
 * clause for REASON_CLAUSE, a sentence for NULL, and otherwise a reason quoting the name.
 */
#include "reasons.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

const char REASON_CLAUSE[] = "";
const char NO_FRAME_TO_SHOW[] = "the sprite holds no frame to show";

std::string text_printf(const char *format, ...)
{
    char small[256];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0)
        return std::string();
    // n leaves out the terminator, so 255 characters still fit in small and 256 need the second
    // pass.
    if ((size_t)n < sizeof small)
        return std::string(small, (size_t)n);
    std::string big((size_t)n + 1, '\0');
    // The first vsnprintf used up ap, so it is started again.
    va_start(ap, format);
    vsnprintf(&big[0], big.size(), format, ap);
    va_end(ap);
    big.resize((size_t)n);
    return big;
}

std::string open_failure(const char *name, const std::string &clause)
{
    // Tested before name != NULL, since REASON_CLAUSE is not null either and would be quoted as a
    // file name.
    if (name == REASON_CLAUSE)
        return clause;
    if (name != NULL)
        return text_printf("Could not open '%s': %s", name, clause.c_str());
    std::string sentence = clause;
    if (!sentence.empty())
        sentence[0] = (char)toupper((unsigned char)sentence[0]);
    return sentence;
}

std::string open_failure_errno(const char *name, int err)
{
    const char *why = err != 0 ? strerror(err) : "unknown error";
    if (name == REASON_CLAUSE)
        return text_printf("could not open the file for reading: %s", why);
    if (name != NULL)
        return text_printf("Could not open '%s' for reading: %s", name, why);
    return text_printf("Could not open the file for reading: %s", why);
}
