#include <firmata-client/ofLog.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

// The log's settings are the process's: every part of the kit logs through
// them. The threshold is read on every call (the serial port logs each byte
// at verbose level), so it is an atomic; the sink is shared so that a line
// under way keeps the one it started with while another thread replaces it.
struct LogSettings {
    std::atomic<int> threshold{OF_LOG_WARNING};
    std::mutex sinkLock;
    std::shared_ptr<const ofLogDeviceSink> sink;
};

LogSettings& settings() {
    static LogSettings s;
    return s;
}

std::shared_ptr<const ofLogDeviceSink> currentSink() {
    LogSettings& s = settings();
    std::lock_guard<std::mutex> lock(s.sinkLock);
    return s.sink;
}

bool passes(ofLogLevel level) { return level >= settings().threshold.load(std::memory_order_relaxed); }

// One line to the sink, or to standard output behind `prefix`. What a
// sink throws ends here: the line is dropped, and the caller (any call of
// the kit or the board client) goes on as if the sink had returned.
void write(ofLogLevel level, const char* prefix, std::string_view message, std::string_view device) {
    if (std::shared_ptr<const ofLogDeviceSink> sink = currentSink()) {
        try {
            (*sink)(level, std::string(message), std::string(device));
        } catch (...) {
        }
        return;
    }
    std::fputs(prefix, stdout);
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

void ofSetLogLevel(ofLogLevel level) { settings().threshold.store(level, std::memory_order_relaxed); }

ofLogLevel ofGetLogLevel() { return ofLogLevel(settings().threshold.load(std::memory_order_relaxed)); }

void ofSetLogSink(ofLogDeviceSink sink) {
    std::shared_ptr<const ofLogDeviceSink> next;
    if (sink) next = std::make_shared<const ofLogDeviceSink>(std::move(sink));
    LogSettings& s = settings();
    std::lock_guard<std::mutex> lock(s.sinkLock);
    s.sink = std::move(next);
}

void ofSetLogSink(ofLogSink sink) {
    if (!sink) {
        ofSetLogSink(nullptr);
        return;
    }
    ofSetLogSink(ofLogDeviceSink(
        [two = std::move(sink)](ofLogLevel level, const std::string& message, const std::string&) {
            two(level, message);
        }));
}

void ofSetLogSink(std::nullptr_t) { ofSetLogSink(ofLogDeviceSink()); }

const char* ofLogPrefix(ofLogLevel level) {
    switch (level) {
    case OF_LOG_VERBOSE: return "OF_VERBOSE: ";
    case OF_LOG_NOTICE: return "OF_NOTICE: ";
    case OF_LOG_WARNING: return "OF_WARNING: ";
    case OF_LOG_ERROR: return "OF_ERROR: ";
    case OF_LOG_FATAL_ERROR: return "OF_FATAL_ERROR: ";
    case OF_LOG_SILENT: return "";
    }
    return "";
}

void ofLog(ofLogLevel level, std::string_view message) { ofLog(level, message, std::string_view()); }

void ofLog(ofLogLevel level, std::string_view message, std::string_view device) {
    // A message "at" the silent level is no message.
    if (level == OF_LOG_SILENT || !passes(level)) return;
    write(level, ofLogPrefix(level), message, device);
}

void ofLogPlain(std::string_view line) {
    if (ofGetLogLevel() == OF_LOG_SILENT) return;
    write(OF_LOG_NOTICE, "", line, std::string_view());
}
