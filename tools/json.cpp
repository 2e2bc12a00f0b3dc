/*
 * Reads JSON text into a tree of JsonValue and quotes strings for output. json_parse starts
 * Parser::value on the whole text; value calls itself for members and items, and its helpers all
 * move the one position i forward. A failure returns false through every level, and the first
 * message recorded is the one reported. json_quote shares nothing with the parser and does its own
 * UTF-8 check.
 */
#include "json.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Searches in file order, so of two members with the same name the first wins: {"a": 1, "a": 2}
// gives 1. The pointer leads into this value's own members and is good only while they stay
// unchanged.
const JsonValue *JsonValue::get(const char *key) const
{
    if (type != OBJECT)
        return NULL;
    for (const auto &m : members)
        if (m.first == key)
            return &m.second;
    return NULL;
}

namespace {

struct Parser {
    // A reference, not a copy: the text must outlive the parser.
    const std::string &s;
    size_t i = 0;
    std::string error;

    explicit Parser(const std::string &text) : s(text) {}

    void space()
    {
        while (i < s.size() && strchr(" \t\r\n", s[i]) != NULL)
            i++;
    }
    bool fail(const char *what)
    {
        // Only the first failure is kept, with the position where it was noticed.
        if (error.empty())
            error = std::string(what) + " at byte " + std::to_string(i);
        return false;
    }
    // Compares just the letters of the word: "truex" passes here, and the x is refused by the
    // caller, which expects a comma, a closing bracket or the end.
    bool literal(const char *word)
    {
        size_t n = strlen(word);
        if (s.compare(i, n, word) != 0)
            return fail("an unknown word");
        i += n;
        return true;
    }
    // Appends cp as one to four bytes, six bits in each byte after the first: 0x20AC becomes E2 82
    // AC.
    static void utf8(std::string *out, unsigned long cp)
    {
        if (cp < 0x80) {
            *out += (char)cp;
        } else if (cp < 0x800) {
            *out += (char)(0xC0 | cp >> 6);
            *out += (char)(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *out += (char)(0xE0 | cp >> 12);
            *out += (char)(0x80 | ((cp >> 6) & 0x3F));
            *out += (char)(0x80 | (cp & 0x3F));
        } else {
            *out += (char)(0xF0 | cp >> 18);
            *out += (char)(0x80 | ((cp >> 12) & 0x3F));
            *out += (char)(0x80 | ((cp >> 6) & 0x3F));
            *out += (char)(0x80 | (cp & 0x3F));
        }
    }
    bool hex4(unsigned long *cp)
    {
        // Checked before the four bytes are read, as the escape may be cut by the end of the text.
        if (i + 4 > s.size())
            return fail("a cut \\u escape");
        char buf[5] = {s[i], s[i + 1], s[i + 2], s[i + 3], 0};
        char *end;
        *cp = strtoul(buf, &end, 16);
        if (*end != '\0')
            return fail("a bad \\u escape");
        i += 4;
        return true;
    }
    bool string(std::string *out)
    {
        i++; /* the quote */
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would
            // be negative and count as control characters.
            if ((unsigned char)c < 0x20)
                return fail("a control character in a string");
            if (c != '\\') {
                *out += c;
                continue;
            }
            // A backslash as the last byte leaves the loop and is reported below as a string
            // without its end.
            if (i >= s.size())
                break;
            char e = s[i++];
            // The offset in this list picks the character from the list below, so both must keep
            // the same order: n is at 5, and so is the newline. strchr also finds the closing zero
            // of the list, hence the test of e.
            const char *plain = strchr("\"\\/bfnrt", e);
            if (plain != NULL && e != 0) {
                *out += "\"\\/\b\f\n\r\t"[plain - "\"\\/bfnrt"];
            } else if (e == 'u') {
                unsigned long cp = 0, low = 0;
                if (!hex4(&cp))
                    return false;
                if (cp >= 0xD800 && cp < 0xDC00 && s.compare(i, 2, "\\u") == 0) {
                    i += 2;
                    if (!hex4(&low))
                        return false;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return fail("a bad surrogate pair");
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                utf8(out, cp);
            } else {
                return fail("a bad escape");
            }
        }
        if (i >= s.size())
            return fail("a string without its end");
        i++;
        return true;
    }
    bool value(JsonValue *v, int depth)
    {
        // Bounds the recursion, and so the stack a deeply nested text can use. The outermost value
        // has depth 0; depth 64 still passes.
        if (depth > 64)
            return fail("nesting too deep");
        space();
        if (i >= s.size())
            return fail("the end of the text");
        char c = s[i];
        if (c == '{') {
            v->type = JsonValue::OBJECT;
            i++;
            space();
            // The empty object is settled before the loop, which demands a name on each turn; a
            // comma just before the brace is therefore an error.
            if (i < s.size() && s[i] == '}')
                return ++i, true;
            for (;;) {
                space();
                if (i >= s.size() || s[i] != '"')
                    return fail("a member without a name");
                std::string key;
                if (!string(&key))
                    return false;
                space();
                if (i >= s.size() || s[i] != ':')
                    return fail("a member without ':'");
                i++;
                // The member is added first and its value read in place. The nested call adds only
                // to that value's own lists, so the pointer to back() stays good.
                v->members.push_back({key, JsonValue()});
                if (!value(&v->members.back().second, depth + 1))
                    return false;
                space();
                if (i < s.size() && s[i] == ',') {
                    i++;
                    continue;
                }
                if (i < s.size() && s[i] == '}')
                    return ++i, true;
                return fail("an object without its end");
            }
        }
        if (c == '[') {
            v->type = JsonValue::ARRAY;
            i++;
            space();
            // As with objects, only an empty array may close here: in "[1,]" the bracket is read
            // as a value and refused.
            if (i < s.size() && s[i] == ']')
                return ++i, true;
            for (;;) {
                v->items.push_back(JsonValue());
                if (!value(&v->items.back(), depth + 1))
                    return false;
                space();
                if (i < s.size() && s[i] == ',') {
                    i++;
                    continue;
                }
                if (i < s.size() && s[i] == ']')
                    return ++i, true;
                return fail("an array without its end");
            }
        }
        if (c == '"') {
            v->type = JsonValue::STRING;
            return string(&v->text);
        }
        if (c == 't' || c == 'f') {
            v->type = JsonValue::BOOL;
            v->boolean = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        // The type is left alone: a value starts as NUL.
        if (c == 'n')
            return literal("null");
        char *end;
        v->type = JsonValue::NUMBER;
        v->number = strtod(s.c_str() + i, &end);
        if (end == s.c_str() + i)
            return fail("an unknown value");
        // strtod stops at the first character that is not part of the number, so for "12]" the
        // position moves on to the bracket.
        i = (size_t)(end - s.c_str());
        return true;
    }
};

} // namespace

bool json_parse(const std::string &text, JsonValue *out, std::string *reason)
{
    Parser p(text);
    *out = JsonValue();
    bool ok = p.value(out, 0);
    p.space();
    // One value must fill the text, apart from space around it. On failure *out may hold the part
    // read so far.
    if (ok && p.i != text.size())
        ok = p.fail("more text after the value");
    if (!ok)
        *reason = p.error;
    return ok;
}

/* JSON strings are UTF-8: each byte that is not part of a valid UTF-8
 * sequence becomes U+FFFD, so the output is always valid JSON. */
void json_quote(std::string *out, const std::string &s)
{
    *out += '"';
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = (unsigned char)s[i];
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                *out += '\\';
                *out += (char)c;
            } else if (c < 0x20) {
                char buf[8];
                snprintf(buf, sizeof buf, "\\u%04x", c);
                *out += buf;
            } else {
                *out += (char)c;
            }
            i++;
            continue;
        }
        /* The length a lead byte announces, and the least code point it
         * may carry (no overlong forms, no surrogates, nothing past
         * U+10FFFF). */
        size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                                                  : c >= 0xF0 && c <= 0xF4 ? 4
                                                                           : 0;
        // The length is tested before the following bytes are read, so a sequence cut by the end
        // of the string is invalid.
        bool valid = len > 0 && i + len <= s.size();
        uint32_t cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; valid && k < len; k++) {
            unsigned char cc = (unsigned char)s[i + k];
            valid = (cc & 0xC0) == 0x80;
            cp = cp << 6 | (cc & 0x3F);
        }
        // Two-byte forms need no test here, as lead bytes C0 and C1 were given no length. E0 80 80
        // would carry 0, below 0x800, and is refused.
        if (valid)
            valid = !(len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) &&
                    !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF));
        if (valid) {
            out->append(s, i, len);
            i += len;
        } else {
            *out += "\xEF\xBF\xBD";
            // Moves on by one byte, not by the announced length, so a good character after a
            // broken lead byte is kept: E2 41 gives U+FFFD and then A.
            i++;
        }
    }
    *out += '"';
}

