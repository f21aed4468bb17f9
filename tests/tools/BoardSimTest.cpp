// firmata-board-sim as its users meet it: a child process, its console lines,
// and the bytes on the host end of its pseudo-terminal.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <firmata-client/ofSevenBit.h>

#include "SimHarness.h"
#include "SlaveView.h"

namespace {
using Bytes = std::vector<uint8_t>;

const Bytes kVersion = {0xF9, 0x02, 0x05};

// F0 79 02 05, "firmata-board-sim" as character pairs, F7.
Bytes firmwareReport() {
    Bytes out = {0xF0, 0x79, 0x02, 0x05};
    for (char c : std::string("firmata-board-sim")) {
        out.push_back(uint8_t(c));
        out.push_back(0);
    }
    out.push_back(0xF7);
    return out;
}

Bytes announcement() {
    Bytes out = kVersion;
    Bytes fw = firmwareReport();
    out.insert(out.end(), fw.begin(), fw.end());
    return out;
}

// A temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/board-sim-test-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

bool isSymlink(const std::string& path) {
    struct stat st{};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string readLink(const std::string& path) {
    char buf[512];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A simulator with a host connected that has already read the announcement.
struct Session {
    explicit Session(std::vector<std::string> args) : sim(args), host(sim.slavePath()) {
        EXPECT_EQ(host.receive(announcement().size(), 5000), announcement());
    }
    SimProcess sim;
    HostLine host;
};
}  // namespace

TEST(BoardSim, AnnouncesOnConnectAndAnswersBothQueries) {
    SimProcess sim({});
    ASSERT_FALSE(sim.slavePath().empty());
    // Nothing may be sent before a host is there to read it: the first bytes
    // a host that comes once the simulator waits for one sees are exactly
    // one announcement.
    ASSERT_FALSE(sim.waitLine("waiting for a host").empty());
    HostLine host(sim.slavePath());
    EXPECT_EQ(host.receive(announcement().size(), 5000), announcement());
    EXPECT_EQ(host.receiveUpToVersion(), Bytes{});

    host.send({0xF9});
    EXPECT_FALSE(sim.waitLine("version request").empty());
    EXPECT_EQ(host.receive(3, 5000), kVersion);
    host.send({0xF0, 0x79, 0xF7});
    EXPECT_FALSE(sim.waitLine("firmware request").empty());
    EXPECT_EQ(host.receive(firmwareReport().size(), 5000), firmwareReport());
}

// An unknown sysex too long to keep.
Bytes longSysEx() {
    Bytes out(1200, 0x01);
    out.front() = 0xF0;
    out.back() = 0xF7;
    return out;
}

TEST(BoardSim, DecodesEveryInboundMessageOnItsOwnLine) {
    // In order: later rows rely on the modes set by earlier ones.
    struct Case {
        Bytes bytes;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{0xF4, 0x30, 0x01}, "] pin 48 mode OUTPUT"},
        {{0x96, 0x01, 0x00}, "] port 6 = 00000001 (pin 48 high)"},
        {{0x96, 0x01, 0x00}, "] port 6 = 00000001 (no change)"},
        {{0x96, 0x00, 0x01}, "] port 6 = 10000000 (pin 48 low)"},  // pin 55 is an analog input
        {{0x95, 0x01, 0x01}, "] port 5 = 10000001 (pin 40 high, pin 47 high)"},
        {{0xF4, 0x08, 0x00}, "] pin 8 mode INPUT"},
        {{0xD1, 0x01}, "] port 1 reporting on"},
        {{0xD1, 0x00}, "] port 1 reporting off"},
        {{0xC3, 0x02}, "] analog 3 reporting on"},
        {{0xC3, 0x00}, "] analog 3 reporting off"},
        {{0xF4, 0x09, 0x04}, "] pin 9 mode SERVO"},
        {{0xE9, 0x25, 0x00}, "] servo 9 = 37"},
        {{0xF0, 0x02, 0x09, 0x33, 0x01, 0xF7}, "] servo 9 = 179"},
        // Pins 0 and 1 are the serial port and list no mode: every mode set
        // on them is refused (SERIAL too), and the monitor's servo goes nowhere.
        {{0xF4, 0x00, 0x04}, "] pin 0 mode SERVO ignored: pin 0 has no SERVO mode"},
        {{0xF4, 0x01, 0x01}, "] pin 1 mode OUTPUT ignored: pin 1 has no OUTPUT mode"},
        {{0xF4, 0x00, 0x0A}, "] pin 0 mode SERIAL ignored: pin 0 has no SERIAL mode"},
        {{0xE0, 0x25, 0x00}, "] pwm 0 = 37 ignored: pin 0 is in mode SERIAL"},
        {{0xF0, 0x00, 0x01, 0x20, 0x04, 0x60, 0x12, 0xF7}, "] servo 1 attach 544..2400 ignored: pin 1 has no SERVO mode"},
        {{0xF4, 0x07, 0x02}, "] pin 7 mode ANALOG ignored: pin 7 has no ANALOG mode"},
        {{0xF4, 0x14, 0x03}, "] pin 20 mode PWM ignored: pin 20 has no PWM mode"},
        {{0xF4, 0x14, 0x06}, "] pin 20 mode I2C"},
        {{0xF4, 0x15, 0x0B}, "] pin 21 mode PULLUP"},
        {{0xF4, 0x07, 0x03}, "] pin 7 mode PWM"},
        {{0xE7, 0x00, 0x01}, "] pwm 7 = 128"},
        {{0xE5, 0x2C, 0x02}, "] pwm 5 = 300 ignored: pin 5 is in mode OUTPUT"},
        {{0xF0, 0x00, 0x09, 0x20, 0x04, 0x60, 0x12, 0xF7}, "] servo 9 attach 544..2400"},
        {{0xF0, 0x01, 0x09, 0xF7}, "] servo 9 detach"},
        {{0xF0, 0x02, 0x09, 0x10, 0x00, 0xF7}, "] servo 9 = 16 ignored: pin 9 is in mode OUTPUT"},
        {{0xF0, 0x71, 0x61, 0x00, 0x62, 0x00, 0x69, 0x7F, 0xF7}, "] string \"ab\\xE9\""},
        {{0xF4, 0x64, 0x01}, "] pin 100 mode OUTPUT ignored: no such pin"},
        {{0xF4, 0x05, 0x20}, "] pin 5 mode 32 ignored: unknown mode"},
        {{0xF0, 0x6D, 0x0D, 0xF7}, "] pin state query 13"},
        {{0xF0, 0x6D, 0x64, 0xF7}, "] pin state query 100 ignored: no such pin"},
        {{0xF0, 0x6D, 0xF7}, "] pin state query ignored: no pin"},
        {{0x9C, 0x01, 0x00}, "] port 12 = 00000001 ignored: no such port"},
        {{0xF0, 0x10, 0x01, 0x82, 0xF7}, "] sysex garbled (status byte 0x82 inside the sysex) ignored"},
        {{0xF0, 0x10, 0x01, 0x02, 0xF7}, "] sysex 0x10 01 02 ignored: unknown command"},
        {{0xF0, 0x02, 0x00, 0xF7}, "] servo write ignored: needs a pin and two value bytes"},
        {{0x05}, "] malformed input skipped: stray data byte 0x05"},
        {{0xE0, 0x05, 0xF9}, "] malformed input skipped: message 0xE0 cut short by 0xF9"},
        {{0xF7}, "] malformed input skipped: END_SYSEX outside a sysex"},
        {{0x85}, "] malformed input skipped: unknown status byte 0x85"},
        {{0xF0, 0xF7}, "] malformed input skipped: empty sysex"},
        {longSysEx(), "] malformed input skipped: sysex longer than 1024 bytes dropped"},
        {{0xFF}, "] system reset"},
        {{0xE7, 0x00, 0x01}, "] pwm 7 = 128 ignored: pin 7 is in mode OUTPUT"},  // the reset undid PWM
    };
    // The old servo sysex as a board that knows it takes it (the standard
    // firmware's answer to it: BoardSimFirmwareTest.cpp).
    Session s({"--legacy-servo"});
    for (const Case& c : cases) {
        s.host.send(c.bytes);
        std::string line = s.sim.waitLine(c.line);
        EXPECT_NE(line.find(c.line), std::string::npos) << "no line \"" << c.line << "\"; last line: " << s.sim.lines().back();
    }
    // Malformed input was never fatal: the board still answers.
    EXPECT_TRUE(s.host.receiveUpToVersion().has_value());
}

TEST(BoardSim, TraceBytesAddsTheRawMessage) {
    Session s({"--trace-bytes"});
    s.host.send({0xF4, 0x30, 0x01, 0xF0, 0x71, 0x41, 0x00, 0xF7});
    EXPECT_FALSE(s.sim.waitLine("pin 48 mode OUTPUT  [F4 30 01]").empty());
    EXPECT_FALSE(s.sim.waitLine("string \"A\"  [F0 71 41 00 F7]").empty());
}

// The modes of each pin in a capability reply (F0 6C ... F7), as
// (mode, resolution) pairs; fails the test on a malformed reply.
std::vector<std::vector<std::pair<int, int>>> capabilities(const Bytes& reply) {
    std::vector<std::vector<std::pair<int, int>>> pins;
    EXPECT_GE(reply.size(), 3u);
    if (reply.size() < 3) return pins;
    EXPECT_EQ(reply[0], 0xF0);
    EXPECT_EQ(reply[1], 0x6C);
    EXPECT_EQ(reply.back(), 0xF7);
    std::vector<std::pair<int, int>> modes;
    for (size_t i = 2; i + 1 < reply.size();) {
        if (reply[i] == 0x7F) {
            pins.push_back(modes);
            modes.clear();
            ++i;
        } else {
            modes.emplace_back(reply[i], reply[i + 1]);
            i += 2;
        }
    }
    EXPECT_TRUE(modes.empty()) << "the last pin has no 7F";
    return pins;
}

// Sends the capability query and reads the reply up to its F7; fails the
// test (and answers what came) if it stops short.
Bytes askCapabilities(const HostLine& host) {
    host.send({0xF0, 0x6B, 0xF7});
    Bytes reply;
    while (reply.empty() || reply.back() != 0xF7) {
        Bytes more = host.receive(1, 5000);
        if (more.size() != 1) {
            ADD_FAILURE() << "the reply stops after " << reply.size() << " bytes";
            break;
        }
        reply.push_back(more[0]);
    }
    return reply;
}

// The modes (and resolutions) of the kinds of pin both boards have.
using Modes = std::vector<std::pair<int, int>>;
// The serial port's pins 0 and 1 list nothing, as on the firmware.
const Modes SERIAL_PIN = {};
const Modes DIGITAL_PIN = {{0, 1}, {1, 1}, {4, 14}, {11, 1}};
const Modes PWM_PIN = {{0, 1}, {1, 1}, {3, 8}, {4, 14}, {11, 1}};
const Modes I2C_PIN = {{0, 1}, {1, 1}, {4, 14}, {6, 1}, {11, 1}};
const Modes ANALOG_PIN = {{0, 1}, {1, 1}, {2, 10}, {4, 14}, {11, 1}};

// What the board's pins can do: the serial port on 0 and 1, PWM on 2..13 and
// 44..46, I2C on 20 and 21, analog inputs on 54..69 (channels 0..15), and the
// digital modes everywhere else; each pin's state as last set.
TEST(BoardSim, DescribesItsPinsLikeABoardOf70Pins) {
    Session s({});
    const auto pins = capabilities(askCapabilities(s.host));
    ASSERT_EQ(pins.size(), 70u);
    const Modes serial = SERIAL_PIN, digital = DIGITAL_PIN, pwm = PWM_PIN, i2c = I2C_PIN, analog = ANALOG_PIN;
    const std::map<int, Modes> expected = {{0, serial}, {1, serial},  {2, pwm},     {13, pwm},    {14, digital},
                                           {20, i2c},   {21, i2c},    {22, digital}, {44, pwm},    {46, pwm},
                                           {47, digital}, {53, digital}, {54, analog}, {69, analog}};
    for (const auto& [pin, modes] : expected) EXPECT_EQ(pins[pin], modes) << "pin " << pin;
    EXPECT_FALSE(s.sim.waitLine("] capability query").empty());

    Bytes mapping = {0xF0, 0x6A};
    mapping.insert(mapping.end(), 54, 0x7F);
    for (int channel = 0; channel < 16; ++channel) mapping.push_back(uint8_t(channel));
    mapping.push_back(0xF7);
    s.host.send({0xF0, 0x69, 0xF7});
    EXPECT_EQ(s.host.receive(mapping.size(), 5000), mapping);
    EXPECT_FALSE(s.sim.waitLine("] analog mapping query").empty());

    // Pin state replies: F0 6E pin mode state.. F7, the state in 7-bit
    // groups, least significant first.
    s.host.send({0xF4, 0x0D, 0x01, 0x91, 0x20, 0x00});  // pin 13 OUTPUT, high
    s.host.send({0xF4, 0x09, 0x04, 0xE9, 0x33, 0x01});  // pin 9 SERVO at 179
    s.host.send({0xF4, 0x03, 0x0B});                    // pin 3 PULLUP: reads high
    s.host.send({0xF4, 0x00, 0x04});                    // refused: lists nothing, stays SERIAL
    ASSERT_FALSE(s.sim.waitLine("pin 0 mode SERVO ignored").empty());
    const std::vector<std::pair<uint8_t, Bytes>> states = {
        {13, {0xF0, 0x6E, 0x0D, 0x01, 0x01, 0xF7}}, {9, {0xF0, 0x6E, 0x09, 0x04, 0x33, 0x01, 0xF7}},
        {3, {0xF0, 0x6E, 0x03, 0x0B, 0x01, 0xF7}},  {0, {0xF0, 0x6E, 0x00, 0x0A, 0x00, 0xF7}},
        {12, {0xF0, 0x6E, 0x0C, 0x01, 0x00, 0xF7}}, {60, {0xF0, 0x6E, 0x3C, 0x02, 0x00, 0xF7}},
    };
    for (const auto& [pin, answer] : states) {
        s.host.send({0xF0, 0x6D, pin, 0xF7});
        EXPECT_EQ(s.host.receive(answer.size(), 5000), answer) << "pin " << int(pin);
        EXPECT_FALSE(s.sim.waitLine("] pin state query " + std::to_string(pin)).empty());
    }
}

// Splits a stream of analog readings into (input, value) pairs; fails on any
// other byte. The stream may start in the middle of a reading (the line is
// paced in chunks of any size), so data bytes before the first status byte
// are skipped.
std::vector<std::pair<int, int>> analogReadings(const Bytes& bytes) {
    std::vector<std::pair<int, int>> out;
    size_t i = 0;
    while (i < bytes.size() && bytes[i] < 0x80) ++i;
    for (; i + 2 < bytes.size(); i += 3) {
        EXPECT_EQ(bytes[i] & 0xF0, 0xE0) << "byte " << i;
        if ((bytes[i] & 0xF0) != 0xE0) break;
        out.emplace_back(bytes[i] & 0x0F, ofValue14(bytes[i + 1], bytes[i + 2]));
    }
    return out;
}

TEST(BoardSim, AnalogStreamStaysInRangeAndMovesEveryInputDifferently) {
    Session s({"--seed", "7"});
    for (int a = 0; a < 8; ++a) s.host.send({uint8_t(0xC0 | a), 0x02});
    ASSERT_TRUE(s.host.receiveUpToVersion().has_value());  // all eight report from here on
    auto start = SteadyClock::now();
    Bytes bytes = s.host.receiveFor(2000);
    double elapsedMs = msBetween(start, SteadyClock::now());
    std::map<int, std::vector<int>> perInput;
    for (auto [input, value] : analogReadings(bytes)) {
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 1023);
        perInput[input].push_back(value);
    }
    ASSERT_EQ(perInput.size(), 8u) << "only the reporting inputs send";
    std::set<std::vector<int>> distinct;
    for (auto& [input, values] : perInput) {
        // One reading every 19 ms is about 105 in 2 s; allow a loaded machine
        // to fall well behind, but never to send more often than asked.
        EXPECT_GE(values.size(), 40u) << "input " << input;
        EXPECT_LE(double(values.size()), elapsedMs / 19 + 10) << "input " << input;
        EXPECT_GT(*std::max_element(values.begin(), values.end()) - *std::min_element(values.begin(), values.end()), 5)
            << "input " << input << " does not move";
        // Smooth: no jump between neighbouring readings beyond what the
        // fastest wave can do in a few samples.
        for (size_t i = 1; i < values.size(); ++i) EXPECT_LT(std::abs(values[i] - values[i - 1]), 200) << "input " << input;
        values.resize(30);
        distinct.insert(values);
    }
    EXPECT_EQ(distinct.size(), 8u) << "two inputs move alike";
}

TEST(BoardSim, NeverSendsFasterThanTheLine) {
    // Sixteen inputs every millisecond ask for 48000 bytes/s.
    Session s({"--interval", "1"});
    for (int a = 0; a < 16; ++a) s.host.send({uint8_t(0xC0 | a), 0x01});
    ASSERT_TRUE(s.host.receiveUpToVersion().has_value());  // all sixteen report from here on
    auto start = SteadyClock::now();
    Bytes bytes = s.host.receiveFor(2000);
    double seconds = msBetween(start, SteadyClock::now()) / 1000.0;
    EXPECT_LE(double(bytes.size()), 5760.0 * seconds + 64) << "over " << seconds << " s";
    EXPECT_GE(double(bytes.size()), 0.3 * 5760.0 * seconds) << "the line is starved";
}

TEST(BoardSim, Pin8TogglesOnlyAsAReportingInput) {
    Session s({"--toggle", "150"});
    s.host.send({0xF4, 0x08, 0x00});  // INPUT, port 1 not yet reporting
    EXPECT_TRUE(s.host.receiveFor(500).empty());

    s.host.send({0xD1, 0x01});
    // Switching reporting on reports the port at once (pin 8 starts low),
    // then every toggle reports it again.
    EXPECT_EQ(s.host.receive(3, 5000), (Bytes{0x91, 0x00, 0x00}));
    Bytes toggles = s.host.receive(12, 5000);
    EXPECT_EQ(toggles, (Bytes{0x91, 0x01, 0x00, 0x91, 0x00, 0x00, 0x91, 0x01, 0x00, 0x91, 0x00, 0x00}));
    EXPECT_FALSE(s.sim.waitLine("sent port 1 = 00000001 (pin 8 high)").empty());

    s.host.send({0xF4, 0x08, 0x01});  // OUTPUT: no more toggles
    ASSERT_TRUE(s.host.receiveUpToVersion().has_value());  // toggles sent before it
    // Toggles are timed: more than three toggle periods with none.
    EXPECT_TRUE(s.host.receiveFor(500).empty());
}

TEST(BoardSim, Pin8TogglesOnceASecondByDefault) {
    Session s({});
    s.host.send({0xF4, 0x08, 0x00, 0xD1, 0x01});
    ASSERT_EQ(s.host.receive(3, 5000), (Bytes{0x91, 0x00, 0x00}));
    ASSERT_EQ(s.host.receive(3, 5000), (Bytes{0x91, 0x01, 0x00}));
    auto first = SteadyClock::now();
    ASSERT_EQ(s.host.receive(3, 5000), (Bytes{0x91, 0x00, 0x00}));
    EXPECT_GE(msBetween(first, SteadyClock::now()), 900.0);
}

TEST(BoardSim, ScriptSendsOnlyItsStepsOnTimeForEveryHost) {
    TempDir dir;
    std::string script = dir.file("steps.txt");
    std::ofstream(script) << "# two steps\n"
                             "400 E3 7F 07   # analog 3 = 1023\n"
                             "\n"
                             "0   F0 79 02 05 41 00 F7\n";
    SimProcess sim({"--script", script});
    for (int connection = 0; connection < 2; ++connection) {
        HostLine host(sim.slavePath());
        auto start = SteadyClock::now();
        EXPECT_EQ(host.receive(7, 5000), (Bytes{0xF0, 0x79, 0x02, 0x05, 0x41, 0x00, 0xF7}));
        host.send({0xF9});  // not answered in script mode
        EXPECT_EQ(host.receive(3, 5000), (Bytes{0xE3, 0x7F, 0x07}));
        EXPECT_GE(msBetween(start, SteadyClock::now()), 380.0) << "a step went early";
        EXPECT_FALSE(sim.waitLine("version request (not answered: script mode)").empty());
        EXPECT_FALSE(sim.waitLine("script done").empty());
        EXPECT_TRUE(host.receiveFor(300).empty());
        host.close();
        EXPECT_FALSE(sim.waitLine("host hung up, waiting for a new connection").empty());
    }
}

TEST(BoardSim, RejectsABadScriptWithItsLine) {
    TempDir dir;
    struct Case {
        std::string text, message;
    };
    const std::vector<Case> cases = {
        {"0 F9\nsoon F9\n", ":2: expected a time in milliseconds"},
        {"0 F9 1G\n", ":1: expected a hexadecimal byte"},
        {"0 F9 123\n", ":1: expected a hexadecimal byte"},
        {"# only a time\n100\n", ":2: no bytes after the time"},
    };
    for (const Case& c : cases) {
        std::string script = dir.file("bad.txt");
        std::ofstream(script) << c.text;
        std::string command = std::string(BOARD_SIM_PROGRAM) + " --script " + script + " 2>&1";
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[512] = {};
        size_t n = fread(buf, 1, sizeof buf - 1, p);
        int status = pclose(p);
        EXPECT_NE(std::string(buf, n).find(c.message), std::string::npos) << buf;
        EXPECT_EQ(WEXITSTATUS(status), 2) << c.text;
    }
}

TEST(BoardSim, HangUpDropsUnreadOutputAndWaitsForTheNextHost) {
    SimProcess sim({});
    {
        HostLine host(sim.slavePath());
        ASSERT_FALSE(sim.waitLine("host connected").empty());
        for (int a = 0; a < 16; ++a) host.send({uint8_t(0xC0 | a), 0x01});
        ASSERT_FALSE(sim.waitLine("analog 15 reporting on").empty());
        // Readings pile up unread: 2 KiB of them waiting on the line.
        SlaveView line(sim.slavePath());
        ASSERT_TRUE(line.waitFor(2048, 5000));
    }
    EXPECT_FALSE(sim.waitLine("host hung up, waiting for a new connection").empty());
    // The next host starts clean: a fresh announcement, no stale readings,
    // and the board is reset, so nothing streams until it asks.
    HostLine host(sim.slavePath());
    EXPECT_FALSE(sim.waitLine("host connected").empty());
    EXPECT_EQ(host.receive(announcement().size(), 5000), announcement());
    EXPECT_EQ(host.receiveUpToVersion(), Bytes{});
}

TEST(BoardSim, OnceExitsAtTheFirstHangUp) {
    SimProcess sim({"--once"});
    {
        HostLine host(sim.slavePath());
        ASSERT_FALSE(sim.waitLine("host connected").empty());
        host.send({0xF4, 0x30, 0x01});
        ASSERT_FALSE(sim.waitLine("pin 48 mode OUTPUT").empty());
    }
    EXPECT_EQ(sim.waitExit(), 0);
    EXPECT_FALSE(sim.waitLine("host hung up, exiting (--once)").empty());
}

TEST(BoardSim, StopSignalsExitCleanlyAndRemoveTheLink) {
    for (int sig : {SIGINT, SIGTERM}) {
        TempDir dir;
        std::string link = dir.file("COM2");
        SimProcess sim({"--link", link});
        ASSERT_FALSE(sim.slavePath().empty());
        EXPECT_FALSE(sim.waitLine("] link " + link + " -> " + sim.slavePath()).empty());
        EXPECT_EQ(readLink(link), sim.slavePath());
        {
            HostLine host(link);  // the link works as a device name
            EXPECT_EQ(host.receive(3, 5000), kVersion);
        }
        sim.signal(sig);
        EXPECT_EQ(sim.waitExit(), 0) << "signal " << sig;
        EXPECT_FALSE(isSymlink(link)) << "signal " << sig;
    }
}

TEST(BoardSim, LinkReplacesOnlyAnOldPtyLink) {
    TempDir dir;
    std::string path = dir.file("COM2");

    // Refused: a regular file, a symlink elsewhere. Both stay as they were.
    std::ofstream(path) << "keep me";
    {
        SimProcess sim({"--link", path});
        EXPECT_EQ(sim.waitExit(), 1);
    }
    EXPECT_EQ(readFile(path), "keep me");
    unlink(path.c_str());
    ASSERT_EQ(symlink(dir.file("elsewhere").c_str(), path.c_str()), 0);
    {
        SimProcess sim({"--link", path});
        EXPECT_EQ(sim.waitExit(), 1);
    }
    EXPECT_EQ(readLink(path), dir.file("elsewhere"));
    unlink(path.c_str());

    // Replaced: a dangling link into /dev/pts/ (left by a killed simulator).
    ASSERT_EQ(symlink("/dev/pts/4242", path.c_str()), 0);
    {
        SimProcess sim({"--link", path});
        EXPECT_FALSE(sim.waitLine("replaced old link " + path).empty());
        EXPECT_EQ(readLink(path), sim.slavePath());
        sim.signal(SIGTERM);
        EXPECT_EQ(sim.waitExit(), 0);
    }
    EXPECT_FALSE(isSymlink(path));

    // Not removed at exit once someone else has replaced it.
    {
        SimProcess sim({"--link", path});
        ASSERT_FALSE(sim.waitLine("] link ").empty());
        unlink(path.c_str());
        ASSERT_EQ(symlink("/dev/pts/4243", path.c_str()), 0);
        sim.signal(SIGTERM);
        EXPECT_EQ(sim.waitExit(), 0);
    }
    EXPECT_EQ(readLink(path), "/dev/pts/4243");
}

// With --board uno the simulator is a 20-pin board: the serial port on 0
// and 1, PWM on 3, 5, 6, 9, 10 and 11, I2C on 18 and 19, analog channels
// 0..5 on pins 14..19. It refuses what lies beyond (pin 20, port 3, analog
// input 6) and streams the six analog inputs as the large board streams
// its sixteen.
TEST(BoardSim, BoardUnoIsABoardOf20Pins) {
    Session s({"--board", "uno", "--seed", "3"});
    const auto pins = capabilities(askCapabilities(s.host));
    ASSERT_EQ(pins.size(), 20u);
    const Modes serial = SERIAL_PIN, digital = DIGITAL_PIN, pwm = PWM_PIN, analog = ANALOG_PIN;
    const Modes analogI2c = {{0, 1}, {1, 1}, {2, 10}, {4, 14}, {6, 1}, {11, 1}};
    const Modes expected[20] = {serial,  serial,  digital, pwm,    digital, pwm,    pwm,       digital,  digital,  pwm,
                                pwm,     pwm,     digital, digital, analog, analog, analog,   analog,   analogI2c, analogI2c};
    for (int pin = 0; pin < 20; ++pin) EXPECT_EQ(pins[pin], expected[pin]) << "pin " << pin;

    Bytes mapping = {0xF0, 0x6A};
    mapping.insert(mapping.end(), 14, 0x7F);
    for (int channel = 0; channel < 6; ++channel) mapping.push_back(uint8_t(channel));
    mapping.push_back(0xF7);
    s.host.send({0xF0, 0x69, 0xF7});
    EXPECT_EQ(s.host.receive(mapping.size(), 5000), mapping);

    // After a reset the pins below 14 are outputs, the analog pins ANALOG.
    s.host.send({0xF0, 0x6D, 0x0D, 0xF7, 0xF0, 0x6D, 0x0E, 0xF7});
    EXPECT_EQ(s.host.receive(12, 5000), (Bytes{0xF0, 0x6E, 0x0D, 0x01, 0x00, 0xF7, 0xF0, 0x6E, 0x0E, 0x02, 0x00, 0xF7}));

    s.host.send({0xF4, 0x14, 0x01});  // pin 20
    EXPECT_FALSE(s.sim.waitLine("pin 20 mode OUTPUT ignored: no such pin").empty());
    s.host.send({0xF4, 0x0D, 0x03});  // pin 13 has no PWM here
    EXPECT_FALSE(s.sim.waitLine("pin 13 mode PWM ignored: pin 13 has no PWM mode").empty());
    s.host.send({0xD3, 0x01});
    EXPECT_FALSE(s.sim.waitLine("port 3 reporting on ignored: no such port").empty());
    s.host.send({0xF0, 0x6D, 0x14, 0xF7});
    EXPECT_FALSE(s.sim.waitLine("pin state query 20 ignored: no such pin").empty());

    for (int a = 0; a < 7; ++a) s.host.send({uint8_t(0xC0 | a), 0x02});
    EXPECT_FALSE(s.sim.waitLine("analog 6 reporting on ignored: no such analog input").empty());
    ASSERT_TRUE(s.host.receiveUpToVersion().has_value());
    std::map<int, std::set<int>> perInput;
    for (auto [input, value] : analogReadings(s.host.receiveFor(1000))) perInput[input].insert(value);
    ASSERT_EQ(perInput.size(), 6u) << "inputs 0..5 report, and only they";
    for (const auto& [input, values] : perInput) {
        EXPECT_LT(input, 6);
        EXPECT_GT(values.size(), 3u) << "input " << input << " does not move";
    }
}
