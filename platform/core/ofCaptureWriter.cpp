#include <firmata-client/ofCaptureWriter.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <firmata-client/ofCaptureFormat.h>
#include <firmata-client/ofLog.h>

ofCaptureWriter::~ofCaptureWriter() {
    if (fd_ >= 0) ::close(fd_);
}

bool ofCaptureWriter::open(const std::string& path, std::string& error) {
    if (fd_ >= 0) ::close(fd_);
    path_ = path;
    clockStarted_ = false;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    // Past a file size limit, a write fails with EFBIG instead of the signal
    // ending the program. A handler or ignore set by the program stays.
    struct sigaction current {};
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGXFSZ, SIG_IGN);

    line_ = std::string(OF_CAPTURE_MAGIC) + " " + std::to_string(OF_CAPTURE_VERSION);
    writeLine();
    if (fd_ < 0) {
        error = "cannot write to " + path;
        return false;
    }
    return true;
}

double ofCaptureWriter::seconds() const {
    return clockStarted_ ? std::chrono::duration<double>(Clock::now() - start_).count() : 0.0;
}

void ofCaptureWriter::linkOpened(const std::string& device, int baud) {
    if (fd_ < 0) return;
    // The first opening is the capture's time 0.
    const double at = seconds();
    if (!clockStarted_) {
        start_ = Clock::now();
        clockStarted_ = true;
    }
    char head[64];
    std::snprintf(head, sizeof head, "%.6f open %d ", at, baud);
    line_ = head;
    line_ += device;
    writeLine();
}

void ofCaptureWriter::linkClosed() {
    if (fd_ < 0) return;
    char text[48];
    std::snprintf(text, sizeof text, "%.6f close", seconds());
    line_ = text;
    writeLine();
}

void ofCaptureWriter::received(const unsigned char* bytes, std::size_t size) { chunk(true, bytes, size); }

void ofCaptureWriter::sent(const unsigned char* bytes, std::size_t size) { chunk(false, bytes, size); }

void ofCaptureWriter::chunk(bool fromBoard, const unsigned char* bytes, std::size_t size) {
    if (fd_ < 0 || size == 0) return;
    line_.clear();
    ofAppendCaptureChunk(line_, seconds(), fromBoard, bytes, size);
    writeLine();
}

void ofCaptureWriter::writeLine() {
    line_ += '\n';
    const char* data = line_.data();
    std::size_t left = line_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, left);
        if (n > 0) {
            data += n;
            left -= std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A short write followed by this one is the usual way a full disk
        // or a size limit shows: the line stays cut off, and the reader says so.
        stop(n < 0 ? errno : ENOSPC);
        return;
    }
}

void ofCaptureWriter::stop(int error) {
    ::close(fd_);
    fd_ = -1;
    ofLog(OF_LOG_ERROR, "ofCaptureWriter: recording to " + path_ + " stopped: " + std::strerror(error));
}
