/*
 * A background thread appends what it reads from the pty master to a byte list and to a list of
 * arrival times with the same indexes. One mutex guards both, and each append wakes the waiting
 * callers. Queries return copies, and messages are cut from the bytes anew on each request.
 */
#include "LinkRecorder.h"

#include <poll.h>
#include <unistd.h>

// thread_ must stay the last member declared: run() starts at once and needs the mutex, lists and
// stop flag already constructed.
LinkRecorder::LinkRecorder(int masterFd) : master_(masterFd), thread_([this] { run(); }) {}

void LinkRecorder::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

void LinkRecorder::run() {
    while (!stopping_) {
        pollfd p{master_, POLLIN, 0};
        // The 20 ms limit lets the loop notice stopping_ on a silent line, so stop() can join.
        if (poll(&p, 1, 20) <= 0) continue;
        uint8_t buf[512];
        const ssize_t n = (p.revents & POLLIN) ? read(master_, buf, sizeof buf) : -1;
        if (n <= 0) {
            // No slave open (POLLHUP / EIO): nothing to read until the
            // program opens the line; do not spin meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(mutex_);
        bytes_.insert(bytes_.end(), buf, buf + n);
        times_.insert(times_.end(), size_t(n), now);
        arrived_.notify_all();
    }
}

bool LinkRecorder::waitForBytes(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return bytes_.size() >= count; });
}

bool LinkRecorder::waitForMessages(const std::function<bool(const std::vector<Message>&)>& holds,
                                   std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // holds runs with mutex_ locked, so calling bytes(), messages() or arrivalOf() from it would
    // deadlock.
    return arrived_.wait_for(lock, timeout, [&] { return holds(split()); });
}

std::vector<uint8_t> LinkRecorder::bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

LinkRecorder::Clock::time_point LinkRecorder::arrivalOf(size_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return times_.at(index);
}

std::vector<LinkRecorder::Message> LinkRecorder::messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return split();
}

// The bytes 05 E0 01 00 F7 give {05}, {E0 01 00} and {F7}: a sysex end byte becomes its own
// message.
std::vector<LinkRecorder::Message> LinkRecorder::split() const {
    std::vector<Message> out;
    for (size_t i = 0; i < bytes_.size(); ++i) {
        // Data bytes before any status byte have no message; keep them as
        // one of their own so they cannot go unnoticed.
        if (bytes_[i] >= 0x80 || out.empty()) out.push_back({{}, times_[i]});
        out.back().bytes.push_back(bytes_[i]);
    }
    return out;
}
