/*
 * Prints messages from a fixed level upwards to standard output, one prefixed line each.
 */
#include <firmata-client/ofLog.h>

#include <cstdio>

namespace {
constexpr ofLogLevel kThreshold = OF_LOG_WARNING;
}

ofLogLevel ofGetLogLevel() { return kThreshold; }

const char* ofLogPrefix(ofLogLevel level) {
    switch (level) {
    case OF_LOG_VERBOSE: return "OF_VERBOSE: ";
    case OF_LOG_NOTICE: return "OF_NOTICE: ";
    case OF_LOG_WARNING: return "OF_WARNING: ";
    case OF_LOG_ERROR: return "OF_ERROR: ";
    case OF_LOG_FATAL_ERROR: return "OF_FATAL_ERROR: ";
    }
    return "";
}

void ofLog(ofLogLevel level, std::string_view message) {
    if (level < kThreshold) return;
    std::fputs(ofLogPrefix(level), stdout);
    // A string_view need not end in a null character, so the size decides how much is written.
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
