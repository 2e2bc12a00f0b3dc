/* The help texts: the whole program's and each command's (the manual page
 * is made from them). */
#ifndef SPRITE_TOOL_HELP_H
#define SPRITE_TOOL_HELP_H

extern const char usage_text[];

/* The help of a command, NULL for a name that is none. */
const char *command_help(const char *command);

#endif
