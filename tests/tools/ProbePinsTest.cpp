// firmata-probe's pin modes (--pins, --check-monitor, --json) against the
// simulated board: as a process on the simulator's pty, with scripted boards
// for the replies a real board might get wrong, and the pin survey
// in-process on a client whose pins the test sets first.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "BoardSurvey.h"
#include <firmata-client/firmataProtocol.h>
#include "RunProgram.h"
#include "SimHarness.h"
#include "TempFile.h"
#include <firmata-client/ofQuorbel.h>

namespace {

using nlohmann::json;

const std::string kProbe = PROBE_PROGRAM;
// Generous against a loaded machine: a run that answers ends long before.
constexpr int kRunLimitMs = 60000;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> split(const std::string& text);

// The table's rows by pin number, each split into its columns at white
// space; the header row under -1.
std::map<int, std::vector<std::string>> tableRows(const std::string& out) {
    std::map<int, std::vector<std::string>> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> columns = split(line);
        if (columns == split("pin modes analog mode state")) rows[-1] = columns;
        else if (!columns.empty() && columns[0].find_first_not_of("0123456789") == std::string::npos)
            rows[std::stoi(columns[0])] = columns;
    }
    return rows;
}

std::vector<std::string> split(const std::string& text) {
    std::istringstream words(text);
    std::vector<std::string> out;
    for (std::string w; words >> w;) out.push_back(w);
    return out;
}

std::vector<std::string> linesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (contains(line, part)) out.push_back(line);
    return out;
}

// A script line: "MS" and the bytes in hex.
std::string step(int ms, const std::vector<int>& bytes) {
    std::string line = std::to_string(ms);
    char buf[4];
    for (int b : bytes) {
        std::snprintf(buf, sizeof buf, " %02X", b);
        line += buf;
    }
    return line + "\n";
}

// The version and a firmware report ("A" 2.5), at once.
const std::string kAnnounce = step(0, {0xF9, 2, 5}) + step(0, {0xF0, 0x79, 2, 5, 'A', 0, 0xF7});

// A capability reply from per-pin lists of (mode, resolution) pairs.
std::vector<int> capabilityReply(const std::vector<std::vector<int>>& pins) {
    std::vector<int> out = {0xF0, 0x6C};
    for (const auto& modes : pins) {
        out.insert(out.end(), modes.begin(), modes.end());
        out.push_back(0x7F);
    }
    out.push_back(0xF7);
    return out;
}

// An analog mapping reply: `pins` entries, the last `channels` of them
// analog channels 0, 1, ...
std::vector<int> mappingReply(int pins, int channels) {
    std::vector<int> out = {0xF0, 0x6A};
    for (int pin = 0; pin < pins; ++pin) out.push_back(pin < pins - channels ? 0x7F : pin - (pins - channels));
    out.push_back(0xF7);
    return out;
}

// A board of `pins` pins, each INPUT, OUTPUT and SERVO, the last `channels`
// of them also ANALOG with those channels.
std::string boardScript(int pins, int channels) {
    std::vector<std::vector<int>> modes;
    for (int pin = 0; pin < pins; ++pin) {
        std::vector<int> m = {0, 1, 1, 1, 4, 14};
        if (pin >= pins - channels) m.insert(m.end(), {2, 10});
        modes.push_back(m);
    }
    return kAnnounce + step(0, capabilityReply(modes)) + step(0, mappingReply(pins, channels));
}

TEST(ProbePins, TableOfTheSimulatedBoard) {
    SimProcess sim({});
    ASSERT_FALSE(sim.slavePath().empty());
    ProgramResult r = runProgram(kProbe, {sim.slavePath(), "--pins", "--timeout", "20"}, kRunLimitMs);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "\nprotocol 2.5, firmware firmata-board-sim 2.5\n")) << r.out;

    auto rows = tableRows(r.out);
    ASSERT_EQ(rows.size(), 71u) << "a header and 70 pins:\n" << r.out;
    EXPECT_EQ(rows[-1], split("pin modes analog mode state"));
    const std::map<int, std::string> expected = {
        {0, "0 (none) - SERIAL 0"},  // the serial port lists no mode
        {3, "3 INPUT(1) OUTPUT(1) PWM(8) SERVO(14) PULLUP(1) - OUTPUT 0"},
        {13, "13 INPUT(1) OUTPUT(1) PWM(8) SERVO(14) PULLUP(1) - OUTPUT 0"},
        {20, "20 INPUT(1) OUTPUT(1) SERVO(14) I2C(1) PULLUP(1) - OUTPUT 0"},
        {48, "48 INPUT(1) OUTPUT(1) SERVO(14) PULLUP(1) - OUTPUT 0"},
        {54, "54 INPUT(1) OUTPUT(1) ANALOG(10) SERVO(14) PULLUP(1) 0 ANALOG 0"},
    };
    for (const auto& [pin, row] : expected) EXPECT_EQ(rows[pin], split(row)) << "pin " << pin;
    // The analog mapping: pins 54..69 are channels 0..15, no other pin is one.
    for (int pin = 0; pin < 70; ++pin) {
        ASSERT_GE(rows[pin].size(), 5u) << "pin " << pin;
        const std::string& analog = rows[pin][rows[pin].size() - 3];
        EXPECT_EQ(analog, pin < 54 ? "-" : std::to_string(pin - 54)) << "pin " << pin;
    }
    // The simulator's trace names each query.
    EXPECT_FALSE(sim.waitLine("] capability query").empty());
    EXPECT_FALSE(sim.waitLine("] analog mapping query").empty());
    EXPECT_FALSE(sim.waitLine("] pin state query 69").empty());
}

// A board that another program left streaming all 16 analog inputs at 1 ms
// with a continuous I2C read: its 64-byte receive buffer overflows under a
// burst of questions, and the probe's paced survey still learns every pin.
TEST(ProbePins, EveryPinOfABoardThatStreamsAtOneMillisecond) {
    SimProcess sim({"--running"});
    {
        HostLine other(sim.slavePath());
        std::vector<uint8_t> flood = {0xF0, 0x7A, 0x01, 0x00, 0xF7, 0xF0, 0x78, 0x00, 0x00, 0xF7,
                                      0xF0, 0x76, 0x50, 0x10, 0x00, 0x00, 0x04, 0x00, 0xF7};
        for (int input = 0; input < 16; ++input) flood.insert(flood.end(), {uint8_t(0xC0 | input), 0x01});
        other.send(flood);
        ASSERT_FALSE(sim.waitLine("analog 15 reporting on").empty());
    }
    ProgramResult r = runProgram(kProbe, {sim.slavePath(), "--pins", "--timeout", "10"}, kRunLimitMs);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_FALSE(contains(r.err, "no state reply")) << r.err;
    auto rows = tableRows(r.out);
    ASSERT_EQ(rows.size(), 71u) << r.out;
    for (int pin = 0; pin < 70; ++pin) EXPECT_NE(rows[pin].back(), "?") << "pin " << pin << "\n" << r.out;
    // The modes as the board reports them: the streaming inputs ANALOG, the
    // I2C pins I2C.
    EXPECT_EQ(rows[54][rows[54].size() - 2], "ANALOG") << r.out;
    EXPECT_EQ(rows[20][rows[20].size() - 2], "I2C") << r.out;
    // Paced, no question was lost on the way.
    for (const std::string& line : sim.lines()) EXPECT_FALSE(contains(line, "receive buffer full")) << line;
}

// The monitor sets pin 0 to SERVO; the simulated board's pin 0 is its
// serial port. That, and nothing else, is flagged.
TEST(ProbePins, CheckMonitorFlagsOnlyPin0sServoOnTheSimulatedBoard) {
    SimProcess sim({});
    ASSERT_FALSE(sim.slavePath().empty());
    ProgramResult r = runProgram(kProbe, {sim.slavePath(), "--check-monitor", "--timeout", "20"}, kRunLimitMs);
    EXPECT_EQ(r.exitStatus, 5) << r.out << r.err;
    const std::vector<std::string> flagged = linesWith(r.out, "cannot work:");
    ASSERT_EQ(flagged.size(), 1u) << r.out;
    EXPECT_EQ(flagged[0].rfind("monitor check: pin 0 SERVO cannot work: ", 0), 0u) << flagged[0];
    EXPECT_TRUE(contains(flagged[0], "the board lists no modes for pin 0 (it is a serial port pin")) << flagged[0];
    EXPECT_TRUE(contains(flagged[0], "servo sweep moves nothing")) << flagged[0];
    EXPECT_TRUE(contains(r.out, "\nmonitor check: 1 of 11 parts of the monitor's set-up cannot work on this board\n"))
        << r.out;
    EXPECT_FALSE(contains(r.out, "pin modes analog")) << "the table is --pins' business";
}

// The set-up the monitor is run with, as its pin options give it, checked
// on the simulated boards.
TEST(ProbePins, CheckMonitorChecksTheSetUpOfTheMonitorsPinOptions) {
    struct Case {
        std::vector<std::string> board;    // the simulator's options
        std::vector<std::string> pins;     // the probe's pin options
        int status;
        std::vector<std::string> flagged;  // the parts that cannot work
        std::string summary;
    };
    const std::vector<Case> cases = {
        {{}, {"--servo", "9"}, 0, {}, "monitor check: all 11 parts of the monitor's set-up can work on this board"},
        {{}, {"--servo", "20", "--analog", "16"}, 0, {},
         "monitor check: all 19 parts of the monitor's set-up can work on this board"},
        {{"--board", "uno"}, {"--output", "13", "--input", "2", "--servo", "9", "--analog", "6"}, 0, {},
         "monitor check: all 9 parts of the monitor's set-up can work on this board"},
        {{"--board", "uno"}, {"--output", "13", "--input", "2", "--servo", "20", "--analog", "7"}, 5,
         {"pin 20 SERVO", "analog input 6"},
         "monitor check: 2 of 10 parts of the monitor's set-up cannot work on this board"},
    };
    for (const Case& c : cases) {
        SimProcess sim(c.board);
        ASSERT_FALSE(sim.slavePath().empty());
        std::vector<std::string> args = {sim.slavePath(), "--check-monitor", "--timeout", "20"};
        args.insert(args.end(), c.pins.begin(), c.pins.end());
        ProgramResult r = runProgram(kProbe, args, kRunLimitMs);
        EXPECT_EQ(r.exitStatus, c.status) << r.out << r.err;
        std::vector<std::string> flagged;
        for (const std::string& line : linesWith(r.out, " cannot work: ")) {
            const std::string prefix = "monitor check: ";
            flagged.push_back(line.substr(prefix.size(), line.find(" cannot work: ") - prefix.size()));
        }
        EXPECT_EQ(flagged, c.flagged) << r.out;
        EXPECT_TRUE(contains(r.out, c.summary)) << r.out;
    }
}

// Boards of other shapes, played by the simulator's script.
TEST(ProbePins, CheckMonitorOnBoardsOfOtherShapes) {
    struct Case {
        const char* name;
        std::string script;
        int status;
        std::vector<std::string> flagged;  // the parts that cannot work
        std::string why;                   // part of one of their lines
    };
    // A board with no ANALOG mode on the pin that is channel 7.
    std::vector<std::vector<int>> noAnalog7;
    for (int pin = 0; pin < 60; ++pin) noAnalog7.push_back(pin >= 52 && pin < 59 ? std::vector<int>{0, 1, 1, 1, 4, 14, 2, 10} : std::vector<int>{0, 1, 1, 1, 4, 14});
    const std::vector<Case> cases = {
        {"everything there", boardScript(56, 8), 0, {}, ""},
        {"small board", boardScript(20, 6), 5,
         {"pin 48 OUTPUT", "analog input 6", "analog input 7"}, "the board has no pin 48 (it lists pins 0 to 19)"},
        {"channel without ANALOG", kAnnounce + step(0, capabilityReply(noAnalog7)) + step(0, mappingReply(60, 8)), 5,
         {"analog input 7"}, "pin 59 is analog channel 7 but the board lists no ANALOG mode for it"},
    };
    for (const Case& c : cases) {
        TempFile script(c.script);
        SimProcess sim({"--script", script.path});
        ASSERT_FALSE(sim.slavePath().empty());
        ProgramResult r = runProgram(kProbe, {sim.slavePath(), "--check-monitor", "--timeout", "5"}, kRunLimitMs);
        EXPECT_EQ(r.exitStatus, c.status) << c.name << "\n" << r.out << r.err;
        std::vector<std::string> flagged;
        for (const std::string& line : linesWith(r.out, " cannot work: ")) {
            const std::string prefix = "monitor check: ";
            flagged.push_back(line.substr(prefix.size(), line.find(" cannot work: ") - prefix.size()));
        }
        EXPECT_EQ(flagged, c.flagged) << c.name << "\n" << r.out;
        if (c.flagged.empty()) {
            EXPECT_TRUE(contains(r.out, "monitor check: all 11 parts of the monitor's set-up can work on this board"))
                << c.name << "\n" << r.out;
        } else {
            EXPECT_TRUE(contains(r.out, c.why)) << c.name << "\n" << r.out;
        }
    }
}

// Replies the probe cannot use: each has its message on standard error and
// its own exit status, in good time; none crashes or hangs.
TEST(ProbePins, BadRepliesGetTheirMessageAndStatus) {
    std::vector<int> tooMany = {0xF0, 0x6C};
    tooMany.insert(tooMany.end(), 121, 0x7F);
    tooMany.push_back(0xF7);
    const std::vector<std::vector<int>> twoPins = {{0, 1}, {1, 1}};
    struct Case {
        const char* name;
        std::string replies;  // script steps after the announcement
        int status;
        std::string message;
        bool waitsTheTimeout;
    };
    const std::vector<Case> cases = {
        {"cut short", step(0, {0xF0, 0x6C, 0x00, 0x01, 0x7F, 0x00, 0x01, 0x01, 0xF7}), 6,
         "the capability reply is cut short inside the list of pin 1", false},
        {"mode without resolution", step(0, {0xF0, 0x6C, 0x00, 0x01, 0x7F, 0x03, 0xF7}), 6,
         "the capability reply is cut short", false},
        {"cut into", step(0, {0xF0, 0x6C, 0x00, 0x01, 0x90, 0x01, 0x7F, 0xF7}), 6,
         "the capability reply holds 0x90 at offset 3, which is no data byte", false},
        {"empty", step(0, {0xF0, 0x6C, 0xF7}), 6, "the capability reply lists no pins", false},
        {"no terminators", step(0, {0xF0, 0x6C, 0x00, 0x01, 0x01, 0x01, 0x03, 0x08, 0xF7}), 7,
         "the capability reply has no 7F ending a pin's list of modes", false},
        {"too many pins", step(0, tooMany), 8, "the capability reply lists more than 120 pins", false},
        {"mapping too long", step(0, capabilityReply(twoPins)) + step(0, mappingReply(3, 1)), 9,
         "the analog mapping reply has 3 entries for the 2 pins of the capability reply", false},
        {"mapping cut into", step(0, capabilityReply(twoPins)) + step(0, {0xF0, 0x6A, 0x7F, 0x85, 0xF7}), 9,
         "the analog mapping reply gives pin 1 the byte 0x85", false},
        {"mapping first, for other pins", step(0, mappingReply(3, 1)) + step(0, capabilityReply(twoPins)), 9,
         "the analog mapping reply has 3 entries for the 2 pins of the capability reply", false},
        {"no capability reply", "", 3, "no answer to the capability query (F0 6B F7)", true},
        {"capability reply never ends", step(0, {0xF0, 0x6C, 0x00, 0x01, 0x7F}), 3,
         "no answer to the capability query", true},
        {"no mapping reply", step(0, capabilityReply(twoPins)), 3, "no answer to the analog mapping query (F0 69 F7)",
         true},
    };
    // Short where the whole time-out is waited; long where it must not be,
    // so a loaded machine does not fail a run that stopped at once.
    constexpr double kShortTimeout = 2.0, kLongTimeout = 10.0;
    for (const Case& c : cases) {
        TempFile script(kAnnounce + c.replies);
        SimProcess sim({"--script", script.path});
        ASSERT_FALSE(sim.slavePath().empty());
        const double timeout = c.waitsTheTimeout ? kShortTimeout : kLongTimeout;
        for (const char* mode : {"--pins", "--check-monitor"}) {
            ProgramResult r =
                runProgram(kProbe, {sim.slavePath(), mode, "--timeout", std::to_string(timeout)}, kRunLimitMs);
            EXPECT_EQ(r.exitStatus, c.status) << c.name << " " << mode << "\n" << r.out << r.err;
            EXPECT_TRUE(contains(r.err, "firmata-probe: " + sim.slavePath() + ": " + c.message))
                << c.name << " " << mode << "\n" << r.err;
            EXPECT_FALSE(contains(r.out, "monitor check:")) << c.name << " " << mode;
            if (c.waitsTheTimeout) EXPECT_GE(r.seconds, timeout) << c.name;
            else EXPECT_LT(r.seconds, timeout) << c.name << ": a bad reply is final, no need to wait";
            // Never beyond the two rounds of questions, each with its time-out.
            EXPECT_LT(r.seconds, 2 * timeout + 5) << c.name;
            // The next run is a new host only once the simulator has seen
            // this one go; else it would not play its script again.
            ASSERT_FALSE(sim.waitLine("host hung up").empty()) << c.name;
        }
    }
}

// The configurable firmware's pins: every new mode by name, a SERIAL pin
// with its role, and the features in the report and its JSON.
TEST(ProbePins, TheConfigurableFirmwaresModesRolesAndFeatures) {
    SimProcess sim({"--firmware", "configurable"});
    ProgramResult r = runProgram(kProbe, {sim.slavePath(), "--pins", "--timeout", "20"}, kRunLimitMs);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "\nfeatures SERVO I2C ONEWIRE STEPPER ENCODER SERIAL SPI DHT FREQUENCY\n")) << r.out;
    auto rows = tableRows(r.out);
    ASSERT_EQ(rows.size(), 71u) << r.out;
    const std::map<int, std::string> expected = {
        {2, "2 INPUT(1) OUTPUT(1) PWM(8) SERVO(14) ONEWIRE(1) STEPPER(21) ENCODER(28) PULLUP(1) DHT(64) FREQUENCY(0)"},
        {14, "14 INPUT(1) OUTPUT(1) SERVO(14) ONEWIRE(1) STEPPER(21) SERIAL(TX3) PULLUP(1) DHT(64)"},
        {19, "19 INPUT(1) OUTPUT(1) SERVO(14) ONEWIRE(1) STEPPER(21) ENCODER(28) SERIAL(RX1) PULLUP(1) DHT(64) FREQUENCY(0)"},
        {50, "50 INPUT(1) OUTPUT(1) ONEWIRE(1) STEPPER(21) PULLUP(1) SPI(1) DHT(64)"},
    };
    for (const auto& [pin, row] : expected) {
        const std::vector<std::string> want = split(row);
        // The modes; the mode and state columns are the board's business.
        ASSERT_GE(rows[pin].size(), want.size()) << "pin " << pin;
        EXPECT_EQ(std::vector<std::string>(rows[pin].begin(), rows[pin].begin() + long(want.size())), want) << "pin " << pin;
    }
    r = runProgram(kProbe, {sim.slavePath(), "--pins", "--json", "--timeout", "20"}, kRunLimitMs);
    json doc;
    ASSERT_NO_THROW(doc = json::parse(r.out)) << r.out;
    EXPECT_EQ(doc["features"], json::parse(R"(["SERVO", "I2C", "ONEWIRE", "STEPPER", "ENCODER", "SERIAL", "SPI", "DHT", "FREQUENCY"])"));
    bool role = false;
    for (const json& m : doc["pins"][18]["modes"])
        if (m["mode"] == "SERIAL") role = m["role"] == "TX1" && m["resolution"] == 3;
    EXPECT_TRUE(role) << doc["pins"][18];
}

TEST(ProbePins, JsonHoldsTheSameFactsAndStandardOutputNothingElse) {
    SimProcess sim({});
    ASSERT_FALSE(sim.slavePath().empty());
    ProgramResult r =
        runProgram(kProbe, {sim.slavePath(), "--pins", "--check-monitor", "--json", "--timeout", "20"}, kRunLimitMs);
    EXPECT_EQ(r.exitStatus, 5) << r.err;
    json doc;
    ASSERT_NO_THROW(doc = json::parse(r.out)) << r.out;  // the whole of it
    EXPECT_EQ(doc["device"], sim.slavePath());
    EXPECT_EQ(doc["protocol"], "2.5");
    EXPECT_EQ(doc["firmware"], (json{{"name", "firmata-board-sim"}, {"version", "2.5"}}));
    ASSERT_EQ(doc["pins"].size(), 70u);
    for (int pin = 0; pin < 70; ++pin) EXPECT_EQ(doc["pins"][pin]["pin"], pin);
    EXPECT_EQ(doc["pins"][0], json::parse(R"({"pin": 0, "modes": [], "analog_channel": null, "mode": "SERIAL", "state": 0})"));
    EXPECT_EQ(doc["pins"][13]["modes"], json::parse(R"([{"mode": "INPUT", "resolution": 1},
        {"mode": "OUTPUT", "resolution": 1}, {"mode": "PWM", "resolution": 8}, {"mode": "SERVO", "resolution": 14},
        {"mode": "PULLUP", "resolution": 1}])"));
    EXPECT_EQ(doc["pins"][54]["analog_channel"], 0);
    EXPECT_EQ(doc["pins"][69]["analog_channel"], 15);
    EXPECT_EQ(doc["pins"][54]["mode"], "ANALOG");
    EXPECT_EQ(doc["features"], json::parse(R"(["SERVO", "I2C"])"));
    ASSERT_EQ(doc["monitor_check"].size(), 11u);
    for (const json& part : doc["monitor_check"]) {
        const bool servo = part["part"] == "pin 0 SERVO";
        EXPECT_EQ(part["ok"], !servo) << part;
        EXPECT_EQ(part["why"].is_null(), !servo) << part;
    }
    EXPECT_EQ(doc["monitor_check"][2]["pin"], 0);
    EXPECT_EQ(doc["monitor_check"][2]["mode"], "SERVO");
    EXPECT_EQ(doc["exit_status"], 5);
    EXPECT_FALSE(doc["error"].is_null());
    // The text went to standard error, the port listing included.
    EXPECT_TRUE(contains(r.err, "ofSerial: listing devices (")) << r.err;
    EXPECT_TRUE(contains(r.err, "monitor check: pin 0 SERVO cannot work")) << r.err;
    EXPECT_TRUE(contains(r.err, "\n 54  INPUT(1) OUTPUT(1) ANALOG(10)")) << r.err;
}

// Every mode has its document: the plain probe, --watch, and a failure.
TEST(ProbePins, JsonForTheOtherModes) {
    SimProcess sim({});
    ASSERT_FALSE(sim.slavePath().empty());
    ProgramResult r = runProgram(kProbe, {sim.slavePath(), "--json", "--watch", "0.5", "--timeout", "20"}, kRunLimitMs);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    json doc;
    ASSERT_NO_THROW(doc = json::parse(r.out)) << r.out;
    EXPECT_EQ(doc["protocol"], "2.5");
    EXPECT_FALSE(doc.contains("pins"));
    EXPECT_FALSE(doc.contains("monitor_check"));
    EXPECT_TRUE(doc["error"].is_null());
    ASSERT_FALSE(doc["watch"].empty());
    for (const json& reading : doc["watch"]) {
        EXPECT_TRUE(reading["input"] >= 0 && reading["input"] < 8) << reading;
        EXPECT_TRUE(reading["value"] >= 0 && reading["value"] <= 1023) << reading;
    }
    EXPECT_TRUE(contains(r.err, "analog 0: ")) << r.err;

    ProgramResult missing = runProgram(kProbe, {"/nonexistent/tty-for-probe-test", "--json"}, kRunLimitMs);
    EXPECT_EQ(missing.exitStatus, 2);
    ASSERT_NO_THROW(doc = json::parse(missing.out)) << missing.out;
    EXPECT_EQ(doc["exit_status"], 2);
    EXPECT_EQ(doc["error"], "cannot open /nonexistent/tty-for-probe-test: no such device");
    EXPECT_TRUE(doc["protocol"].is_null());
    EXPECT_TRUE(contains(missing.err, "OF_ERROR: ofSerial: unable to open port")) << missing.err;

    TempFile script(kAnnounce + step(0, {0xF0, 0x6C, 0x00, 0x01, 0x01, 0x01, 0xF7}));
    SimProcess scripted({"--script", script.path});
    ProgramResult bad = runProgram(kProbe, {scripted.slavePath(), "--pins", "--json", "--timeout", "2"}, kRunLimitMs);
    EXPECT_EQ(bad.exitStatus, 7);
    ASSERT_NO_THROW(doc = json::parse(bad.out)) << bad.out;
    EXPECT_EQ(doc["exit_status"], 7);
    EXPECT_EQ(doc["firmware"]["name"], "A");
    EXPECT_FALSE(doc.contains("pins"));
    EXPECT_TRUE(contains(doc["error"].get<std::string>(), "no 7F")) << doc;
}

// In-process: a client sets some pins, then the survey reads their modes and
// states back from the simulated board, which keeps what it was told and
// refuses what its pins cannot do.
TEST(ProbePins, SurveyReadsBackThePinsAClientSet) {
    SimProcess sim({});
    ASSERT_FALSE(sim.slavePath().empty());
    ofQuorbel board;
    board.setUseSettleDelay(false);
    ASSERT_TRUE(board.connect(sim.slavePath(), 57600));
    const auto pumpUntil = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            board.update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    pumpUntil([&] { return board.isInitialized(); });
    ASSERT_TRUE(board.isInitialized());

    board.setPinMode(13, MODE_OUTPUT);
    board.writeDigital(13, 1);
    board.setPinMode(9, MODE_SERVO);
    board.writeAnalog(9, 90);
    board.setPinMode(3, MODE_PWM);
    board.writeAnalog(3, 200);
    board.setPinMode(0, MODE_SERVO);  // refused: pin 0 is the serial port
    ASSERT_FALSE(sim.waitLine("pin 0 mode SERVO ignored: pin 0 has no SERVO mode").empty());

    BoardSurvey survey(board, BoardSurvey::Scope::TablesAndStates, 20);
    survey.start();
    pumpUntil([&] { return !survey.update(); });
    ASSERT_EQ(survey.state(), BoardSurvey::State::Done) << survey.problem();
    const std::vector<PinInfo> pins = survey.pins();
    ASSERT_EQ(pins.size(), 70u);
    EXPECT_TRUE(survey.missingStates().empty());
    struct Want {
        int pin, mode;
        long long state;
    };
    for (const Want& w : {Want{13, MODE_OUTPUT, 1}, Want{9, MODE_SERVO, 90}, Want{3, MODE_PWM, 200},
                          Want{0, MODE_SERIAL, 0}, Want{12, MODE_OUTPUT, 0}, Want{60, MODE_ANALOG, 0}}) {
        const PinInfo& p = pins[w.pin];
        EXPECT_TRUE(p.stateKnown) << "pin " << w.pin;
        EXPECT_EQ(p.mode, w.mode) << "pin " << w.pin;
        EXPECT_EQ(p.state, w.state) << "pin " << w.pin;
    }
    EXPECT_EQ(pins[60].analogChannel, 6);
    EXPECT_EQ(pins[53].analogChannel, -1);
}

}  // namespace
