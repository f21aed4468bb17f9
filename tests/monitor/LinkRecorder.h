#pragma once
// LinkRecorder: everything a program sends over a test's pseudo-terminal,
// recorded with arrival times by a thread of its own.
//
// The thread reads the pty master from construction until stop(), so the
// line never fills up while the test is busy elsewhere (driving the mouse,
// taking screenshots). Before the program under test has opened the slave,
// and after it has closed it, the master reads fail with EIO; the recorder
// just keeps waiting.
//
// messages() splits the byte stream into Firmata messages: each status byte
// (0x80..0xFF) starts a message that takes the data bytes (0x00..0x7F)
// following it. A message still being received is included as far as it has
// arrived.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class LinkRecorder {
public:
    using Clock = std::chrono::steady_clock;

    struct Message {
        std::vector<uint8_t> bytes;
        Clock::time_point at;  // arrival of its status byte
    };

    // Starts reading `masterFd`, which must be non-blocking. The descriptor
    // stays the caller's.
    explicit LinkRecorder(int masterFd);
    ~LinkRecorder() { stop(); }
    LinkRecorder(const LinkRecorder&) = delete;
    LinkRecorder& operator=(const LinkRecorder&) = delete;

    // Stops the reading thread; the master is then the caller's to read.
    void stop();

    // Waits until at least `count` bytes have arrived, up to `timeout`.
    bool waitForBytes(size_t count, std::chrono::milliseconds timeout) const;
    // Waits until `holds` is true of the messages so far, up to `timeout`.
    // It is asked again each time bytes arrive (the waits sleep until then),
    // and its last answer is returned.
    bool waitForMessages(const std::function<bool(const std::vector<Message>&)>& holds,
                         std::chrono::milliseconds timeout) const;

    std::vector<uint8_t> bytes() const;
    std::vector<Message> messages() const;
    // Arrival time of byte `index`, which must have arrived.
    Clock::time_point arrivalOf(size_t index) const;

private:
    void run();
    std::vector<Message> split() const;  // messages(); the caller holds mutex_

    const int master_;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;  // bytes were added
    std::vector<uint8_t> bytes_;
    std::vector<Clock::time_point> times_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
