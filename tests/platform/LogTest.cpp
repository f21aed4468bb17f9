// The platform log: one prefixed line per message on standard output, with
// verbose and notice messages below the default warning threshold; a sink
// and a threshold of the program's choosing.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <firmata-client/ofLog.h>

namespace {

// Puts the default log back however the test ends.
struct DefaultLogAfterwards {
    ~DefaultLogAfterwards() {
        ofSetLogSink(nullptr);
        ofSetLogLevel(OF_LOG_WARNING);
    }
};

using Lines = std::vector<std::pair<ofLogLevel, std::string>>;

}  // namespace

TEST(Log, WritesPrefixedLinesFromTheWarningLevelOn) {
    struct Case {
        ofLogLevel level;
        const char* written;
    };
    const Case cases[] = {
        {OF_LOG_VERBOSE, ""},
        {OF_LOG_NOTICE, ""},
        {OF_LOG_WARNING, "OF_WARNING: m\n"},
        {OF_LOG_ERROR, "OF_ERROR: m\n"},
        {OF_LOG_FATAL_ERROR, "OF_FATAL_ERROR: m\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        ofLog(c.level, "m");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.written) << "level " << c.level;
    }
    EXPECT_EQ(ofGetLogLevel(), OF_LOG_WARNING);
}

TEST(Log, PrefixesOfEveryLevel) {
    EXPECT_STREQ(ofLogPrefix(OF_LOG_VERBOSE), "OF_VERBOSE: ");
    EXPECT_STREQ(ofLogPrefix(OF_LOG_NOTICE), "OF_NOTICE: ");
    EXPECT_STREQ(ofLogPrefix(OF_LOG_WARNING), "OF_WARNING: ");
    EXPECT_STREQ(ofLogPrefix(OF_LOG_ERROR), "OF_ERROR: ");
    EXPECT_STREQ(ofLogPrefix(OF_LOG_FATAL_ERROR), "OF_FATAL_ERROR: ");
}

TEST(Log, ASinkTakesEveryLineThatPassesWithoutPrefixOrLineBreak) {
    DefaultLogAfterwards restore;
    Lines lines;
    ofSetLogSink([&](ofLogLevel level, const std::string& message) { lines.emplace_back(level, message); });
    testing::internal::CaptureStdout();
    ofLog(OF_LOG_NOTICE, "dropped");
    ofLog(OF_LOG_ERROR, "e");
    ofLogPlain("listing line");  // no level of its own: passes as a notice
    ofSetLogLevel(OF_LOG_VERBOSE);
    ofLog(OF_LOG_VERBOSE, "v");
    ofSetLogLevel(OF_LOG_SILENT);
    ofLog(OF_LOG_FATAL_ERROR, "silenced");
    ofLogPlain("silenced too");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(lines, (Lines{{OF_LOG_ERROR, "e"}, {OF_LOG_NOTICE, "listing line"}, {OF_LOG_VERBOSE, "v"}}));
    EXPECT_EQ(ofGetLogLevel(), OF_LOG_SILENT);

    // An empty function puts standard output back, at the threshold set.
    ofSetLogSink(nullptr);
    ofSetLogLevel(OF_LOG_NOTICE);
    testing::internal::CaptureStdout();
    ofLog(OF_LOG_VERBOSE, "v");
    ofLog(OF_LOG_NOTICE, "n");
    ofLogPlain("plain");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OF_NOTICE: n\nplain\n");
    EXPECT_EQ(lines.size(), 3u);
}

// A sink may log itself, or replace itself, while it runs.
TEST(Log, ASinkMayLogAndReplaceItself) {
    DefaultLogAfterwards restore;
    Lines lines;
    ofSetLogSink([&](ofLogLevel level, const std::string& message) {
        lines.emplace_back(level, message);
        ofSetLogSink([&](ofLogLevel l, const std::string& m) { lines.emplace_back(l, "second " + m); });
        ofLog(OF_LOG_ERROR, "from the sink");
    });
    ofLog(OF_LOG_WARNING, "w");
    EXPECT_EQ(lines, (Lines{{OF_LOG_WARNING, "w"}, {OF_LOG_ERROR, "second from the sink"}}));
}

// A sink of three arguments gets the device a line is about ("" for none),
// and the same texts as one of two.
TEST(Log, AThreeArgumentSinkGetsTheDeviceOfEachLine) {
    DefaultLogAfterwards restore;
    std::vector<std::string> lines;
    ofSetLogSink([&](ofLogLevel level, const std::string& message, const std::string& device) {
        lines.push_back(std::string(ofLogPrefix(level)) + message + " @" + device);
    });
    ofLog(OF_LOG_ERROR, "about a board", "/dev/ttyACM1");
    ofLog(OF_LOG_WARNING, "about none");
    ofLogPlain("listing");
    EXPECT_EQ(lines, (std::vector<std::string>{"OF_ERROR: about a board @/dev/ttyACM1", "OF_WARNING: about none @",
                                               "OF_NOTICE: listing @"}));
    // Standard output and a two-argument sink: the line alone.
    ofSetLogSink({});
    testing::internal::CaptureStdout();
    ofLog(OF_LOG_ERROR, "e", "COM2");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OF_ERROR: e\n");
}

// What a sink throws stays in the log: the call that logged goes on, the
// line is lost, and the sink gets the next one.
TEST(Log, ASinkThatThrowsLetsNothingOut) {
    DefaultLogAfterwards restore;
    int calls = 0;
    ofSetLogSink([&](ofLogLevel, const std::string&) {
        ++calls;
        throw std::runtime_error("the sink failed");
    });
    EXPECT_NO_THROW(ofLog(OF_LOG_ERROR, "first"));
    EXPECT_NO_THROW(ofLogPlain("second"));
    EXPECT_EQ(calls, 2);
}
