/*
 * Starts the program with its console attached to a memfd, waits for it to exit and collects its
 * text. The parent keeps its own descriptor open, so the text can be read while the child runs and
 * after it has ended.
 */
#include "MonitorProcess.h"

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

MonitorProcess::Console::Console() : fd(memfd_create("monitor-console", MFD_CLOEXEC)) {
    if (fd < 0) throw std::runtime_error("memfd_create failed");
}

MonitorProcess::Console::~Console() { close(fd); }

namespace {
ChildProcess::Options monitorOptions(const std::string& path, const std::vector<std::string>& args,
                                     int console) {
    ChildProcess::Options options;
    options.argv = {path};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.in = ChildProcess::Stream::Null;
    options.consoleFd = console;
    return options;
}
}  // namespace

MonitorProcess::MonitorProcess(const std::string& path, const std::vector<std::string>& args)
    : started_(Clock::now()), process_(monitorOptions(path, args, console_.fd)) {}

MonitorProcess::~MonitorProcess() = default;

int MonitorProcess::finish(std::chrono::milliseconds timeout) {
    if (!process_.waitExit(int(timeout.count()))) return -1;
    return process_.exitCode();
}

std::string MonitorProcess::output() const {
    std::string text;
    char buf[4096];
    off_t at = 0;
    // pread leaves the file offset alone. A descriptor duplicated into the child shares that
    // offset, so a plain read or lseek here would shift where its next write lands.
    for (ssize_t n; (n = pread(console_.fd, buf, sizeof buf, at)) > 0; at += n) text.append(buf, size_t(n));
    return text;
}
