// The options every program shares and the wording of a failed open: one
// rule and one message each, whatever program parses them.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "LinkOptions.h"
#include "OpenFailure.h"

namespace {

// Holds what one takeLinkOption call gives back, so a test can check the result, the values, the
// message and the position together. `options` starts from the defaults of LinkOptions, so a field
// that the option did not set still shows its default.
struct Parsed {
    OptionTaken taken = OptionTaken::No;
    LinkOptions options;
    std::string error;
    int next = 0;  // where the parser stands after the option
};

// Parses one option only, the first of `words`; whatever follows stays unread. The parser starts
// at index 1 because argv[0] is the program name. `which` masks the options on offer, all of them
// unless a test narrows it.
Parsed take(const std::vector<std::string>& words, unsigned which = LINK_ALL) {
    std::vector<const char*> argv = {"program"};
    // The pointers borrow from the strings in `words`, so `w` has to be a reference: a copy would
    // die at the end of each pass and leave argv dangling.
    for (const std::string& w : words) argv.push_back(w.c_str());
    Parsed p;
    int i = 1;
    p.taken = takeLinkOption(int(argv.size()), argv.data(), i, which, p.options, p.error);
    p.next = i;
    return p;
}

TEST(LinkOptions, TakesEachSharedOptionWithItsValue) {
    Parsed p = take({"--baud", "115200", "COM2"});
    EXPECT_EQ(p.taken, OptionTaken::Yes);
    EXPECT_EQ(p.options.baud, 115200);
    // The index rests on the last word taken, not past it. Here argv is program, --baud, 115200,
    // COM2, so it moves from 1 to 2 and a caller's loop still has to step on to reach COM2. A flag
    // without a value, such as --json below, leaves it at 1.
    EXPECT_EQ(p.next, 2) << "on the value";
    p = take({"--timeout", "0.5"});
    EXPECT_DOUBLE_EQ(p.options.timeoutSeconds, 0.5);
    p = take({"--record", "session.cap"});
    EXPECT_EQ(p.options.record, "session.cap");
    p = take({"--json"});
    EXPECT_EQ(p.taken, OptionTaken::Yes);
    EXPECT_TRUE(p.options.json);
    EXPECT_EQ(p.next, 1);
    EXPECT_TRUE(take({"--quiet"}).options.quiet);
    EXPECT_TRUE(take({"--version"}).options.version);
    // The mask decides: --version belongs to LINK_PROGRAM and --json does not. An option outside
    // the mask gives No rather than Error, which leaves the word free for the program's own
    // parsing.
    EXPECT_EQ(take({"--version"}, LINK_PROGRAM).taken, OptionTaken::Yes);
    EXPECT_EQ(take({"--json"}, LINK_PROGRAM).taken, OptionTaken::No);
    // Only the options the program has; anything else is its own.
    EXPECT_EQ(take({"--timeout", "2"}, LINK_BAUD | LINK_RECORD).taken, OptionTaken::No);
    EXPECT_EQ(take({"--json"}, LINK_BAUD).taken, OptionTaken::No);
    EXPECT_EQ(take({"--watch", "2"}).taken, OptionTaken::No);
    EXPECT_EQ(take({"COM2"}).taken, OptionTaken::No);
}

TEST(LinkOptions, ProgramOptionsSetTheirFlagAndLeaveOtherWords) {
    struct Case {
        std::vector<std::string> words;
        bool taken, quiet, version;
    };
    // The columns after the words are taken, quiet and version. --json and --baud are shared link
    // options, yet they are left alone here: this function knows only the two flags.
    const Case cases[] = {
        {{"--quiet"}, true, true, false},
        {{"--version"}, true, false, true},
        {{"--json"}, false, false, false},
        {{"--baud", "57600"}, false, false, false},
        {{"COM2"}, false, false, false},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"program"};
        for (const std::string& w : c.words) argv.push_back(w.c_str());
        int i = 1;
        bool quiet = false, version = false;
        EXPECT_EQ(takeProgramOption(int(argv.size()), argv.data(), i, quiet, version), c.taken) << c.words[0];
        EXPECT_EQ(quiet, c.quiet) << c.words[0];
        EXPECT_EQ(version, c.version) << c.words[0];
        EXPECT_EQ(i, 1) << c.words[0] << ": neither takes a value";
    }
    // A flag already set stays set.
    std::vector<const char*> argv = {"program", "--version"};
    int i = 1;
    // Starting with quiet already true shows that taking --version writes its own flag and does
    // not reset the other, so flags add up over repeated calls.
    bool quiet = true, version = false;
    EXPECT_TRUE(takeProgramOption(2, argv.data(), i, quiet, version));
    EXPECT_TRUE(quiet);
    EXPECT_TRUE(version);
}

TEST(LinkOptions, RefusesBadValuesWithOneMessageEach) {
    // The whole word must be the number, so a space on either side or a trailing letter is
    // refused. 99999999999 does not fit a 32-bit int. 57601 is a sound number but no line speed,
    // hence its different message. An empty value counts as a missing one. nan needs its own care,
    // since every ordered comparison with it is false, and 86401 is one second more than a day.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--baud", " 57600"}, "bad value for --baud: \" 57600\" (a positive whole number)"},
        {{"--baud", "57600 "}, "bad value for --baud: \"57600 \" (a positive whole number)"},
        {{"--baud", "0"}, "bad value for --baud: \"0\" (a positive whole number)"},
        {{"--baud", "99999999999"}, "bad value for --baud: \"99999999999\" (a positive whole number)"},
        {{"--baud", "57601"}, "--baud 57601: the system offers no such line speed (9600, 57600 and 115200 are)"},
        {{"--baud"}, "--baud needs a value"},
        {{"--baud", ""}, "--baud needs a value"},
        {{"--timeout", " 5"}, "bad value for --timeout: \" 5\" (seconds, more than 0)"},
        {{"--timeout", "5x"}, "bad value for --timeout: \"5x\" (seconds, more than 0)"},
        {{"--timeout", "0"}, "bad value for --timeout: \"0\" (seconds, more than 0)"},
        {{"--timeout", "nan"}, "bad value for --timeout: \"nan\" (seconds, more than 0)"},
        {{"--timeout", "86401"}, "bad value for --timeout: \"86401\" (seconds, more than 0)"},
        {{"--timeout"}, "--timeout needs a value"},
        {{"--record", ""}, "--record needs a file name"},
        {{"--record"}, "--record needs a file name"},
    };
    for (const auto& [words, message] : cases) {
        const Parsed p = take(words);
        EXPECT_EQ(p.taken, OptionTaken::Error) << words.back();
        EXPECT_EQ(p.error, message);
        // A refused value must not reach the options. Comparing with a fresh LinkOptions keeps the
        // check valid if the default speed changes.
        EXPECT_EQ(p.options.baud, LinkOptions{}.baud) << "unchanged";
    }
}

TEST(OpenFailure, OneSentenceForEachProblem) {
    const std::vector<std::tuple<ofSerialOpenProblem, std::string, std::string>> cases = {
        {ofSerialOpenProblem::missing, "COM2", "cannot open /dev/COM2: no such device"},
        {ofSerialOpenProblem::missing, "/dev/ttyACM0", "cannot open /dev/ttyACM0: no such device"},
        {ofSerialOpenProblem::inUse, "/dev/ttyACM0", "/dev/ttyACM0 is in use by another program"},
        {ofSerialOpenProblem::notSerialPort, "/tmp/file", "/tmp/file is not a serial port"},
        {ofSerialOpenProblem::refused, "/dev/ttyS0",
         "cannot open /dev/ttyS0: permission denied (join the group that owns it, often dialout)"},
        {ofSerialOpenProblem::speedRefused, "/dev/ttyS0", "/dev/ttyS0 cannot take 57600 baud (try another --baud)"},
        {ofSerialOpenProblem::none, "/dev/ttyS0", "cannot open /dev/ttyS0"},
        {ofSerialOpenProblem::missing, "tcp://127.0.0.1:3030", "cannot open tcp://127.0.0.1:3030 (the line above says why)"},
        {ofSerialOpenProblem::unusableName, "tcp://board",
         "cannot use tcp://board: no port (the name ends in :PORT, 1 to 65535)"},
        {ofSerialOpenProblem::unusableName, "tcp://no-such-host.invalid:3030",
         "cannot use tcp://no-such-host.invalid:3030: the line above names the problem"},
    };
    // The speed is the same for each row but shows only in the speedRefused sentence.
    for (const auto& [problem, device, text] : cases) EXPECT_EQ(openFailureText(problem, device, 57600), text);
    EXPECT_EQ(deviceShownAs("COM2"), "/dev/COM2");
    EXPECT_EQ(deviceShownAs("tcp-listen://:3030"), "tcp-listen://:3030");
}

}  // namespace

namespace {

// The opening: a capture that cannot be made opens nothing; a device that
// is not there is said in the one wording.
TEST(OpenFailure, OpeningSaysWhyInTheSameWords) {
    LinkOptions options;
    options.record = "/nonexistent-dir/session.cap";
    ofQuorbel board;
    // Output stays captured across both openings. GoogleTest allows one stdout capture at a time,
    // so the checks in between are EXPECTs: an ASSERT that failed would return before the capture
    // is released.
    testing::internal::CaptureStdout();  // the device listing
    // Both the capture file and the device are bad here, so captureRefused shows that the capture
    // is dealt with first.
    LinkOpening opening = openBoardLink(board, "/nonexistent/tty-for-session-test", options);
    EXPECT_TRUE(opening.captureRefused);
    EXPECT_FALSE(opening.opened);
    // Only the path is looked for, which leaves the rest of the sentence free to change.
    EXPECT_NE(opening.why.find("/nonexistent-dir/session.cap"), std::string::npos) << opening.why;
    EXPECT_EQ(board.getLinkState(), ofLinkState::closed);

    // With no capture asked for, the same call gets as far as the device. The board can be used
    // again because the first attempt left its link closed.
    options.record.clear();
    opening = openBoardLink(board, "/nonexistent/tty-for-session-test", options);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(opening.captureRefused);
    EXPECT_FALSE(opening.opened);
    EXPECT_EQ(opening.problem, ofSerialOpenProblem::missing);
    EXPECT_EQ(opening.why, "cannot open /nonexistent/tty-for-session-test: no such device");
}

}  // namespace
