/* Which files a run may write: never one of its own inputs, never a file it
 * wrote earlier in the same run, and an existing file only with --force.
 * Files are told apart by device and inode where they exist (so hard links
 * and symbolic links count as the file they reach), else by their path with
 * the folder's links resolved. */
#ifndef SPRITE_TOOL_CLAIMS_H
#define SPRITE_TOOL_CLAIMS_H

#include <string>
#include <vector>

struct FileIdentity {
    bool exists;
    unsigned long long dev, ino;
    std::string path; /* normalised, when it does not exist */
};

struct Claims {
    bool force = false;
    std::vector<std::pair<FileIdentity, std::string>> inputs;  /* identity, name */
    std::vector<std::pair<FileIdentity, std::string>> outputs; /* identity, made from */
};

void claims_add_input(Claims *claims, const std::string &path);
/* "" when path may be written, else the reason it may not. */
std::string claims_check(const Claims &claims, const std::string &path);
/* path was written, from the input named from. */
void claims_add_output(Claims *claims, const std::string &path, const std::string &from);

#endif
