// firmata-decode as its users meet it: a capture file in, the messages out,
// as text or JSON, filtered, with broken bytes marked and the exit status
// saying whether anything was broken.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LoopbackSocket.h"
#include "RunProgram.h"
#include "SimHarness.h"
#include "TempFile.h"

namespace {
// A capture with a message cut short, a stray byte, a line that cannot be
// read, a message the link's closing cut off and a last line cut off.
const char* const kDamaged =
    "firmata-capture 1\n"
    "0.000000 open 57600 /dev/pts/3\n"
    "0.001000 board F9 02\n"
    "0.002000 board 05 E3 7F\n"
    "1.003000 host F4 30\n"
    "1.004000 board F9 02 05 42\n"
    "1.005000 host 01 C3\n"
    "2.006000 board zz\n"
    "2.007000 close\n"
    "2.008000 board E3";

// What firmata-decode prints for it, line by line.
const std::vector<std::string> kDecoded = {
    "   0.000 link   open /dev/pts/3 at 57600 baud\n",
    "   0.002 board  REPORT_VERSION 2.5\n",
    "   0.002 board  E3 7F  error: message 0xE3 cut short by 0xF9\n",
    "   1.004 board  REPORT_VERSION 2.5\n",
    "   1.004 board  42  error: stray data byte 0x42\n",
    "   1.005 host   SET_PIN_MODE 48 OUTPUT\n",
    "   2.006 file   line 8 skipped: not a byte in hexadecimal: \"zz\"\n",
    "   1.005 host   C3  cut off: message 0xC3 cut off by the link closing\n",
    "   2.007 link   close\n",
    "   2.008 file   line 10 skipped: cut off: the last line has no line break (the recording ended while writing "
    "it)\n",
};

// The lines of kDecoded from `first` to `last`, those of the board's left out
// when `withBoard` is false.
std::string decodedLines(size_t first, size_t last, bool withBoard = true) {
    std::string text;
    // Both ends are included, so decodedLines(3, 4) gives two lines. The filter looks for the
    // sender column in the text itself, which leaves the link, host and file lines in place and in
    // order.
    for (size_t i = first; i <= last; ++i)
        if (withBoard || kDecoded[i].find(" board ") == std::string::npos) text += kDecoded[i];
    return text;
}

ProgramResult decode(const std::vector<std::string>& args) { return runProgram(FIRMATA_DECODE, args, 20000); }
}  // namespace

TEST(Decode, ADamagedCaptureIsPrintedWithEveryFaultMarked) {
    // The expected order is that in which each message is settled, not that of the time stamps. E3
    // 7F carries 0.002, when its last byte came, but is reported only once the F9 at 1.004
    // interrupts it. The lone C3 from 1.005 stays pending until the close, so it follows the file
    // fault at 2.006. Each end is assembled separately: the host's F4 30 is completed by 01 at
    // 1.005 although board bytes lie in between.
    TempFile capture(kDamaged);
    const ProgramResult r = decode({capture.path});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(r.out, decodedLines(0, kDecoded.size() - 1));
}

TEST(Decode, OneEndOrATimeRangeIsKeptAndJsonHasTheSameMessages) {
    TempFile capture(kDamaged);
    const ProgramResult host = decode({capture.path, "--from", "host"});
    EXPECT_EQ(host.exitStatus, 1);  // the file's bad lines are shown whatever the end
    // Drops entries 1 to 4 of kDecoded, all from the board, and keeps the link events and both
    // skipped file lines.
    EXPECT_EQ(host.out, decodedLines(0, kDecoded.size() - 1, false));

    const ProgramResult range = decode({capture.path, "--since", "1", "--until", "1.0045"});
    EXPECT_EQ(range.exitStatus, 1);
    // The limits apply to the printed stamp: E3 7F is left out because it is stamped 0.002, even
    // though the byte that exposes it arrives at 1.004, inside the range. The stray 0x42 is in the
    // range, the unreadable file lines at 2.006 and 2.008 are not.
    EXPECT_EQ(range.out, decodedLines(3, 4));

    const ProgramResult json = decode({capture.path, "--json", "--until", "1.0045"});
    std::istringstream lines(json.out);
    std::vector<nlohmann::json> objects;
    // The output is one JSON object per line, not one array. A line that is not valid JSON makes
    // parse throw, which fails the test.
    for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
    // With no --since this covers entries 0 to 4 of kDecoded. It has to be an ASSERT, since the
    // checks below index into the vector.
    ASSERT_EQ(objects.size(), 5u) << json.out;
    EXPECT_EQ(objects[0], nlohmann::json::parse(
                              R"({"time":0.0,"from":"link","line":2,"event":"open","device":"/dev/pts/3","baud":57600})"));
    EXPECT_EQ(objects[1], nlohmann::json::parse(R"({"time":0.002,"from":"board","line":4,"message":"REPORT_VERSION",
        "text":"REPORT_VERSION 2.5","bytes":"F9 02 05","major":2,"minor":5})"));
    EXPECT_EQ(objects[2]["message"], nullptr);
    EXPECT_EQ(objects[2]["bytes"], "E3 7F");
    EXPECT_EQ(objects[2]["error"], "message 0xE3 cut short by 0xF9");
}

TEST(Decode, BadCommandLinesAndFilesHaveTheirOwnStatus) {
    TempFile notACapture("hello\n");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{}, 64, "no capture FILE given"},
        {{"a", "b"}, 64, "only one FILE"},
        {{"a", "--from", "both"}, 64, "bad value for --from: \"both\" (board or host)"},
        {{"a", "--since", "-1"}, 64, "bad value for --since"},
        {{"a", "--until"}, 64, "--until needs a value"},
        {{"a", "--frobnicate"}, 64, "unknown option --frobnicate"},
        {{"/nonexistent.cap"}, 2, "cannot read /nonexistent.cap: No such file or directory"},
        {{notACapture.path}, 2, "not a capture file"},
        {{"/"}, 2, "cannot read /: Is a directory"},
        {{"--help"}, 0, "CAPTURE FILE FORMAT"},
    };
    // The rows naming "a" expect 64 and not 2, so a bad command line has to be reported ahead of
    // any trouble with reading the file.
    for (const auto& c : cases) {
        const ProgramResult r = decode(c.args);
        EXPECT_EQ(r.exitStatus, c.status) << c.message;
        // Both streams are searched together, so a row does not fix whether its message goes to
        // standard output or standard error.
        EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    }
}

TEST(Decode, AProbeSessionRecordedWithTheSimulatorDecodesWhole) {
    SimProcess sim({});
    ASSERT_FALSE(sim.slavePath().empty());
    TempFile capture("");
    const ProgramResult probe =
        runProgram(PROBE_PROGRAM, {sim.slavePath(), "--record", capture.path, "--timeout", "20"}, 60000);
    ASSERT_EQ(probe.exitStatus, 0) << probe.out << probe.err;
    // Status 0 here, against 1 for the damaged capture, means that the whole recording decoded
    // with no broken bytes.
    const ProgramResult r = decode({capture.path});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    // Only the opening has a predictable time, 0.000. The other entries start at the sender column
    // because their times differ from run to run.
    const std::vector<std::string> lines = {"   0.000 link   open " + sim.slavePath() + " at 57600 baud\n",
                                            " host   REPORT_VERSION request\n", " host   REPORT_FIRMWARE request\n",
                                            " board  REPORT_VERSION 2.5\n",
                                            " board  REPORT_FIRMWARE 2.5 firmata-board-sim\n", " link   close\n"};
    // Each line only has to occur somewhere; their order is not checked.
    for (const std::string& line : lines)
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;

    const ProgramResult refused =
        runProgram(PROBE_PROGRAM, {sim.slavePath(), "--record", "/nonexistent-dir/p.cap"}, 60000);
    EXPECT_EQ(refused.exitStatus, 73);
    EXPECT_NE(refused.err.find("firmata-probe: cannot create /nonexistent-dir/p.cap: No such file or directory"),
              std::string::npos)
        << refused.err;
}

// On a network link the same recording: the opening names the network
// device and has no baud rate.
TEST(Decode, AProbeSessionOverTheNetworkIsRecordedToo) {
    // The port is picked up front because the simulator and the probe must be given the same
    // endpoint.
    const std::string endpoint = "127.0.0.1:" + std::to_string(freeLoopbackPort());
    SimProcess sim({"--tcp-listen", endpoint, "--once"}, "] listening on ");
    TempFile capture("");
    const ProgramResult probe =
        runProgram(PROBE_PROGRAM, {"tcp://" + endpoint, "--record", capture.path, "--timeout", "20"}, 60000);
    ASSERT_EQ(probe.exitStatus, 0) << probe.out << probe.err;
    const ProgramResult r = decode({capture.path, "--json", "--until", "0"});
    // Other events may share time 0, so just the first output line is compared. This is a
    // comparison of text, unlike the parsed one above, so it also fixes the order of the keys.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              R"({"time":0.0,"from":"link","line":2,"event":"open","device":"tcp://)" + endpoint + R"(","baud":0})");
    // Decoded again without --until, as the firmware reply comes after the opening.
    EXPECT_NE(decode({capture.path}).out.find(" board  REPORT_FIRMWARE 2.5 firmata-board-sim\n"), std::string::npos);
}
