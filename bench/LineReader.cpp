/*
 * A background thread cuts what it reads from a descriptor into lines and queues them under a
 * mutex; callers drain that queue by waiting for a match, clearing it or taking it whole. The end
 * of input sets a flag that ends waits early.
 */
#include "LineReader.h"

#include <unistd.h>

LineReader::LineReader(int fd) : fd_(fd), thread_([this] { run(); }) {}

LineReader::~LineReader() { thread_.join(); }

void LineReader::run() {
    std::string partial;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        // One stamp per read, taken before locking, so lines completed by the same chunk share it.
        const Clock::time_point now = Clock::now();
        partial.append(buf, std::size_t(n));
        std::size_t end;
        // "ab\ncd" queues "ab" and keeps "cd" until a later read brings its newline.
        while ((end = partial.find('\n')) != std::string::npos) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                lines_.push_back({now, partial.substr(0, end)});
            }
            partial.erase(0, end + 1);
            arrived_.notify_all();
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    arrived_.notify_all();
}

bool LineReader::waitFor(const std::function<bool(const std::string&)>& match, Clock::duration timeout, Line& found) {
    const Clock::time_point deadline = Clock::now() + timeout;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        while (!lines_.empty()) {
            Line line = std::move(lines_.front());
            lines_.pop_front();
            if (match(line.text)) {
                found = std::move(line);
                return true;
            }
        }
        // Checked only with the queue empty, so lines queued before the end still get matched.
        if (ended_) return false;
        if (arrived_.wait_until(lock, deadline) == std::cv_status::timeout && lines_.empty()) return false;
    }
}

void LineReader::discard() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

std::deque<LineReader::Line> LineReader::takeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::deque<Line> taken;
    taken.swap(lines_);
    return taken;
}
