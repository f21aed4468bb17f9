// The platform log: one prefixed line per message on standard output, with
// verbose and notice messages below the fixed warning threshold.

#include <gtest/gtest.h>

#include <firmata-client/ofLog.h>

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
