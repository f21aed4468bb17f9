// The board client's inbound side through a pseudo-terminal and from memory
// (update(source)): the parser row by row, the 512-byte pump bound, the history limits, the events and what
// their listeners see, and the bad input the client must absorb.

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "BoardRig.h"
#include <firmata-client/ofMemorySource.h>
#include <firmata-client/ofSevenBit.h>

namespace {

using Check = std::function<void(const ofQuorbel&)>;

// Returns a copy, so a check can compare it with a literal list. The getter's pointer is
// dereferenced unchecked, here and in analog().
std::list<int> history(const ofQuorbel& b, int pin) { return *b.getDigitalHistory(pin); }
std::list<int> analog(const ofQuorbel& b, int a) { return *b.getAnalogHistory(a); }
std::vector<unsigned char> uc(const Bytes& b) { return {b.begin(), b.end()}; }

// Nothing anywhere in the client's picture of the board was touched.
void expectUntouched(const ofQuorbel& b) {
    // Compares with the values a new client starts with, such as the name "Unknown" and version 0,
    // so it suits only a client that has received nothing else. Both parser tests build a new one
    // for each row.
    for (int a = 0; a < TOTAL_ANALOG_PINS; ++a) EXPECT_TRUE(b.getAnalogHistory(a)->empty()) << "analog " << a;
    for (int p = 0; p < TOTAL_PINS; ++p) EXPECT_TRUE(b.getDigitalHistory(p)->empty()) << "pin " << p;
    EXPECT_TRUE(b.getSysExLog()->empty());
    EXPECT_TRUE(b.getStringLog()->empty());
    EXPECT_EQ(b.getProtocolMajor(), 0);
    EXPECT_EQ(b.getFirmwareMajor(), 0);
    EXPECT_EQ(b.getFirmwareName(), "Unknown");
    EXPECT_FALSE(b.isInitialized());
}

// The pins in `inputPins` are set up before the bytes arrive, because a port report is dropped for
// pins that are not inputs. `check` then examines the client, and as it takes a plain const client
// it works for the pseudo-terminal and the memory test alike.
struct ParserCase {
    const char* what;
    std::vector<int> inputPins;  // set to MODE_INPUT first
    Bytes bytes;
    Check check;
};

// The table is built once, on the first call, and shared by both parser tests. A row added here
// therefore has to hold for bytes from the port and from memory.
const std::vector<ParserCase>& parserCases() {
    static const std::vector<ParserCase> cases = {
        {"port report: bits = d1 + 128 d2", {8, 9, 10, 11, 12, 13, 14, 15}, {0x91, 0x05, 0x01},
         [](const ofQuorbel& b) {
             // Port 1 covers pins 8 to 15. 0x05 + 128 * 0x01 has bits 0, 2 and 7 set, so pins 8,
             // 10 and 15 are high.
             const int expected[] = {1, 0, 1, 0, 0, 0, 0, 1};
             for (int i = 0; i < 8; ++i) EXPECT_EQ(history(b, 8 + i), std::list<int>{expected[i]}) << 8 + i;
         }},
        {"port report: only bit 0 of d2 counts", {0, 1, 2, 3, 4, 5, 6, 7}, {0x90, 0x00, 0x7E},
         [](const ofQuorbel& b) {
             // Eight pins need seven bits from the first data byte and one from the second. 0x7E
             // has bit 0 clear, so pin 7 is low and the other bits must not spill over.
             for (int p = 0; p < 8; ++p) EXPECT_EQ(history(b, p), std::list<int>{0}) << p;
         }},
        {"port report skips pins not in input mode", {8}, {0x91, 0x7F, 0x01},
         [](const ofQuorbel& b) {
             // All eight bits of the report are set, yet only pin 8 is an input. For a pin without
             // any state readDigital() answers -1.
             EXPECT_EQ(history(b, 8), std::list<int>{1});
             for (int p = 9; p < 16; ++p) EXPECT_TRUE(history(b, p).empty()) << p;
             EXPECT_EQ(b.readDigital(9), -1);
         }},
        {"analog reading d1 + 128 d2", {}, {0xE3, 0x7F, 0x07},
         [](const ofQuorbel& b) { EXPECT_EQ(analog(b, 3), std::list<int>{1023}); }},
        {"analog reading up to 16383", {}, {0xE7, 0x7F, 0x7F},
         [](const ofQuorbel& b) { EXPECT_EQ(b.readAnalog(7), 16383); }},
        {"a new message abandons one under way", {}, {0xE0, 0x05, 0xE1, 0x10, 0x00},
         [](const ofQuorbel& b) {
             // The 0x05 meant for input 0 is thrown away when 0xE1 starts a new message; 0x10 0x00
             // then gives input 1 the reading 16.
             EXPECT_EQ(analog(b, 1), std::list<int>{16});
             EXPECT_TRUE(analog(b, 0).empty());
         }},
        {"0xA0..0xDF moves the message to its channel", {}, {0xE1, 0x05, 0xC3, 0x07},
         [](const ofQuorbel& b) {
             // 0xC3 changes only the channel, from 1 to 3. The message stays an analog one and
             // keeps its first data byte, so the reading is 5 + 7 * 128 = 901.
             EXPECT_EQ(analog(b, 3), std::list<int>{901});
             EXPECT_TRUE(analog(b, 1).empty());
         }},
        {"0x80..0x8F moves the message to its channel", {16}, {0x91, 0x01, 0x82, 0x00},
         [](const ofQuorbel& b) {
             // The same for a port report: 0x82 moves it from port 1 to port 2, whose first pin is
             // 16, and the data byte 0x01 received before the move still counts.
             EXPECT_EQ(history(b, 16), std::list<int>{1});
             EXPECT_TRUE(history(b, 8).empty());
         }},
        {"system bytes other than F0/F9 leave a message running", {}, {0xE2, 0x05, 0xF5, 0xF7, 0xFF, 0x01},
         [](const ofQuorbel& b) { EXPECT_EQ(analog(b, 2), std::list<int>{133}); }},
        {"stray data bytes and END_SYSEX while idle change nothing", {}, {0x05, 0x7F, 0xF7, 0x00},
         [](const ofQuorbel& b) { expectUntouched(b); }},
        {"protocol version", {}, {0xF9, 0x02, 0x03},
         [](const ofQuorbel& b) {
             // The protocol version and the firmware version are kept apart: this message fills
             // only the former, and the firmware report further down only the latter.
             EXPECT_EQ(b.getProtocolMajor(), 2);
             EXPECT_EQ(b.getProtocolMinor(), 3);
             EXPECT_EQ(b.getFirmwareMajor(), 0);
         }},
        {"protocol version keeps the channel of an abandoned message", {}, {0xE4, 0x05, 0xF9, 0x02, 0x03, 0x01, 0x00},
         [](const ofQuorbel& b) {
             // The version takes two data bytes and then the parser is idle. The 0x01 0x00 behind
             // it must not be taken as the rest of the analog message that 0xF9 cut off.
             EXPECT_EQ(b.getProtocolMajor(), 2);
             EXPECT_TRUE(analog(b, 4).empty()) << "stray data after the version is ignored";
         }},
        {"firmware report", {}, {0xF0, 0x79, 0x02, 0x03, 0x41, 0x00, 0x42, 0x00, 0xF7},
         [](const ofQuorbel& b) {
             // The name is sent as one pair per character, 0x41 0x00 for "A". The report is used
             // up by the client and is not entered in the sysex log.
             EXPECT_EQ(b.getFirmwareMajor(), 2);
             EXPECT_EQ(b.getFirmwareMinor(), 3);
             EXPECT_EQ(b.getFirmwareName(), "AB");
             EXPECT_TRUE(b.isInitialized());
             EXPECT_EQ(b.getProtocolMajor(), 0);
             EXPECT_TRUE(b.getSysExLog()->empty());
         }},
        {"firmware report without a name", {}, {0xF0, 0x79, 0x02, 0x03, 0xF7},
         [](const ofQuorbel& b) {
             EXPECT_EQ(b.getFirmwareName(), "");
             EXPECT_TRUE(b.isInitialized());
         }},
        {"text", {}, {0xF0, 0x71, 0x48, 0x00, 0x69, 0x00, 0xF7},
         [](const ofQuorbel& b) {
             EXPECT_EQ(*b.getStringLog(), std::list<std::string>{"Hi"});
             EXPECT_EQ(b.getLastString(), "Hi");
             EXPECT_TRUE(b.getSysExLog()->empty());
         }},
        {"character pair carries the eighth bit in q", {}, {0xF0, 0x71, 0x41, 0x01, 0x69, 0x7F, 0xF7},
         [](const ofQuorbel& b) { EXPECT_EQ(b.getLastString(), "\xC1\xE9"); }},
        {"other sysex is logged whole", {}, {0xF0, 0x6A, 0x01, 0x02, 0xF7},
         [](const ofQuorbel& b) { EXPECT_EQ(b.getLastSysEx(), uc({0x6A, 0x01, 0x02})); }},
        {"status bytes inside a sysex are collected", {8}, {0xF0, 0x01, 0xF9, 0x90, 0xF0, 0xE1, 0xF7},
         [](const ofQuorbel& b) {
             // Within a sysex message only 0xF7 ends the collecting. Even 0xF0 and 0xF9 are stored
             // as data, so no version and no port report come out of them.
             EXPECT_EQ(b.getLastSysEx(), uc({0x01, 0xF9, 0x90, 0xF0, 0xE1}));
             EXPECT_EQ(b.getProtocolMajor(), 0);
             EXPECT_TRUE(history(b, 8).empty());
         }},
        {"sysex abandons a message under way", {}, {0xE1, 0x05, 0xF0, 0x6A, 0xF7, 0x00},
         [](const ofQuorbel& b) {
             // The trailing 0x00 would have completed the reading on input 1, had the sysex
             // message not abandoned it.
             EXPECT_TRUE(analog(b, 1).empty());
             EXPECT_EQ(b.getLastSysEx(), uc({0x6A}));
         }},
        // Bad input: nothing may reach beyond a table or past a message.
        {"port 15 names pins beyond the tables", {112, 113, 114, 115, 116, 117, 118, 119}, {0x9F, 0x7F, 0x01},
         [](const ofQuorbel& b) {
             for (int p = 112; p < 120; ++p) EXPECT_TRUE(history(b, p).empty()) << p;
         }},
        {"analog channels 8..15 have their own histories", {}, {0xE8, 0x01, 0x00, 0xEF, 0x7F, 0x7F},
         [](const ofQuorbel& b) {
             // The channel is the whole lower half of the status byte, so 0xE8 is input 8 and must
             // not fold back onto input 0. The largest reading is 127 + 127 * 128 = 16383.
             EXPECT_EQ(analog(b, 8), (std::list<int>{1}));
             EXPECT_EQ(analog(b, 15), (std::list<int>{16383}));
             for (int a = 0; a < 8; ++a) EXPECT_TRUE(analog(b, a).empty()) << a;
         }},
        {"empty sysex is ignored", {}, {0xF0, 0xF7},
         [](const ofQuorbel& b) { expectUntouched(b); }},
        {"firmware report without version bytes is ignored", {}, {0xF0, 0x79, 0x02, 0xF7, 0xF0, 0x79, 0xF7},
         [](const ofQuorbel& b) { expectUntouched(b); }},
        {"unpaired last byte of a name is dropped", {}, {0xF0, 0x79, 0x01, 0x02, 0x41, 0x00, 0x42, 0xF7},
         [](const ofQuorbel& b) { EXPECT_EQ(b.getFirmwareName(), "A"); }},
        {"unpaired last byte of a text is dropped", {}, {0xF0, 0x71, 0x48, 0xF7},
         [](const ofQuorbel& b) { EXPECT_EQ(b.getLastString(), ""); }},
    };
    return cases;
}

}  // namespace

TEST(QuorbelInbound, ParserTable) {
    for (const ParserCase& c : parserCases()) {
        // The checks do not name their row themselves; the trace adds it to each failure inside
        // them.
        SCOPED_TRACE(c.what);
        // A new rig per row, because histories, versions and a half-received message would
        // otherwise carry over into the next one.
        BoardRig<> rig;
        ASSERT_TRUE(rig.ready());
        rig.sent([&](ofQuorbel& b) {
            for (int pin : c.inputPins) b.setPinMode(pin, MODE_INPUT);
        });
        rig.feed(c.bytes);
        c.check(rig.board);
    }
}

// The same table from memory, through update(source): the parser sees the
// same bytes whichever way they come.
TEST(QuorbelInbound, ParserTableFromMemory) {
    for (const ParserCase& c : parserCases()) {
        SCOPED_TRACE(c.what);
        ofQuorbel board;
        // No port is open, so setPinMode() has nowhere to send and prints lines about it, which
        // are captured and dropped. The client still notes the mode, and the port report rows
        // depend on that.
        testing::internal::CaptureStdout();  // the closed port's lines
        for (int pin : c.inputPins) board.setPinMode(pin, MODE_INPUT);
        testing::internal::GetCapturedStdout();
        ofMemorySource source(c.bytes);
        // One call is enough as long as a row stays below the 512 bytes a pump reads; the check
        // after it fails for a longer row.
        board.update(source);
        EXPECT_EQ(source.waiting(), 0u);
        c.check(board);
    }
}

// A pin in pull-up mode is an input with its resistor on: port reports
// reach it exactly as they reach a pin in input mode, and readDigital()
// answers its newest state; pins of the port in other modes still take none.
TEST(QuorbelInbound, PullUpInputsTakePortReportsLikeInputs) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    rig.sent([](ofQuorbel& b) {
        b.setPinMode(8, MODE_INPUT);
        b.setPinMode(9, MODE_PULLUP);
        b.setPinMode(10, MODE_OUTPUT);
    });
    std::vector<int> changed;
    {
        // The listener lives only in this block, while `changed` is declared outside it and so
        // outlives the listener that writes to it.
        const ofEventListener listening =
            ofAddListener(rig.board.digitalPinChangedEvent, [&changed](const int& pin) { changed.push_back(pin); });
        // The first report sets pins 8, 9 and 10 high, the second (0x05) has pin 9 low again. Pin
        // 8 gets two equal states, pin 9 a change, and pin 10, an output, nothing. A first state
        // raises no event, so pin 9 is reported once.
        rig.feed({0x91, 0x07, 0x00, 0x91, 0x05, 0x00});
    }
    EXPECT_EQ(history(rig.board, 8), (std::list<int>{1, 1}));
    EXPECT_EQ(history(rig.board, 9), (std::list<int>{0, 1}));
    EXPECT_TRUE(history(rig.board, 10).empty());
    EXPECT_EQ(rig.board.readDigital(9), 0);
    EXPECT_EQ(changed, std::vector<int>{9});
}

namespace {

// A source that answers from a script (-1 included) and counts its reads.
class ScriptedSource : public ofByteSource {
public:
    explicit ScriptedSource(std::vector<int> answers) : answers_(std::move(answers)) {}
    // Counts each call, including those answered with -1, so a test can tell how often the pump
    // asked. When the script is used up it goes on answering -1, as a source with nothing waiting
    // does.
    int readByte() override {
        ++reads;
        return next_ < answers_.size() ? answers_[next_++] : -1;
    }
    int reads = 0;

private:
    std::vector<int> answers_;
    std::size_t next_ = 0;
};

}  // namespace

TEST(QuorbelInbound, PumpFromASourceReadsAtMost512TimesAndStopsAtTheFirstMinusOne) {
    // 600 bytes of analog messages (as in the pty test below), a -1, and
    // one more message.
    std::vector<int> answers;
    // The same 600 bytes as ofAppendGroups() makes in the pseudo-terminal test, written out by
    // hand: status, low seven bits, then the rest. From k = 128 on, the last byte is 1.
    for (int k = 0; k < 200; ++k) answers.insert(answers.end(), {0xE0 | (k % 8), k & 0x7F, k >> 7});
    answers.push_back(-1);
    answers.insert(answers.end(), {0xE5, 0x7F, 0x07});
    ScriptedSource source(answers);
    ofQuorbel board;
    board.update(source);
    // The first call ends on the bound alone, as the -1 comes only after byte 600.
    EXPECT_EQ(source.reads, 512);
    EXPECT_EQ(board.readAnalog(2), 162) << "message 170 is cut after its first data byte";
    board.update(source);
    // 600 - 512 leaves 88 bytes, and the read that returns -1 counts too. Message 170 is finished
    // in this call from the data byte kept by the first one.
    EXPECT_EQ(source.reads, 512 + 89) << "88 bytes, then the -1 ends the call";
    EXPECT_EQ(board.readAnalog(7), 199);
    EXPECT_EQ(board.readAnalog(5), 197);
    board.update(source);
    EXPECT_EQ(board.readAnalog(5), 1023) << "bytes after the -1 wait for the next call";
    // Three bytes of the last message and one more -1. The message itself reads 127 + 7 * 128 =
    // 1023 on input 5.
    EXPECT_EQ(source.reads, 512 + 89 + 4);
}

TEST(QuorbelInbound, MessagesSplitAcrossPumpsComplete) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    const Bytes stream = {0xE3, 0x7F, 0x07, 0xF0, 0x71, 0x48, 0x00, 0x69, 0x00, 0xF7};
    // Each byte is fed on its own, so the parser must keep its state in the client between pumps,
    // in the middle of an analog message as well as of a sysex message.
    for (uint8_t byte : stream) rig.feed({byte});
    EXPECT_EQ(rig.board.readAnalog(3), 1023);
    EXPECT_EQ(rig.board.getLastString(), "Hi");
}

TEST(QuorbelInbound, OnePumpParsesAtMost512Bytes) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    // 200 analog messages, 600 bytes: message k goes to input k % 8 with
    // reading k. 512 = 170 * 3 + 2, so message 170 is cut after its first
    // data byte.
    Bytes stream;
    for (int k = 0; k < 200; ++k) {
        stream.push_back(uint8_t(0xE0 | (k % 8)));
        ofAppendGroups(stream, uint32_t(k), 2);
    }
    rig.send(stream);
    // update() is called directly, and only once, because the test is about what a single pump
    // leaves behind.
    rig.board.update();
    // Message 169 goes to input 169 % 8 = 1. Message 170 belongs to input 2, which therefore still
    // shows message 162, the last complete one for it.
    EXPECT_EQ(rig.board.readAnalog(1), 169) << "message 169 ends at byte 510";
    EXPECT_EQ(rig.board.readAnalog(2), 162) << "message 170 must wait for the next pump";
    rig.board.update();
    // The last message for input 2 is 194 (24 * 8 + 2) and for input 7 it is 199, so the cut
    // message did not put the stream out of step.
    EXPECT_EQ(rig.board.readAnalog(2), 194);
    EXPECT_EQ(rig.board.readAnalog(7), 199);
}

TEST(QuorbelInbound, HistoryAndLogLimits) {
    // The four bounded lists share one set of expectations. Each row says how to set the limit,
    // how to make the k-th entry, how to measure the list, which limit holds at first and which is
    // the smallest that can be set.
    struct Limit {
        const char* what;
        std::function<void(ofQuorbel&, int)> setMax;
        std::function<Bytes(int)> message;  // the k-th entry
        std::function<size_t(const ofQuorbel&)> length;
        int initialMax;
        int smallestAccepted;
    };
    const Limit limits[] = {
        {"analog", &ofQuorbel::setAnalogHistoryMax,
         [](int k) { return Bytes{0xE2, uint8_t(k), 0x00}; },
         [](const ofQuorbel& b) { return b.getAnalogHistory(2)->size(); }, 2, 2},
        {"digital", &ofQuorbel::setDigitalHistoryMax,
         [](int k) { return Bytes{0x91, uint8_t(k & 1), 0x00}; },
         [](const ofQuorbel& b) { return b.getDigitalHistory(8)->size(); }, 2, 2},
        {"sysex", &ofQuorbel::setSysExLogMax,
         [](int k) { return Bytes{0xF0, 0x6A, uint8_t(k), 0xF7}; },
         [](const ofQuorbel& b) { return b.getSysExLog()->size(); }, 1, 1},
        {"text", &ofQuorbel::setStringLogMax,
         [](int k) { return Bytes{0xF0, 0x71, uint8_t(0x40 + k), 0x00, 0xF7}; },
         [](const ofQuorbel& b) { return b.getStringLog()->size(); }, 1, 1},
    };
    for (const Limit& l : limits) {
        SCOPED_TRACE(l.what);
        BoardRig<> rig;
        ASSERT_TRUE(rig.ready());
        // Only the digital row needs this, since the port report would otherwise add nothing. It
        // is harmless to the others.
        rig.sent([](ofQuorbel& b) { b.setPinMode(8, MODE_INPUT); });
        int k = 0;
        // `k` keeps counting across calls, so the entries go on from where the last batch ended.
        // The return value is the length of the list after n more entries.
        auto insert = [&](int n) {
            for (int i = 0; i < n; ++i) rig.feed(l.message(k++));
            return l.length(rig.board);
        };
        // Rejected values keep the old limit.
        l.setMax(rig.board, l.smallestAccepted - 1);
        // Neither this value nor the one before may change the limit. Five entries then fill the
        // list to exactly its first maximum: 2 for the histories, 1 for the logs.
        l.setMax(rig.board, -5);
        EXPECT_EQ(insert(5), size_t(l.initialMax));
        // The smallest accepted value, then a larger one.
        l.setMax(rig.board, l.smallestAccepted);
        EXPECT_EQ(insert(3), size_t(l.smallestAccepted));
        // Raising the limit brings nothing back; the list grows with new entries, and five are
        // enough to reach 4 from either starting length.
        l.setMax(rig.board, 4);
        EXPECT_EQ(insert(5), size_t(4));
        // Lowering it does not shorten the list: each insertion drops one.
        l.setMax(rig.board, l.smallestAccepted);
        EXPECT_EQ(insert(3), size_t(4));
    }
}

TEST(QuorbelInbound, HistoriesAreNewestFirst) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    // The history holds two readings at first, so the 10 has already dropped off the end when 30
    // arrives.
    rig.feed({0xE0, 10, 0, 0xE0, 20, 0, 0xE0, 30, 0});
    EXPECT_EQ(analog(rig.board, 0), (std::list<int>{30, 20}));
    // Every reading counts, also one equal to the newest (the history
    // shifts) and once the history is full.
    rig.feed({0xE0, 30, 0});
    // The count covers readings that have left the history: 10, 20, 30 and the second 30 make
    // four. An input beyond the table answers 0.
    EXPECT_EQ(rig.board.getAnalogReadingCount(0), 4u);
    EXPECT_EQ(rig.board.getAnalogReadingCount(1), 0u);
    EXPECT_EQ(rig.board.getAnalogReadingCount(TOTAL_ANALOG_PINS), 0u);
    // The text log keeps only one entry until its limit is raised, so without this line "a" would
    // be gone.
    rig.board.setStringLogMax(2);
    rig.feed({0xF0, 0x71, 'a', 0, 0xF7, 0xF0, 0x71, 'b', 0, 0xF7});
    EXPECT_EQ(*rig.board.getStringLog(), (std::list<std::string>{"b", "a"}));
    EXPECT_EQ(rig.board.getLastString(), "b");
}

namespace {

// Records every event with its payload, and what the client showed while
// the listener ran.
struct Recorder {
    // The listeners are registered with the address of this object and nothing here removes them,
    // so a Recorder has to stay in place for as long as its client raises events.
    ofQuorbel* board;
    std::vector<std::string> log;

    explicit Recorder(ofQuorbel& b) : board(&b) {
        ofAddListener(b.digitalPinChangedEvent, this, &Recorder::onDigital);
        ofAddListener(b.analogPinChangedEvent, this, &Recorder::onAnalog);
        ofAddListener(b.sysExReceivedEvent, this, &Recorder::onSysEx);
        ofAddListener(b.protocolVersionReceivedEvent, this, &Recorder::onProtocol);
        ofAddListener(b.firmwareReceivedEvent, this, &Recorder::onFirmware);
        ofAddListener(b.initializedEvent, this, &Recorder::onInitialized);
        ofAddListener(b.stringReceivedEvent, this, &Recorder::onString);
    }
    // Each listener passes on the sender it was given; it must be the client itself, not some
    // inner part of it.
    void sender(const void* s) { EXPECT_EQ(s, board); }
    void onDigital(const void* s, const int& pin) {
        sender(s);
        // Pins after this one in the port are not updated yet.
        log.push_back("digital " + std::to_string(pin) + " now " + std::to_string(board->readDigital(pin)) +
                      " next " + std::to_string(board->getDigitalHistory(pin + 1)->size()));
    }
    void onAnalog(const void* s, const int& a) {
        sender(s);
        log.push_back("analog " + std::to_string(a) + " now " + std::to_string(board->readAnalog(a)));
    }
    void onSysEx(const void* s, const std::vector<unsigned char>& m) {
        sender(s);
        // The word "logged" is added when the message is already the newest in the log, which
        // shows that the client stores it before raising the event. onString() does the same for
        // texts.
        log.push_back("sysex " + std::to_string(m.size()) + (m == board->getLastSysEx() ? " logged" : ""));
    }
    void onProtocol(const void* s, const int& major) {
        sender(s);
        log.push_back("protocol " + std::to_string(major) + "." + std::to_string(board->getProtocolMinor()));
    }
    void onFirmware(const void* s, const int& major) {
        sender(s);
        // "announced" tells whether isInitialized() was already true during the event. On the
        // first report it is missing here and in onInitialized(), so the flag is set only after
        // both events; on later reports it is there.
        log.push_back("firmware " + std::to_string(major) + " " + board->getFirmwareName() +
                      (board->isInitialized() ? " announced" : ""));
    }
    void onInitialized(const void* s, const int& major) {
        sender(s);
        log.push_back("initialized " + std::to_string(major) + (board->isInitialized() ? " announced" : ""));
    }
    void onString(const void* s, const std::string& text) {
        sender(s);
        log.push_back("string " + text + (text == board->getLastString() ? " logged" : ""));
    }
};

}  // namespace

TEST(QuorbelInbound, EventsInOrderWithPayloadsAndTheNewState) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    rig.sent([](ofQuorbel& b) {
        b.setPinMode(8, MODE_INPUT);
        b.setPinMode(9, MODE_INPUT);
    });
    Recorder rec(rig.board);
    // One stream, so the log also shows that events come in the order of the bytes. The firmware
    // report is 7.1 with the name "A"; the second one has no name, which leaves two blanks in its
    // line. The reading 0x11 is 17.
    rig.feed({
        0xE3, 0x10, 0x00,  // first reading: no event
        0xE3, 0x11, 0x00,  // changed
        0xE3, 0x11, 0x00,  // same: no event
        0xF9, 0x02, 0x05,
        0xF0, 0x79, 0x07, 0x01, 0x41, 0x00, 0xF7,
        0xF0, 0x71, 0x48, 0x00, 0xF7,
        0xF0, 0x6A, 0x01, 0xF7,
        0x91, 0x01, 0x00,  // first states of pins 8 and 9: no event
        0x91, 0x01, 0x00,  // unchanged
        0x91, 0x02, 0x00,  // both change
        0xF0, 0x79, 0x07, 0x01, 0xF7,  // every report raises both again
    });
    EXPECT_EQ(rec.log, (std::vector<std::string>{
                           "analog 3 now 17",
                           "protocol 2.5",
                           "firmware 7 A",
                           "initialized 7",
                           "string H logged",
                           "sysex 2 logged",
                           "digital 8 now 0 next 2",
                           "digital 9 now 1 next 0",
                           "firmware 7  announced",
                           "initialized 7 announced",
                       }));
    // Pin 8 went through 1, 1 and 0, and the limit of two keeps the newest pair.
    EXPECT_EQ(*rig.board.getDigitalHistory(8), (std::list<int>{0, 1}));
    EXPECT_TRUE(rig.board.isInitialized());
}

namespace {

// A client that sees every sysex message before the standard handling.
class SysExSpy : public ofQuorbel {
public:
    std::vector<std::vector<unsigned char>> seen;

protected:
    // Records the message first, then hands it on. Without the call to the base class neither the
    // firmware report nor the log would be filled, and the test below checks both.
    void handleSysEx(const std::vector<unsigned char>& message) override {
        seen.push_back(message);
        ofQuorbel::handleSysEx(message);
    }
};

}  // namespace

TEST(QuorbelInbound, DerivedHandlerGetsEveryCompleteSysExMessage) {
    BoardRig<SysExSpy> rig;
    ASSERT_TRUE(rig.ready());
    // Three messages: a firmware report 1.2, an empty one, and one with 0xF9 as data. The empty
    // message reaches the handler as well; it is the standard handling that ignores it.
    rig.feed({0xF0, 0x79, 0x01, 0x02, 0xF7, 0xF0, 0xF7, 0xF0, 0x6A, 0xF9, 0xF7});
    EXPECT_EQ(rig.board.seen, (std::vector<std::vector<unsigned char>>{{0x79, 0x01, 0x02}, {}, {0x6A, 0xF9}}));
    EXPECT_EQ(rig.board.getFirmwareMajor(), 1);
    EXPECT_EQ(rig.board.getLastSysEx(), uc({0x6A, 0xF9}));
}

TEST(QuorbelInbound, OverLongSysExIsDroppedAndTheParserResynchronises) {
    BoardRig<SysExSpy> rig;
    ASSERT_TRUE(rig.ready());
    // More than the line discipline holds at once: pump until it is through.
    // The pty passes on the part that did not fit only when the reader reads
    // again, so no descriptor turns readable to wait on: short naps instead.
    auto pumpUntil = [&](const std::function<bool()>& done) {
        // Gives up after 5000 pumps with 1 ms between them, about five seconds at least, so a lost
        // message fails the test instead of hanging it.
        for (int i = 0; i < 5000 && !done(); ++i) {
            rig.board.update();
            usleep(1000);
        }
        return done();
    };
    // The cap counts what lies between 0xF0 and 0xF7, neither of them included.
    const size_t cap = ofQuorbel::SYSEX_BUFFER_MAX;
    // Exactly at the cap: kept.
    Bytes full{0xF0, 0x6A};
    // 0xF0 plus `cap` bytes, the first of which is the 0x6A already there; resize() fills up the
    // rest with 0x01.
    full.resize(1 + cap, 0x01);
    full.push_back(0xF7);
    rig.pty.send(full);
    // The handler runs only when 0xF7 has arrived, so an entry in `seen` means the whole message
    // is through.
    ASSERT_TRUE(pumpUntil([&] { return !rig.board.seen.empty(); }));
    EXPECT_EQ(rig.board.seen[0].size(), cap);

    // One byte more: dropped whole; what follows the message parses again.
    Bytes over{0xF0, 0x6B};
    // One more than above: 0xF0 plus cap + 1 bytes, starting with 0x6B so that it cannot be
    // mistaken for the first message.
    over.resize(2 + cap, 0x02);
    over.insert(over.end(), {0xF7, 0xE1, 0x05, 0x00});
    rig.pty.send(over);
    // The reading 5 on input 1 comes from the three bytes behind the dropped message. Seeing it
    // proves both that the long message has been read to its end and that the parser left the
    // sysex state there.
    EXPECT_TRUE(pumpUntil([&] { return rig.board.readAnalog(1) == 5; }));
    // Still one: the over-long message never reaches handleSysEx(), not even shortened, and the
    // log keeps the message with 0x6A as its newest.
    EXPECT_EQ(rig.board.seen.size(), 1u);
    EXPECT_EQ(rig.board.getLastSysEx()[0], 0x6A);
}
