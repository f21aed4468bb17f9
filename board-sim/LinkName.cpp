/*
 * Creates, replaces and later removes a symlink, looking at the link itself and not at what it
 * points to. The constructor records the outcome in made_, replaced_ and problem_, and the
 * destructor acts only when made_ is set.
 */
#include "LinkName.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The target of the symlink at path, or an empty string if path is not one.
std::string linkTarget(const std::string& path) {
    char buf[4096];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return {};
    // readlink adds no terminating zero, so the length has to come from n.
    return std::string(buf, size_t(n));
}
}  // namespace

LinkName::LinkName(const std::string& path, const std::string& target) : path_(path), target_(target) {
    if (::symlink(target.c_str(), path.c_str()) == 0) {
        made_ = true;
        return;
    }
    if (errno != EEXIST) {
        problem_ = "cannot create " + path + ": " + std::strerror(errno);
        return;
    }
    struct stat st{};
    // lstat describes the link itself; stat would follow it and S_ISLNK could never hold.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || linkTarget(path).rfind("/dev/pts/", 0) != 0) {
        problem_ = "refusing to replace " + path + ": it exists and is not a symlink into /dev/pts/";
        return;
    }
    if (::unlink(path.c_str()) != 0 || ::symlink(target.c_str(), path.c_str()) != 0) {
        problem_ = "cannot replace " + path + ": " + std::strerror(errno);
        return;
    }
    made_ = true;
    replaced_ = true;
}

LinkName::~LinkName() {
    if (made_ && linkTarget(path_) == target_) ::unlink(path_.c_str());
}
