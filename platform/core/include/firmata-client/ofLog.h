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
//     listing, ofLogPlain()) come as OF_LOG_NOTICE. An empty function puts
//     standard output back.
// With neither called, the output is exactly the default above. Both may be
// called at any time, from any thread; a line being written meanwhile goes
// to the sink that was set when it began.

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

// Messages below `level` are dropped from now on.
void ofSetLogLevel(ofLogLevel level);

// The level below which messages are dropped (OF_LOG_WARNING unless
// ofSetLogLevel() said otherwise).
ofLogLevel ofGetLogLevel();

// Lines go to `sink` from now on; an empty function: to standard output.
void ofSetLogSink(ofLogSink sink);

// Writes `message` at `level`, if the level passes the threshold. The line is
// flushed at once, so it is seen in order with anything else the process
// prints, even when standard output is a pipe. Taking a view means a literal
// message below the threshold (the serial port's per-byte verbose line)
// costs no string.
void ofLog(ofLogLevel level, std::string_view message);

// Writes a line that has no level (the device listing): to standard output
// as it is, with a line break and no prefix, at every threshold but
// OF_LOG_SILENT; to a sink as OF_LOG_NOTICE.
void ofLogPlain(std::string_view line);

// The prefix of a level, e.g. "OF_ERROR: " ("" for OF_LOG_SILENT).
const char* ofLogPrefix(ofLogLevel level);
