#pragma once
// LineReader: the lines a child prints, each stamped with the moment it
// arrived, read by a thread of its own so that the stamp is taken as soon as
// the line is there and not when the meter gets round to it.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class LineReader {
public:
    using Clock = std::chrono::steady_clock;
    struct Line {
        Clock::time_point at;
        std::string text;
    };

    explicit LineReader(int fd);  // reads fd until end of file
    ~LineReader();                // joins the thread (the writer must be gone or stopping)
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Takes lines in order until one satisfies `match` and returns it; lines
    // before it are dropped. False when `timeout` passes or the pipe ends
    // first.
    bool waitFor(const std::function<bool(const std::string&)>& match, Clock::duration timeout, Line& found);
    // Drops every line received so far.
    void discard();
    // Takes every line received so far.
    std::deque<Line> takeAll();

private:
    void run();

    int fd_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Line> lines_;
    bool ended_ = false;
    std::thread thread_;
};
