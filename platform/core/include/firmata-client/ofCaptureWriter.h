#pragma once
// ofCaptureWriter: records the traffic of one serial link to a capture file
// (format: ofCaptureFormat.h). The serial port calls it at the moment bytes
// cross (ofSerial::setCapture()), so the chunks are exactly what each read()
// returned and each write() took.
//
// Every line goes to the system in one write() as soon as it is complete:
// nothing waits in the program, so a crash or a kill loses at most the line
// being written. The file is not synced, so the cost per line is that of
// copying it into the system's page cache (a few microseconds; see
// BENCHMARKS.md), never a wait for the disk.
//
// A write that fails (the disk is full, the file grew past the process's
// size limit, an I/O error) stops the recording for good with one log line,
//   OF_ERROR: ofCaptureWriter: recording to FILE stopped: REASON
// and every later call does nothing: the program goes on without it. A
// process-wide file size limit would otherwise kill the program with
// SIGXFSZ at that write, so open() sets that signal to be ignored (when it
// has its default action); writes past the limit then fail with EFBIG.
//
// Times are seconds since the link first opened (linkOpened()), on the
// steady clock. Not copyable; one thread, the serial port's.

#include <chrono>
#include <cstddef>
#include <string>

class ofCaptureWriter {
public:
    ofCaptureWriter() = default;
    ~ofCaptureWriter();
    ofCaptureWriter(const ofCaptureWriter&) = delete;
    ofCaptureWriter& operator=(const ofCaptureWriter&) = delete;

    // Creates (or empties) `path` and writes the version line. False with
    // `error` set ("cannot create FILE: REASON") when it cannot.
    bool open(const std::string& path, std::string& error);

    // True from a successful open() until a write fails.
    bool isRecording() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // The events of the link, each written as one line. `baud` is 0 for a
    // network link, which has no line speed.
    void linkOpened(const std::string& device, int baud);
    void linkClosed();
    void received(const unsigned char* bytes, std::size_t size);  // from the board
    void sent(const unsigned char* bytes, std::size_t size);      // to the board

private:
    using Clock = std::chrono::steady_clock;

    double seconds() const;
    void chunk(bool fromBoard, const unsigned char* bytes, std::size_t size);
    // Writes line_ and a line break; stops the recording if that fails.
    void writeLine();
    void stop(int error);

    int fd_ = -1;
    std::string path_;
    bool clockStarted_ = false;
    Clock::time_point start_{};
    std::string line_;  // reused, so a steady stream allocates nothing
};
