// firmata-ctl as a rig script trusts it: a write the board did not confirm
// fails, a read leaves the board as it was, what another program left
// streaming is stopped, a frozen board is said, failures and run steps are
// JSON objects with --json, and --quiet leaves standard error to the
// program's own messages.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "CtlProgram.h"
#include "PtyPair.h"
#include "SimHarness.h"
#include <firmata-client/ofMessageFramer.h>

namespace {

using Bytes = std::vector<uint8_t>;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The search resumes one character after each match's start, so overlapping matches count too:
// "aa" is found twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A four-pin board (INPUT, OUTPUT, PWM on each) played by the test: it
// answers every question until the host writes something, then freezes and
// answers nothing more.
class FreezingBoard {
public:
    FreezingBoard() : thread_([this] { play(); }) {}
    ~FreezingBoard() {
        // The flag has to be set before the join, as the loop in play() ends on nothing else.
        done_ = true;
        thread_.join();
    }
    FreezingBoard(const FreezingBoard&) = delete;
    FreezingBoard& operator=(const FreezingBoard&) = delete;

    const std::string& pty() const { return pty_.slavePath(); }
    bool frozen() const { return frozen_; }

private:
    void play() {
        // Kept outside the loop so that a message arriving in several pieces is put together
        // across receives.
        ofMessageFramer framer(ofLinkEnd::Host);
        while (!done_) {
            const Bytes in = pty_.receive(1, 20);
            std::vector<ofFirmataMessage> messages;
            for (uint8_t b : in) framer.feed(b, messages);
            for (const ofFirmataMessage& m : messages) {
                // What counts as a question: the protocol version, and the sysex queries for
                // firmware (0x79), capabilities (0x6B), analog mapping (0x69) and pin state
                // (0x6D). Anything else, a pin mode or a value, is a write.
                const bool question = m.kind == ofFirmataMessage::Kind::Version ||
                                      (m.kind == ofFirmataMessage::Kind::SysEx && !m.data.empty() &&
                                       (m.data[0] == 0x79 || m.data[0] == 0x6B || m.data[0] == 0x69 || m.data[0] == 0x6D));
                // Set before the check below, so the write that freezes the board gets no answer
                // itself, nor does a question that came in the same batch.
                if (!question) frozen_ = true;
                if (frozen_) continue;
                if (m.kind == ofFirmataMessage::Kind::Version) pty_.send({0xF9, 0x02, 0x05});
                else if (m.data[0] == 0x79) pty_.send({0xF0, 0x79, 0x02, 0x05, 0x41, 0x00, 0xF7});
                else if (m.data[0] == 0x6B) {
                    Bytes reply = {0xF0, 0x6C};
                    // Pairs of mode and resolution for each pin: INPUT (0) and OUTPUT (1) with 1
                    // bit, PWM (3) with 8 bits, then 0x7F to end the pin.
                    for (int pin = 0; pin < 4; ++pin) reply.insert(reply.end(), {0x00, 0x01, 0x01, 0x01, 0x03, 0x08, 0x7F});
                    reply.push_back(0xF7);
                    pty_.send(reply);
                } else if (m.data[0] == 0x69) pty_.send({0xF0, 0x6A, 0x7F, 0x7F, 0x7F, 0x7F, 0xF7});
                else if (m.data.size() > 1) pty_.send({0xF0, 0x6E, m.data[1], 0x01, 0x00, 0xF7});
            }
        }
    }

    PtyPair pty_;
    std::atomic<bool> done_{false};
    std::atomic<bool> frozen_{false};
    // Declared last because members are built in this order: the thread starts using the pty and
    // both flags at once, so they must exist before it does.
    std::thread thread_;
};

TEST(CtlConfirm, AWriteTheBoardDoesNotConfirmExitsThreeNamingIt) {
    FreezingBoard board;
    // Pin 3 lists PWM, so the command gets as far as writing; that write freezes the board, and
    // the question meant to confirm it runs into the 1 s limit.
    const ProgramResult r = runCtl({board.pty(), "--timeout", "1", "--json", "pwm", "3=100"});
    EXPECT_TRUE(board.frozen());
    EXPECT_EQ(r.exitStatus, 3) << r.err;
    EXPECT_TRUE(contains(r.err, "confirming \"pwm 3=100\" within 1 s")) << r.err;
    // No answer that says it was done: the failure alone, as one object.
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["exit"], 3);
    EXPECT_TRUE(contains(doc["error"].get<std::string>(), "pwm 3=100")) << r.out;
    EXPECT_EQ(doc.size(), 2u) << r.out;
}

// A board that was already running: what one invocation sets, the next finds.
struct RunningBoard {
    SimProcess sim{{"--running"}};
    const std::string& pty() const { return sim.slavePath(); }
};

// Each runCtl is a new process, so the value read must come from the board. The state afterwards
// still shows the mode the write had set, which a get that switched the pin to INPUT would have
// changed.
TEST(CtlGet, ReadsADrivenPinWithoutChangingItsMode) {
    RunningBoard board;
    struct Case {
        std::vector<std::string> write;
        std::string pin, read, state;
    };
    const std::vector<Case> cases = {
        {{"set", "22=1"}, "22", "22=1\n", "22 OUTPUT 1\n"},
        {{"pwm", "44=200"}, "44", "44=200\n", "44 PWM 200\n"},
        {{"servo", "9=45"}, "9", "9=45\n", "9 SERVO 45\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {board.pty()};
        args.insert(args.end(), c.write.begin(), c.write.end());
        ASSERT_EQ(runCtl(args).exitStatus, 0) << c.pin;
        const ProgramResult get = runCtl({board.pty(), "get", c.pin});
        EXPECT_EQ(get.exitStatus, 0) << get.err;
        EXPECT_EQ(get.out, c.read);
        EXPECT_EQ(runCtl({board.pty(), "state", c.pin}).out, c.state);
    }
}

TEST(CtlReport, StopsWhatAnotherProgramLeftStreaming) {
    RunningBoard board;
    {
        // A program that switched analog input 0 and a continuous read of
        // the EEPROM on, and left.
        HostLine other(board.pty());
        // In order: analog reporting on for channel 0, an I2C config with no delay, then an I2C
        // request to address 0x50 in continuous read mode (0x10), register 0, one byte.
        other.send({0xC0, 0x01, 0xF0, 0x78, 0x00, 0x00, 0xF7, 0xF0, 0x76, 0x50, 0x10, 0x00, 0x00, 0x01, 0x00, 0xF7});
        // Waiting for the simulator's line makes sure the read is running before this program
        // leaves; otherwise the stop commands could find nothing to stop.
        ASSERT_FALSE(board.sim.waitLine("continuous").empty());
    }
    ProgramResult r = runCtl({board.pty(), "--json", "report", "all", "off"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "{\"all\":\"off\"}\n");
    r = runCtl({board.pty(), "--json", "i2c", "stop", "all"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // JSON has no hex numbers, so address 0x50 appears as 80.
    EXPECT_EQ(r.out, "{\"stopped\":[80]}\n");
    // The next program meets a quiet board.
    HostLine next(board.pty());
    EXPECT_EQ(next.receiveFor(400), Bytes{});
}

TEST(CtlI2c, DumpPrintsAnI2cdumpTable) {
    SimProcess sim({});
    ProgramResult r = runCtl({sim.slavePath(), "i2c", "dump", "0x50", "0x3e", "0x23"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // 0x23 is 35 registers, from 0x3e to 0x60. Rows start at multiples of 16, so they hold 2, 16,
    // 16 and 1 of them, and the unread places stay blank to keep the columns aligned.
    EXPECT_EQ(r.out,
              "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n"
              "30:                                           3e 3f                  >?\n"
              "40: 40 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f    @ABCDEFGHIJKLMNO\n"
              "50: 50 51 52 53 54 55 56 57 58 59 5a 5b 5c 5d 5e 5f    PQRSTUVWXYZ[\\]^_\n"
              "60: 60                                                 `               \n");
    r = runCtl({sim.slavePath(), "i2c", "dump", "0x50"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    // Without a range all 256 registers are read: 16 rows and the header. The 52 characters
    // compared below are the 4 of the row label and 16 times 3 for the bytes.
    ASSERT_EQ(lines.size(), 17u) << r.out;
    EXPECT_EQ(lines[16].substr(0, 52), "f0: f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff ");
    r = runCtl({sim.slavePath(), "i2c", "dump", "0x33"});
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_TRUE(contains(r.err, "no I2C device answers at 0x33")) << r.err;
}

TEST(CtlWatch, SaysSilentOnceWhenTheBoardFreezesAndBackWhenItAnswers) {
    SimProcess sim({});
    // Stopped at about 0.7 s and continued at about 4.5 s, which leaves the 5.5 s watch roughly a
    // second to notice the return. SIGSTOP keeps the process and its pty alive, so the client
    // meets silence and not a closed line.
    std::thread freezer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        sim.signal(SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(3800));
        sim.signal(SIGCONT);
    });
    const ProgramResult r = runCtl({sim.slavePath(), "watch", "a0", "--for", "5.5"});
    freezer.join();
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // One message for the whole 3.8 s of silence, not one for each check that finds the board
    // quiet.
    EXPECT_EQ(count(r.err, "firmata-ctl: silent"), 1u) << r.err;
    EXPECT_EQ(count(r.err, "firmata-ctl: back"), 1u) << r.err;
    EXPECT_LT(r.err.find("silent"), r.err.find("back")) << r.err;
}

TEST(CtlJson, RunStepsNameTheirCommandLineAndAFailureIsAnObject) {
    SimProcess sim({});
    // Four input lines give three objects: the comment prints nothing, and "state  13" is echoed
    // with its double space reduced to one. The failing last step sets the exit status of the run.
    ProgramResult r = runCtl({sim.slavePath(), "--json", "run", "-"}, "set 13=1\n# a comment\nstate  13\nstate 99\n");
    EXPECT_EQ(r.exitStatus, 4) << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0], "{\"command\":\"set 13=1\",\"13\":1}");
    EXPECT_EQ(lines[1], "{\"command\":\"state 13\",\"13\":{\"mode\":\"OUTPUT\",\"value\":1}}");
    const nlohmann::json failure = nlohmann::json::parse(lines[2]);
    EXPECT_EQ(failure["command"], "state 99");
    EXPECT_EQ(failure["exit"], 4);
    EXPECT_TRUE(contains(failure["error"].get<std::string>(), "no pin 99")) << lines[2];
}

TEST(CtlQuiet, StandardErrorKeepsTheProgramsOwnMessagesAlone) {
    SimProcess sim({});
    ProgramResult r = runCtl({sim.slavePath(), "--quiet", "state", "13"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    r = runCtl({sim.slavePath(), "--quiet", "state", "99"});
    EXPECT_EQ(r.exitStatus, 4);
    // The failure is still told under --quiet, and it is the one line there.
    EXPECT_EQ(linesOf(r.err).size(), 1u) << r.err;
    EXPECT_TRUE(contains(r.err, "firmata-ctl: the board has no pin 99")) << r.err;
    r = runCtl({"--version"});
    EXPECT_EQ(r.exitStatus, 0);
    // Searching backwards from position 0 can match at the start alone, so this checks a prefix.
    EXPECT_EQ(r.out.rfind("firmata-ctl ", 0), 0u) << r.out;
}

}  // namespace
