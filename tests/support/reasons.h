/* Reasons the tests of several front-ends expect word for word. */
#ifndef TESTS_SUPPORT_REASONS_H
#define TESTS_SUPPORT_REASONS_H

#include <ctype.h>

#include <string>

/* A file that ends before its data is complete (spritecore/reading.cpp).  A
 * macro, so a test can put it between other literal text. */
#define TRUNCATED_REASON "the file ends before its data is complete (it is truncated or damaged)"

/* A reason as a sentence of its own, as the GIMP front-ends give it. */
inline std::string as_sentence(const std::string &reason)
{
    std::string s = reason;
    if (!s.empty())
        s[0] = (char)toupper((unsigned char)s[0]);
    return s;
}

#endif
