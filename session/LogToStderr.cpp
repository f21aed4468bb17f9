#include "LogToStderr.h"

#include <cstdio>
#include <string>

#include <firmata-client/ofLog.h>

LogToStderr::LogToStderr() {
    ofSetLogSink([](ofLogLevel level, const std::string& text) {
        // The listing's lines have no level of their own.
        const std::string line = (level == OF_LOG_NOTICE ? "" : ofLogPrefix(level)) + text + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    });
}

LogToStderr::~LogToStderr() { ofSetLogSink({}); }
