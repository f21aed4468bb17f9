/*
 * Collects one error number from the stat, the directory test or the open, and builds the message
 * from it in one place.
 */
#include "InputFile.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

bool openInputFile(const std::string& path, std::ifstream& in, std::string& error) {
    struct stat st {};
    int problem = 0;
    if (stat(path.c_str(), &st) != 0) {
        problem = errno;
    } else if (S_ISDIR(st.st_mode)) {
        problem = EISDIR;
    } else {
        in.open(path, std::ios::binary);
        // EIO stands in when errno is 0, which would count as success below.
        if (!in) problem = errno ? errno : EIO;
    }
    if (problem == 0) return true;
    error = path + ": cannot read: " + std::strerror(problem);
    return false;
}
