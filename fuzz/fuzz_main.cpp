/* Runs a fuzz target's entry on files named on the command line (a
 * directory stands for every file in it), without libFuzzer: crash files
 * replay as plain programs and under a debugger.  FUZZ_SHOW_LOG=1 shows the
 * library's lines. */
#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

static void add_inputs(const std::string &path, std::vector<std::string> &out)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        fprintf(stdout, "%s: no such file\n", path.c_str());
        exit(2);
    }
    if (!S_ISDIR(st.st_mode)) {
        out.push_back(path);
        return;
    }
    DIR *dir = opendir(path.c_str());
    std::vector<std::string> names;
    while (struct dirent *e = readdir(dir))
        if (e->d_name[0] != '.')
            names.push_back(path + "/" + e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string &n : names)
        add_inputs(n, out);
}

int main(int argc, char **argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; i++)
        add_inputs(argv[i], inputs);
    for (const std::string &name : inputs) {
        std::vector<uint8_t> bytes = fuzz_file_bytes(name.c_str());
        fprintf(stdout, "%s (%zu bytes)\n", name.c_str(), bytes.size());
        fflush(stdout);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    fprintf(stdout, "%zu inputs ran (heap peak checks %s)\n", inputs.size(),
            fuzz_peak_available() ? "on" : "off");
    return 0;
}
