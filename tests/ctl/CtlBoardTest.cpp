// firmata-ctl as a process against the simulated board on its pty: each
// command's answer, what reaches the board, and the exit statuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "CtlProgram.h"
#include "LoopbackSocket.h"
#include "SimHarness.h"
#include "TempFile.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Lines of the simulator's log that contain `text`.
int countLines(SimProcess& sim, const std::string& text) {
    int n = 0;
    for (const std::string& line : sim.lines())
        if (contains(line, text)) ++n;
    return n;
}

// A board that was already running: what one invocation sets, the next finds.
struct RunningBoard {
    SimProcess sim{{"--running"}};
    const std::string& pty() const { return sim.slavePath(); }
};

TEST(CtlInfo, NamesTheFirmwareAndListsEveryPin) {
    SimProcess sim({});
    ProgramResult r = runCtl({sim.slavePath(), "info"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_GE(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0], "firmware firmata-board-sim 2.5, protocol 2.5");
    // The features: the modes beyond plain pins that some pin lists.
    EXPECT_EQ(lines[1], "features SERVO I2C");
    // The header and one line per pin, and nothing else on standard output:
    // the port listing went to standard error.
    EXPECT_EQ(lines.size(), 3u + 70u) << r.out;
    EXPECT_TRUE(contains(r.out, "\n  0  (none) ")) << "the serial port lists no mode: " << r.out;
    EXPECT_TRUE(contains(r.out, "\n 54  INPUT(1) OUTPUT(1) ANALOG(10) SERVO(14) PULLUP(1)  0 ")) << r.out;
    EXPECT_TRUE(contains(r.err, "ofSerial: listing devices (")) << r.err;
    EXPECT_FALSE(contains(r.out, "listing devices")) << r.out;

    r = runCtl({sim.slavePath(), "--json", "info"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["firmware"]["name"], "firmata-board-sim");
    EXPECT_EQ(doc["firmware"]["version"], "2.5");
    EXPECT_EQ(doc["protocol"], "2.5");
    EXPECT_EQ(doc["features"], nlohmann::json::parse(R"(["SERVO", "I2C"])"));
    ASSERT_EQ(doc["pins"].size(), 70u);
    EXPECT_EQ(doc["pins"][54]["analog_channel"], 0);
    EXPECT_EQ(doc["pins"][54]["mode"], "ANALOG");
    EXPECT_EQ(doc["pins"][0]["modes"], nlohmann::json::array());
    EXPECT_EQ(doc["pins"][0]["mode"], "SERIAL");
    EXPECT_TRUE(doc["pins"][13]["analog_channel"].is_null());
}

TEST(CtlSet, StaysSetForTheNextInvocationAndLeavesThePortsOtherPins) {
    RunningBoard board;
    ASSERT_EQ(runCtl({board.pty(), "set", "12=1"}).exitStatus, 0);
    ProgramResult set = runCtl({board.pty(), "set", "13=1"});
    ASSERT_EQ(set.exitStatus, 0) << set.err;
    EXPECT_EQ(set.out, "");
    EXPECT_LT(set.seconds, 1.5);  // no settle time
    ProgramResult state = runCtl({board.pty(), "state", "13", "12", "14"});
    ASSERT_EQ(state.exitStatus, 0) << state.err;
    EXPECT_EQ(state.out, "13 OUTPUT 1\n12 OUTPUT 1\n14 OUTPUT 0\n");
    // Nothing reset the board: every session found it running.
    EXPECT_EQ(countLines(board.sim, "system reset"), 0);
}

TEST(CtlSet, ASerialPinGetsNoMessageAndTheStatusNamesItsModes) {
    RunningBoard board;
    ProgramResult r = runCtl({board.pty(), "set", "13=1", "0=1"});
    EXPECT_EQ(r.exitStatus, 4) << r.err;
    EXPECT_TRUE(contains(r.err, "pin 0 lists no mode: firmata-ctl sends it nothing")) << r.err;
    EXPECT_EQ(r.out, "");
    // Checked before anything was sent: not even pin 13 was set.
    board.sim.lines();
    EXPECT_EQ(countLines(board.sim, "pin 0 mode"), 0);
    EXPECT_EQ(countLines(board.sim, "port 0 ="), 0);
    EXPECT_EQ(countLines(board.sim, "port 1 ="), 0);
    r = runCtl({board.pty(), "set", "70=1"});
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_TRUE(contains(r.err, "no pin 70 (its pins are 0 to 69)")) << r.err;
    r = runCtl({board.pty(), "pwm", "14=100"});
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_TRUE(contains(r.err, "pin 14 cannot be PWM: it lists INPUT, OUTPUT, SERVO, PULLUP")) << r.err;
    r = runCtl({board.pty(), "pwm", "9=256"});
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_TRUE(contains(r.err, "0 to 255 (8 bits)")) << r.err;
}

// Each mode by name, in any case, as the board's own pin state reports it;
// an input is left without its port reporting to nobody.
TEST(CtlMode, SetsEachModeByName) {
    RunningBoard board;
    struct Case {
        std::string pin, mode, state;
    };
    const Case cases[] = {{"13", "INPUT", "13 INPUT 0"},   {"13", "pullup", "13 PULLUP 1"}, {"13", "Output", "13 OUTPUT 0"},
                          {"13", "pwm", "13 PWM 0"},       {"13", "servo", "13 SERVO 0"},   {"20", "servo", "20 SERVO 0"},
                          {"55", "output", "55 OUTPUT 0"}, {"55", "analog", "55 ANALOG 0"}};
    for (const Case& c : cases) {
        ProgramResult r = runCtl({board.pty(), "mode", c.pin, c.mode});
        ASSERT_EQ(r.exitStatus, 0) << c.pin << " " << c.mode << ": " << r.err;
        EXPECT_EQ(runCtl({board.pty(), "state", c.pin}).out, c.state + "\n") << c.mode;
    }
    // After each input mode its port stopped reporting again.
    std::string lastSwitch;
    for (const std::string& line : board.sim.lines())
        if (contains(line, "port 1 reporting")) lastSwitch = line;
    EXPECT_TRUE(contains(lastSwitch, "port 1 reporting off")) << lastSwitch;
    EXPECT_GE(countLines(board.sim, "port 1 reporting on"), 2);
    ProgramResult r = runCtl({board.pty(), "mode", "14", "analog"});
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_TRUE(contains(r.err, "pin 14 cannot be ANALOG: it lists INPUT, OUTPUT, SERVO, PULLUP")) << r.err;
}

// The value printed is the one the board sent: the capture of the session
// holds the analog message it came in.
TEST(CtlGet, PrintsTheBoardsAnalogReading) {
    SimProcess sim({});
    TempFile capture("");
    ProgramResult r = runCtl({sim.slavePath(), "get", "a0", "--record", capture.path});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    int printed = -1;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "a0=%d", &printed), 1) << r.out;
    std::ifstream in(capture.path);
    std::vector<int> board;
    for (std::string line; std::getline(in, line);) {
        if (!contains(line, " board ")) continue;
        std::istringstream words(line.substr(line.find(" board ") + 7));
        for (std::string hex; words >> hex;) board.push_back(std::stoi(hex, nullptr, 16));
    }
    // The board sends the input at once when its reporting goes on, and
    // again at each sampling interval: a reading that came before the end of
    // the command may be the newest one.
    std::vector<int> sent;
    for (size_t i = 0; i + 2 < board.size(); ++i)
        if (board[i] == 0xE0 && board[i + 1] < 0x80 && board[i + 2] < 0x80) sent.push_back(board[i + 1] | (board[i + 2] << 7));
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(std::find(sent.begin(), sent.end(), printed), sent.end()) << r.out;
    // Reporting was switched off again before the end.
    EXPECT_FALSE(sim.waitLine("analog 0 reporting on").empty());
    EXPECT_FALSE(sim.waitLine("analog 0 reporting off").empty());
}

TEST(CtlGet, JsonHasEachItemAsANumber) {
    SimProcess sim({});
    ProgramResult r = runCtl({sim.slavePath(), "--json", "get", "a0", "8"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(doc.size(), 2u);
    ASSERT_TRUE(doc["a0"].is_number_integer()) << r.out;
    ASSERT_TRUE(doc["8"].is_number_integer()) << r.out;
    EXPECT_GE(doc["a0"].get<int>(), 0);
    EXPECT_LE(doc["a0"].get<int>(), 1023);
    EXPECT_EQ(doc["8"].get<int>(), 0);  // an input the toggle has not moved yet
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}

// The simulator raises pin 8, an input on a reporting port, a second after
// the port starts reporting; a pull-up input stays high.
TEST(CtlWait, ReturnsWhenTheConditionHoldsAndExitsOneAtTheTimeout) {
    RunningBoard board;
    ProgramResult high = runCtl({board.pty(), "wait", "8=1", "--timeout", "5"});
    EXPECT_EQ(high.exitStatus, 0) << high.err;
    EXPECT_GT(high.seconds, 0.8);
    EXPECT_LT(high.seconds, 4.5);

    ASSERT_EQ(runCtl({board.pty(), "mode", "8", "pullup"}).exitStatus, 0);
    ProgramResult low = runCtl({board.pty(), "wait", "8=0", "--timeout", "1"});
    EXPECT_EQ(low.exitStatus, 1) << low.err;
    EXPECT_TRUE(contains(low.err, "timed out after 1 s: 8=0 (now 1) did not hold")) << low.err;
    EXPECT_GT(low.seconds, 0.95);
    EXPECT_EQ(low.out, "");
    // The pull-up input it left is still one: the wait changed no mode.
    EXPECT_EQ(runCtl({board.pty(), "state", "8"}).out, "8 PULLUP 1\n");
}

TEST(CtlWatch, CountsJsonReadingsInOrder) {
    SimProcess sim({});
    ProgramResult r = runCtl({sim.slavePath(), "watch", "a0", "--count", "5", "--json"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    double last = -1;
    for (const std::string& line : lines) {
        const nlohmann::json doc = nlohmann::json::parse(line);
        ASSERT_EQ(doc.size(), 2u) << line;
        ASSERT_TRUE(doc["t"].is_number()) << line;
        ASSERT_TRUE(doc["a0"].is_number_integer()) << line;
        EXPECT_GE(doc["t"].get<double>(), last) << line;
        last = doc["t"].get<double>();
    }
    EXPECT_FALSE(sim.waitLine("analog 0 reporting off").empty());
}

// Ctrl-C is one of a watch's ends: status 0, and the reporting it switched
// on is switched off again. A wait that Ctrl-C ends did not see its
// conditions: 130, as the shell reports a process that the signal ended.
TEST(CtlWatch, CtrlCEndsAWatchCleanlyAndAWaitWithOneHundredThirty) {
    SimProcess sim({});
    ProgramResult r = runCtlInterrupted({sim.slavePath(), "watch", "a0", "a1"}, 600);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_GE(linesOf(r.out).size(), 4u) << r.out;
    EXPECT_FALSE(sim.waitLine("analog 0 reporting off").empty());
    EXPECT_FALSE(sim.waitLine("analog 1 reporting off").empty());

    r = runCtlInterrupted({sim.slavePath(), "wait", "a0>5000", "--timeout", "20"}, 600);
    EXPECT_EQ(r.exitStatus, 130) << r.err;
    EXPECT_LT(r.seconds, 10.0);
    EXPECT_FALSE(sim.waitLine("analog 0 reporting off").empty());
}

// A board that gives its version and firmware and nothing else (a script
// of its announcement): every command that then waits for the board, the
// pin survey's replies or a pin's state, ends at Ctrl-C or SIGTERM within a
// second, with 130, long before its --timeout.
TEST(CtlInterrupt, EveryWaitEndsAtTheSignalWithOneHundredThirty) {
    TempFile script("0 F9 02 05\n0 F0 79 02 05 41 00 F7\n");
    SimProcess sim({"--script", script.path});
    const std::vector<std::vector<std::string>> commands = {
        {"info"}, {"mode", "3", "output"}, {"get", "a0"}, {"state", "3"}};
    for (const int signal : {SIGINT, SIGTERM}) {
        for (const auto& command : commands) {
            std::vector<std::string> args = {sim.slavePath(), "--timeout", "20"};
            args.insert(args.end(), command.begin(), command.end());
            const ProgramResult r = runCtlInterrupted(args, 600, 30000, signal);
            const std::string what = command.front() + " (signal " + std::to_string(signal) + ")";
            EXPECT_EQ(r.exitStatus, 130) << what << "\n" << r.err;
            EXPECT_GE(r.secondsAfterSignal, 0.0) << what << ": ended before the signal";
            EXPECT_LT(r.secondsAfterSignal, 1.0) << what;
            EXPECT_TRUE(contains(r.err, "firmata-ctl: interrupted\n")) << what << "\n" << r.err;
            EXPECT_EQ(r.out, "") << what;
        }
    }
}

// A pin is shown at the start and then at each change.
TEST(CtlWatch, ShowsAPinAtEachChange) {
    SimProcess sim({"--toggle", "250"});
    ProgramResult r = runCtl({sim.slavePath(), "watch", "8", "--count", "3"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    double last = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        double t = -1;
        int level = -1;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lf 8=%d", &t, &level), 2) << lines[i];
        EXPECT_EQ(level, int(i % 2)) << r.out;
        EXPECT_GT(t, last) << r.out;
        last = t;
    }
    EXPECT_FALSE(sim.waitLine("port 1 reporting off").empty());
}

TEST(CtlWatch, ALostLineEndsItWithStatusTwo) {
    auto sim = std::make_unique<SimProcess>(std::vector<std::string>{});
    const std::string pty = sim->slavePath();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        sim.reset();  // the simulator goes, and its pty with it
    });
    ProgramResult r = runCtl({pty, "watch", "a0", "--for", "20"});
    stopper.join();
    EXPECT_EQ(r.exitStatus, 2) << r.err;
    EXPECT_TRUE(contains(r.err, "lost the line to " + pty)) << r.err;
    EXPECT_FALSE(r.out.empty());
}

TEST(CtlRun, ALostLineEndsItWithStatusTwoNamingTheLine) {
    auto sim = std::make_unique<SimProcess>(std::vector<std::string>{});
    const std::string pty = sim->slavePath();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        sim.reset();
    });
    ProgramResult r = runCtl({pty, "run", "-"}, "get a0\nsleep 20\nget a0\n");
    stopper.join();
    EXPECT_EQ(r.exitStatus, 2) << r.err;
    EXPECT_TRUE(contains(r.err, "line 2 (sleep 20): lost the line to " + pty)) << r.err;
    EXPECT_EQ(linesOf(r.out).size(), 1u) << r.out;
}

TEST(CtlRun, AScriptRunsOverOneLinkAndLeavesThePinsSetBeforeIt) {
    RunningBoard board;
    ASSERT_EQ(runCtl({board.pty(), "set", "12=1"}).exitStatus, 0);
    const int sessionsBefore = countLines(board.sim, "host connected");
    ProgramResult r = runCtl({board.pty(), "run", "-"}, "# rig\nset 13=1\nsleep 0.1\n\npwm 9=200\nstate 12 13 9\nget a1\n");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_EQ(lines[0], "12 OUTPUT 1");
    EXPECT_EQ(lines[1], "13 OUTPUT 1");
    EXPECT_EQ(lines[2], "9 PWM 200");
    EXPECT_EQ(lines[3].rfind("a1=", 0), 0u) << lines[3];
    board.sim.waitLine("host hung up");
    EXPECT_EQ(countLines(board.sim, "host connected"), sessionsBefore + 1);
}

TEST(CtlRun, StopsAtTheFirstFailureAndNamesItsLine) {
    RunningBoard board;
    ProgramResult r = runCtl({board.pty(), "run", "-"}, "set 13=1\nset 0=1\nset 12=1\n");
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_TRUE(contains(r.err, "line 2 (set 0=1): pin 0 lists no mode")) << r.err;
    EXPECT_EQ(runCtl({board.pty(), "state", "12", "13"}).out, "12 OUTPUT 0\n13 OUTPUT 1\n");

    // A bad line anywhere: nothing at all is sent, the device is not opened.
    const int sessions = countLines(board.sim, "host connected");
    r = runCtl({board.pty(), "run", "-"}, "set 13=0\nsleep 0.1\nset 13=3\n");
    EXPECT_EQ(r.exitStatus, 64);
    EXPECT_TRUE(contains(r.err, "standard input: line 3: bad PIN=VALUE \"13=3\"")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(countLines(board.sim, "host connected"), sessions);
}

TEST(CtlShell, RunsTypedCommandsAndGoesOnAfterAFailure) {
    RunningBoard board;
    ProgramResult r = runCtl({board.pty(), "shell"}, "set 13=1\nfrob\nset 0=1\nstate 13\nquit\nstate 12\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "13 OUTPUT 1\n");
    EXPECT_TRUE(contains(r.err, "unknown command \"frob\"")) << r.err;
    EXPECT_TRUE(contains(r.err, "pin 0 lists no mode")) << r.err;
}

// Pins from 16 on are beyond the analog message: the value goes out as
// extended analog, which the board takes on any pin.
TEST(CtlPwm, SetsTheModeAndTheValueOnAnyPin) {
    RunningBoard board;
    ProgramResult r = runCtl({board.pty(), "--json", "pwm", "44=200", "9=17"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "{\"44\":200,\"9\":17}\n");
    EXPECT_EQ(runCtl({board.pty(), "state", "44", "9"}).out, "44 PWM 200\n9 PWM 17\n");
    EXPECT_EQ(runCtl({board.pty(), "--json", "state", "44"}).out, "{\"44\":{\"mode\":\"PWM\",\"value\":200}}\n");
    r = runCtl({board.pty(), "servo", "20=30"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(runCtl({board.pty(), "state", "20"}).out, "20 SERVO 30\n");
}

// The simulator's bus: an EEPROM at 0x50 (filled with 0x00..0xFF) and a
// register device at 0x48.
TEST(CtlI2c, ScansReadsAndWritesTheBus) {
    RunningBoard board;
    ProgramResult r = runCtl({board.pty(), "i2c", "scan"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "0x48 0x50\n");
    r = runCtl({board.pty(), "i2c", "get", "0x50", "0x10", "4"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "0x50 0x10: 10 11 12 13\n");
    r = runCtl({board.pty(), "--json", "i2c", "set", "0x50", "0x20", "0xAA", "187"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "{\"address\":80,\"register\":32,\"data\":[170,187]}\n");
    r = runCtl({board.pty(), "--json", "i2c", "get", "80", "32", "2"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "{\"address\":80,\"register\":32,\"data\":[170,187]}\n");
    // Where no device answers, the board says so with a reply without bytes.
    r = runCtl({board.pty(), "i2c", "get", "0x33"});
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_TRUE(contains(r.err, "no I2C device answers at 0x33")) << r.err;
    EXPECT_EQ(r.out, "");
}

// A usage error is said in one line before the device is opened.
TEST(CtlUsage, BadInputExitsSixtyFourBeforeTheBoardHearsAnything) {
    SimProcess sim({});
    const std::vector<std::vector<std::string>> cases = {
        {sim.slavePath(), "frob"}, {sim.slavePath(), "set", "13=2"}, {sim.slavePath(), "get", "x"},
        {sim.slavePath(), "wait", "a0"}, {sim.slavePath(), "--timeout"}, {sim.slavePath()},
    };
    for (const auto& args : cases) {
        ProgramResult r = runCtl(args);
        EXPECT_EQ(r.exitStatus, 64) << args.back();
        EXPECT_EQ(r.out, "") << args.back();
        EXPECT_EQ(r.err.rfind("firmata-ctl: ", 0), 0u) << r.err;
    }
    EXPECT_EQ(countLines(sim, "host connected"), 0);
}

TEST(CtlDevice, WhatCannotBeOpenedExitsTwoAndSilenceExitsThree) {
    ProgramResult r = runCtl({"/dev/null", "info"});
    EXPECT_EQ(r.exitStatus, 2) << r.err;
    EXPECT_TRUE(contains(r.err, "/dev/null is not a serial port")) << r.err;
    r = runCtl({"/nonexistent/ctl-device", "get", "a0"});
    EXPECT_EQ(r.exitStatus, 2) << r.err;
    EXPECT_TRUE(contains(r.err, "cannot open /nonexistent/ctl-device: no such device")) << r.err;

    // A line where nothing answers: the simulator playing an empty script.
    TempFile script("# nothing\n");
    SimProcess sim({"--script", script.path});
    r = runCtl({sim.slavePath(), "--timeout", "0.5", "info"});
    EXPECT_EQ(r.exitStatus, 3) << r.err;
    EXPECT_TRUE(contains(r.err, "nothing answers on " + sim.slavePath() + " within 0.5 s")) << r.err;
}

// A board on the network is named as the other programs name it; where
// nothing listens, the port's line says why and the status is 2.
TEST(CtlDevice, ABoardOnTheNetwork) {
    const int port = freeLoopbackPort();
    const std::string name = "tcp://127.0.0.1:" + std::to_string(port);
    ProgramResult r = runCtl({name, "get", "a0"});
    EXPECT_EQ(r.exitStatus, 2) << r.err;
    EXPECT_TRUE(contains(r.err, "firmata-ctl: cannot open " + name + " (the line above says why)")) << r.err;
    EXPECT_FALSE(contains(r.err, "serial not inited")) << r.err;

    SimProcess sim({"--tcp-listen", "127.0.0.1:" + std::to_string(port)}, "] listening on ");
    r = runCtl({name, "--json", "get", "a0", "8"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_TRUE(doc["a0"].is_number_integer()) << r.out;
}

// A board that resets when its port opens hears nothing while it boots: the
// version is asked until it has started and answers, with no fixed wait.
TEST(CtlReadiness, ABoardThatResetsOnOpenIsAskedUntilItAnswers) {
    SimProcess sim({"--boot", "1500"});
    ProgramResult r = runCtl({sim.slavePath(), "get", "a0"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out.rfind("a0=", 0), 0u) << r.out;
    EXPECT_GT(r.seconds, 1.4);
    EXPECT_LT(r.seconds, 4.5);
    EXPECT_FALSE(sim.waitLine("booting: dropped").empty());

    r = runCtl({sim.slavePath(), "--timeout", "1", "get", "a0"});
    EXPECT_EQ(r.exitStatus, 3) << r.err;
}

}  // namespace
