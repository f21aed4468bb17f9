#pragma once
// LinkName: the --link symlink that gives the pty a fixed device name.
//
// What may be replaced is deliberately narrow. A missing PATH is created. An
// existing PATH is replaced only when it is itself a symlink whose target lies
// in /dev/pts/: that is an old link to a pseudo-terminal (typically left by a
// simulator that was killed), and replacing it touches only the link, never
// what it points to. Anything else (a regular file, a device, a directory, a
// symlink pointing elsewhere) is refused and left untouched.
//
// The destructor removes the link only if PATH still is a symlink to this
// simulator's slave, so a link that someone replaced meanwhile survives.

#include <string>

class LinkName {
public:
    // Makes path a symlink to target. On refusal or failure, ok() is false
    // and problem() says why; nothing was changed then.
    LinkName(const std::string& path, const std::string& target);
    ~LinkName();
    LinkName(const LinkName&) = delete;
    LinkName& operator=(const LinkName&) = delete;

    bool ok() const { return made_; }
    bool replacedOld() const { return replaced_; }
    const std::string& problem() const { return problem_; }

private:
    std::string path_;
    std::string target_;
    bool made_ = false;
    bool replaced_ = false;
    std::string problem_;
};
