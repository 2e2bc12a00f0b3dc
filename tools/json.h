/* JSON: s as a quoted string for what the tool writes, and just enough of a
 * reader for a sprite sheet's description (objects, arrays, strings,
 * numbers, true, false and null, into a tree). */
#ifndef SPRITE_TOOL_JSON_H
#define SPRITE_TOOL_JSON_H

#include <string>
#include <utility>
#include <vector>

struct JsonValue {
    enum Type { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT } type = NUL;
    bool boolean = false;
    double number = 0;
    std::string text;                                    /* STRING */
    std::vector<JsonValue> items;                        /* ARRAY */
    std::vector<std::pair<std::string, JsonValue>> members; /* OBJECT, in file order */

    /* The member named key of an object, NULL when there is none. */
    const JsonValue *get(const char *key) const;
};

/* s quoted onto *out.  JSON strings are UTF-8: each byte that is not part
 * of a valid UTF-8 sequence becomes U+FFFD, so the output is always valid
 * JSON. */
void json_quote(std::string *out, const std::string &s);

/* false with *reason set ("... at byte N"). */
bool json_parse(const std::string &text, JsonValue *out, std::string *reason);

#endif
