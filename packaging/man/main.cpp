// help-to-man PROGRAM NAME VERSION OUTPUT [SUMMARY]
// Runs PROGRAM --help and writes its text as the manual page OUTPUT (see
// HelpToMan.h) of the program NAME, from the package VERSION; SUMMARY is the
// page's one-line description when the help has no NAME section. Exits 1,
// writing nothing, if the program cannot run or its --help fails.

#include <cstdio>
#include <fstream>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HelpToMan.h"

namespace {

// The standard output of `program --help`; false unless it exits 0.
bool readHelp(const std::string& program, std::string& help) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(program.c_str(), program.c_str(), "--help", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) help.append(buffer, std::size_t(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !help.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: help-to-man PROGRAM NAME VERSION OUTPUT [SUMMARY]\n");
        return 64;
    }
    std::string help;
    if (!readHelp(argv[1], help)) {
        std::fprintf(stderr, "help-to-man: %s --help failed\n", argv[1]);
        return 1;
    }
    const ManPage page{argv[2], argc == 6 ? argv[5] : "", argv[3]};
    std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
    out << helpToMan(help, page);
    out.close();
    if (!out) {
        std::fprintf(stderr, "help-to-man: cannot write %s\n", argv[4]);
        std::remove(argv[4]);
        return 1;
    }
    return 0;
}
