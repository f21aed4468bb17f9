#pragma once
// The platform log.
//
// Each message that passes the threshold is written to standard output as one
// line: the level's prefix ("OF_VERBOSE: ", "OF_NOTICE: ", "OF_WARNING: ",
// "OF_ERROR: ", "OF_FATAL_ERROR: "), the message, and a line break. The
// threshold is fixed at OF_LOG_WARNING: warnings, errors and fatal errors are
// written, verbose and notice messages are dropped. Nothing changes it.

#include <string_view>

enum ofLogLevel {
    OF_LOG_VERBOSE,
    OF_LOG_NOTICE,
    OF_LOG_WARNING,
    OF_LOG_ERROR,
    OF_LOG_FATAL_ERROR,
};

// The level below which messages are dropped (always OF_LOG_WARNING).
ofLogLevel ofGetLogLevel();

// Writes `message` at `level`, if the level passes the threshold. The line is
// flushed at once, so it is seen in order with anything else the process
// prints, even when standard output is a pipe. Taking a view means a literal
// message below the threshold (the serial port's per-byte verbose line)
// costs no string.
void ofLog(ofLogLevel level, std::string_view message);

// The prefix of a level, e.g. "OF_ERROR: ".
const char* ofLogPrefix(ofLogLevel level);
