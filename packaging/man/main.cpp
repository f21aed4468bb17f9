// help-to-man PROGRAM NAME VERSION OUTPUT [--summary TEXT] [--sections FILE]
// Runs PROGRAM --help and writes its text as the manual page OUTPUT (see
// HelpToMan.h) of the program NAME, from the package VERSION; TEXT is the
// page's one-line description when the help has no NAME section, and FILE
// holds the sections the page adds to the help. Exits 1, writing nothing, if
// the program cannot run, its --help fails or FILE cannot be read; 64 on a
// bad command line.

#include <cstdio>
#include <fstream>
#include <sstream>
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

// The whole of a text file; false if it cannot be read.
bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: help-to-man PROGRAM NAME VERSION OUTPUT [--summary TEXT] [--sections FILE]\n";
    if (argc < 5) {
        std::fputs(usage, stderr);
        return 64;
    }
    ManPage page{argv[2], "", argv[3], ""};
    for (int i = 5; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc || (option != "--summary" && option != "--sections")) {
            std::fputs(usage, stderr);
            return 64;
        }
        if (option == "--summary") {
            page.summary = argv[i + 1];
        } else if (!readFile(argv[i + 1], page.sections)) {
            std::fprintf(stderr, "help-to-man: cannot read %s\n", argv[i + 1]);
            return 1;
        }
    }
    std::string help;
    if (!readHelp(argv[1], help)) {
        std::fprintf(stderr, "help-to-man: %s --help failed\n", argv[1]);
        return 1;
    }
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
