/* Writes at an offset (pwrite) of the code under test, failed on demand.
 *
 * The test binaries are linked with --wrap=pwrite, so the library's calls
 * pass through write_faults.cpp, which fails those to one file with the
 * error asked for: a disk that breaks while old bytes are put back. */
#ifndef TESTS_LIB_SUPPORT_WRITE_FAULTS_H
#define TESTS_LIB_SUPPORT_WRITE_FAULTS_H

#include <string>

/* From now on every pwrite to the file path names fails with err. */
void write_faults_fail_file(const std::string &path, int err);
void write_faults_clear(void);

#endif
