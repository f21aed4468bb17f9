/*
 * Starts a program with a preloaded library that writes a time stamp per frame into a pipe, and
 * collects those stamps on a reader thread. The thread appends to `frames_` under `mutex_` and
 * wakes waiters; the public calls take the same mutex. The free functions measure the CPU use of
 * several such programs and parse their names from a command line.
 */
#include "StampedProgram.h"

#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include "CpuTime.h"

StampedProgram::StampedProgram(const std::string& program, const std::string& stampLib,
                               const std::vector<std::string>& args) {
    int fds[2];
    // Close-on-exec keeps both ends out of child processes; the program gets the write end only
    // through passAsFd3.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    stampFd_ = fds[0];
    started = Clock::now();
    try {
        ChildProcess::Options options;
        options.argv = {program};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        // The 3 here must match the descriptor that passAsFd3 sets up below.
        options.extraEnv = {"LD_PRELOAD=" + stampLib, "SWAP_STAMP_FD=3"};
        options.out = ChildProcess::Stream::Null;
        options.passAsFd3 = fds[1];
        options.graceMs = 2000;
        child_ = std::make_unique<ChildProcess>(options);
    } catch (...) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw;
    }
    ::close(fds[1]);
    // This process's copy of the write end is closed by now, so the reader meets end of file once
    // the program's side is gone. Were it still open, the destructor's join would hang.
    reader_ = std::thread([this] { readStamps(); });
}

StampedProgram::~StampedProgram() {
    child_.reset();  // stops the program, which closes the stamp pipe
    // Joined before the descriptor is closed, so the thread never reads a closed or reused number.
    reader_.join();
    ::close(stampFd_);
}

std::vector<StampedProgram::Clock::time_point> StampedProgram::frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

bool StampedProgram::waitFirstFrame(Clock::duration timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked before sleeping, so a frame stamped earlier returns true at once.
    return stamped_.wait_for(lock, timeout, [this] { return !frames_.empty(); });
}

double StampedProgram::firstFrameMs() {
    const auto all = frames();
    // No frame yet gives -1, which no caller should take for a time.
    if (all.empty()) return -1;
    return std::chrono::duration<double, std::milli>(all.front() - started).count();
}

void StampedProgram::readStamps() {
    std::int64_t ns;
    // A stamp is 8 bytes, and a pipe write that small is atomic, so stamps do not arrive in
    // pieces. End of file, an error or a short read ends the thread.
    while (::read(stampFd_, &ns, sizeof ns) == sizeof ns) {
        // steady_clock is CLOCK_MONOTONIC on Linux, the preload's clock.
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.push_back(Clock::time_point(std::chrono::nanoseconds(ns)));
        stamped_.notify_all();
    }
}

std::vector<double> cpuPercentOver(const std::vector<StampedProgram*>& programs, std::chrono::seconds span) {
    std::vector<double> before;
    for (StampedProgram* p : programs) before.push_back(cpuSecondsOf(p->process().pid()));
    const auto t0 = StampedProgram::Clock::now();
    std::this_thread::sleep_for(span);
    // The real elapsed time is used because a sleep can overrun: 0.5 CPU seconds over 2.0 seconds
    // gives 25 percent.
    const double wall = std::chrono::duration<double>(StampedProgram::Clock::now() - t0).count();
    std::vector<double> percent;
    for (std::size_t i = 0; i < programs.size(); ++i)
        percent.push_back(100.0 * (cpuSecondsOf(programs[i]->process().pid()) - before[i]) / wall);
    // Checked after the second sample, so a program that ended during the span raises an error and
    // no percentages are returned.
    for (StampedProgram* p : programs)
        if (p->process().waitExit(0)) throw std::runtime_error("a program ended during its measurement");
    return percent;
}

std::vector<std::pair<std::string, std::string>> labelledPrograms(int argc, char** argv, int first,
                                                                  const std::string& label) {
    std::vector<std::pair<std::string, std::string>> programs;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t eq = arg.find('=');
        // Only the first '=' splits: "a=b=c" is label "a" and path "b=c", so a bare path
        // containing '=' needs a label.
        if (eq == std::string::npos)
            programs.emplace_back(label, arg);
        else
            programs.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
    }
    return programs;
}
