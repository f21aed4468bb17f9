#pragma once
// The platform log.
//
// By default each message that passes the threshold is written to standard
// output as one line: the level's prefix ("OF_VERBOSE: ", "OF_NOTICE: ",
// "OF_WARNING: ", "OF_ERROR: ", "OF_FATAL_ERROR: "), the message, and a line
// break. The threshold starts at OF_LOG_WARNING: warnings, errors and fatal
// errors are written, verbose and notice messages are dropped.
//
// A program that embeds the kit (and the board client on it) can take the
// log over:
//   - ofSetLogLevel() moves the threshold; OF_LOG_SILENT drops everything.
//   - ofSetLogSink() hands every line that passes to a function instead of
//     standard output: its level and its text without prefix or line
//     break. Lines without a level of their own (the serial port's device
//     listing, ofLogPlain()) come as OF_LOG_NOTICE. An empty function (or
//     nullptr) puts standard output back.
//   - A sink of three arguments (ofLogDeviceSink) also gets the device the
//     line is about: the name its serial port was opened with ("COM2",
//     "/dev/ttyACM0", "tcp://host:port"), as the board client and the port
//     pass it, empty for a line about no device (the device listing, a
//     program's own lines). The texts are the same for both kinds of sink;
//     with two boards, the device tells their lines apart.
// With neither called, the output is exactly the default above. Both may be
// called at any time, from any thread; a line being written meanwhile goes
// to the sink that was set when it began.
//
// A sink that throws: the exception ends at the log. ofLog() and
// ofLogPlain() catch whatever the sink throws and drop it with that one
// line, so no call of the kit or the board client (an I2C call, update(),
// connect()) ever lets it out; the sink stays set and gets the next line.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

enum ofLogLevel {
    OF_LOG_VERBOSE,
    OF_LOG_NOTICE,
    OF_LOG_WARNING,
    OF_LOG_ERROR,
    OF_LOG_FATAL_ERROR,
    // As a threshold only: nothing passes, not even the plain lines.
    OF_LOG_SILENT,
};

// Receives each line that passes the threshold (see above).
using ofLogSink = std::function<void(ofLogLevel level, const std::string& message)>;
// The same, with the device the line is about ("" for none).
using ofLogDeviceSink =
    std::function<void(ofLogLevel level, const std::string& message, const std::string& device)>;

// Messages below `level` are dropped from now on.
void ofSetLogLevel(ofLogLevel level);

// The level below which messages are dropped (OF_LOG_WARNING unless
// ofSetLogLevel() said otherwise).
ofLogLevel ofGetLogLevel();

// Lines go to `sink` from now on; an empty function: to standard output.
void ofSetLogSink(ofLogSink sink);
void ofSetLogSink(ofLogDeviceSink sink);
// Standard output again (ofSetLogSink(nullptr), ofSetLogSink({})).
void ofSetLogSink(std::nullptr_t);

// Writes `message` at `level`, if the level passes the threshold. The line is
// flushed at once, so it is seen in order with anything else the process
// prints, even when standard output is a pipe. Taking a view means a literal
// message below the threshold (the serial port's per-byte verbose line)
// costs no string.
void ofLog(ofLogLevel level, std::string_view message);
// The same for a line about `device` (the name a serial port was opened
// with), which a three-argument sink receives; standard output and a
// two-argument sink get the line exactly as from ofLog() above.
void ofLog(ofLogLevel level, std::string_view message, std::string_view device);

// Writes a line that has no level (the device listing): to standard output
// as it is, with a line break and no prefix, at every threshold but
// OF_LOG_SILENT; to a sink as OF_LOG_NOTICE.
void ofLogPlain(std::string_view line);

// The prefix of a level, e.g. "OF_ERROR: " ("" for OF_LOG_SILENT).
const char* ofLogPrefix(ofLogLevel level);
