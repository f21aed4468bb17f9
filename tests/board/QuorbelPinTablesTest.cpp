// The board client's pin tables from the replies to the pin queries, fed
// from memory: real replies of a 20-pin and a 70-pin board, the order of the
// table events against the sysex handling, and broken replies, which must
// leave every table as it was.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <firmata-client/ofMemorySource.h>
#include <firmata-client/ofQuorbel.h>

namespace {

using Bytes = std::vector<uint8_t>;
using Modes = std::vector<PinCapability>;

// What a board says of itself: each pin's modes and analog channel.
struct BoardLayout {
    // The index is the pin number. Each list keeps the order in which the modes go out in a reply,
    // and the tests compare it with getSupportedModes() element by element, so the order counts.
    std::vector<Modes> pins;
    std::vector<int> channels;  // per pin; -1 none
};

// A board in the usual layout: serial on pins 0 and 1, then every pin
// digital and servo-capable, with PWM, I2C and analog inputs where given;
// analog channels 0, 1, ... from `firstAnalog` on.
BoardLayout layout(int pins, const std::vector<int>& pwm, const std::vector<int>& i2c, int firstAnalog) {
    // A linear search is enough here: the lists hold at most fifteen pins.
    auto has = [](const std::vector<int>& list, int pin) {
        for (int p : list)
            if (p == pin) return true;
        return false;
    };
    BoardLayout b;
    for (int pin = 0; pin < pins; ++pin) {
        Modes m;
        if (pin < 2) {
            // A serial pin gets this one mode and nothing else, so it is the case of a pin that
            // supports not even INPUT.
            m = {{MODE_SERIAL, 1}};
        } else {
            // The modes are appended in ascending mode number: 0, 1, 2 (ANALOG), 3 (PWM), 4
            // (SERVO), 6 (I2C), 11 (PULLUP). The spot checks spell the lists out in this order, so
            // moving a line here breaks them.
            m = {{MODE_INPUT, 1}, {MODE_OUTPUT, 1}};
            if (pin >= firstAnalog) m.push_back({MODE_ANALOG, 10});
            if (has(pwm, pin)) m.push_back({MODE_PWM, 8});
            m.push_back({MODE_SERVO, 14});
            if (has(i2c, pin)) m.push_back({MODE_I2C, 1});
            m.push_back({MODE_PULLUP, 1});
        }
        b.pins.push_back(m);
        // Channels count up from the first analog pin without gaps: with firstAnalog 14, pin 14
        // gets channel 0 and pin 19 gets channel 5.
        b.channels.push_back(pin >= firstAnalog ? pin - firstAnalog : -1);
    }
    return b;
}

// Pins 14 to 19 are analog, which makes 6 channels. Pins 18 and 19 are both analog and I2C.
BoardLayout uno() { return layout(20, {3, 5, 6, 9, 10, 11}, {18, 19}, 14); }

// PWM sits in two separate ranges, 2 to 13 and 44 to 46, and pins 54 to 69 give 16 channels.
// Unlike on the 20-pin board, the I2C pins 20 and 21 are not analog.
BoardLayout mega() {
    std::vector<int> pwm;
    for (int p = 2; p <= 13; ++p) pwm.push_back(p);
    for (int p = 44; p <= 46; ++p) pwm.push_back(p);
    return layout(70, pwm, {20, 21}, 54);
}

// Builds the whole message with its F0 and F7 frame: command 6C, then for each pin its mode and
// resolution pairs and a closing 7F. No pin number is sent, so a pin is known only by how many 7F
// came before it.
Bytes capabilityReply(const BoardLayout& b) {
    Bytes out = {0xF0, 0x6C};
    for (const Modes& modes : b.pins) {
        for (const PinCapability& c : modes) out.insert(out.end(), {uint8_t(c.mode), uint8_t(c.resolution)});
        // Written even after an empty list; leaving it out would shift every later pin down by
        // one.
        out.push_back(0x7F);
    }
    out.push_back(0xF7);
    return out;
}

// One byte for each pin, in pin order, with 7F for a pin without a channel. For the 20-pin board
// that is fourteen 7F followed by 00 to 05.
Bytes mappingReply(const std::vector<int>& channels) {
    Bytes out = {0xF0, 0x6A};
    for (int c : channels) out.push_back(c < 0 ? 0x7F : uint8_t(c));
    out.push_back(0xF7);
    return out;
}

// Feeds `bytes` through update(source), as many pumps as it takes.
void feed(ofQuorbel& board, const Bytes& bytes) {
    ofMemorySource source(bytes);
    // The limit of 100 pumps makes a client that stops reading fail the check below rather than
    // hang the test run.
    for (int pumps = 0; pumps < 100 && source.waiting() > 0; ++pumps) board.update(source);
    // A fatal assertion returns only from this helper, so the calling test goes on with its own
    // checks after a failure here.
    ASSERT_EQ(source.waiting(), 0u);
}

// Every answer of the pin tables, for "nothing changed" comparisons.
struct Tables {
    int pinCount, mappingPins, channelCount;
    std::vector<Modes> modes;
    std::vector<int> channels, pinsForChannel, reportedModes;
    std::vector<long long> reportedStates;

    explicit Tables(const ofQuorbel& b)
        : pinCount(b.getCapabilityPinCount()), mappingPins(b.getAnalogMappingPinCount()),
          channelCount(b.getAnalogChannelCount()) {
        // Asks for every pin the client has room for, not just those of the board, so an entry
        // written beyond the board's pins shows up as a difference too.
        for (int pin = 0; pin < TOTAL_PINS; ++pin) {
            modes.push_back(b.getSupportedModes(pin));
            channels.push_back(b.getAnalogChannel(pin));
            reportedModes.push_back(b.getReportedPinMode(pin));
            reportedStates.push_back(b.getReportedPinState(pin));
        }
        // A channel arrives as one 7-bit byte, so 0 to 127 covers every value a reply could have
        // put in the table.
        for (int c = 0; c < 128; ++c) pinsForChannel.push_back(b.getPinForAnalogChannel(c));
    }
    bool operator==(const Tables& o) const {
        return pinCount == o.pinCount && mappingPins == o.mappingPins && channelCount == o.channelCount &&
               modes == o.modes && channels == o.channels && pinsForChannel == o.pinsForChannel &&
               reportedModes == o.reportedModes && reportedStates == o.reportedStates;
    }
};

// Records the client's events in order, with what the tables said then.
struct EventLog {
    // The listeners capture `this` and the client is held by reference. The log must therefore
    // stay where it was built and go before the client, which the tests ensure by declaring it
    // after the client.
    explicit EventLog(ofQuorbel& b) : board(b) {
        // The first byte of the message is the command, logged in decimal: 6C appears as 108, 6A
        // as 106 and 6E as 110. The log size is read during the event, so it tells whether the
        // message was already stored by then.
        listeners.push_back(ofAddListener(b.sysExReceivedEvent, [this](const std::vector<unsigned char>& m) {
            add("sysex " + std::to_string(m.front()) + " logged " + std::to_string(board.getSysExLog()->size()));
        }));
        listeners.push_back(
            ofAddListener(b.capabilitiesReceivedEvent, [this](const int& n) { add("capabilities " + std::to_string(n)); }));
        listeners.push_back(
            ofAddListener(b.analogMappingReceivedEvent, [this](const int& n) { add("mapping " + std::to_string(n)); }));
        listeners.push_back(
            ofAddListener(b.pinStateReceivedEvent, [this](const int& pin) { add("pin state " + std::to_string(pin)); }));
    }
    // Each entry with the tables as a listener sees them.
    void add(const std::string& what) {
        // The tables are read inside the callback, not afterwards. That is what lets the tests
        // tell an event sent before a table is filled from one sent after. Pin 3 is the one shown
        // because the good pin state replies are for it.
        entries.push_back(what + " | pins " + std::to_string(board.getCapabilityPinCount()) + " channels " +
                          std::to_string(board.getAnalogChannelCount()) + " pin3 mode " +
                          std::to_string(board.getReportedPinMode(3)));
    }
    ofQuorbel& board;
    std::vector<std::string> entries;
    std::vector<ofEventListener> listeners;
};

// The spot checks hold literal numbers for a few pins, so a mistake in layout(), which supplies
// both the reply and the expected lists, cannot cancel itself out.
struct BoardCase {
    const char* name;
    BoardLayout board;
    int analogChannels;
    std::function<void(const ofQuorbel&)> spotChecks;
};

}  // namespace

TEST(QuorbelPinTables, FreshClientKnowsNothingOfThePins) {
    ofQuorbel b;
    EXPECT_EQ(b.getCapabilityPinCount(), 0);
    EXPECT_EQ(b.getAnalogMappingPinCount(), 0);
    EXPECT_EQ(b.getAnalogChannelCount(), 0);
    // Takes both sides of the range: 119 is the last pin the client has room for and 120 the first
    // beyond. Out of range and not yet reported must give the same answers, an empty list or -1.
    for (int pin : {-1, 0, 19, 119, 120, 1000}) {
        EXPECT_TRUE(b.getSupportedModes(pin).empty()) << pin;
        EXPECT_FALSE(b.supportsMode(pin, MODE_INPUT)) << pin;
        EXPECT_EQ(b.getAnalogChannel(pin), -1) << pin;
        EXPECT_EQ(b.getReportedPinMode(pin), -1) << pin;
        EXPECT_EQ(b.getReportedPinState(pin), -1) << pin;
    }
    // 126 is the highest channel a mapping can carry, since 127 is the 7F that means no channel.
    for (int c : {-1, 0, 15, 126, 127, 1000}) EXPECT_EQ(b.getPinForAnalogChannel(c), -1) << c;
}

TEST(QuorbelPinTables, RealRepliesFillTheTables) {
    const std::vector<BoardCase> cases = {
        {"20-pin board", uno(), 6,
         [](const ofQuorbel& b) {
             // The extra parentheses around the expected list are needed: the preprocessor would
             // otherwise split the macro's arguments at the commas inside the braces.
             EXPECT_EQ(b.getSupportedModes(0), (Modes{{MODE_SERIAL, 1}}));
             EXPECT_EQ(b.getSupportedModes(3), (Modes{{0, 1}, {1, 1}, {3, 8}, {4, 14}, {11, 1}}));
             EXPECT_EQ(b.getSupportedModes(19), (Modes{{0, 1}, {1, 1}, {2, 10}, {4, 14}, {6, 1}, {11, 1}}));
             for (int pin = 0; pin < 20; ++pin) {
                 const bool pwm = pin == 3 || pin == 5 || pin == 6 || pin == 9 || pin == 10 || pin == 11;
                 EXPECT_EQ(b.supportsMode(pin, MODE_PWM), pwm) << pin;
                 EXPECT_EQ(b.supportsMode(pin, MODE_I2C), pin >= 18) << pin;
                 EXPECT_EQ(b.getAnalogChannel(pin), pin >= 14 ? pin - 14 : -1) << pin;
             }
             for (int c = 0; c < 6; ++c) EXPECT_EQ(b.getPinForAnalogChannel(c), 14 + c) << c;
             // Channel 6 and pin 20 are the first ones past the end of this board.
             EXPECT_EQ(b.getPinForAnalogChannel(6), -1);
             EXPECT_TRUE(b.getSupportedModes(20).empty());
         }},
        {"70-pin board", mega(), 16,
         [](const ofQuorbel& b) {
             EXPECT_EQ(b.getSupportedModes(1), (Modes{{MODE_SERIAL, 1}}));
             // Pin 20 has I2C but neither PWM nor analog, pin 48 has none of the three, and pin 69
             // is the last analog pin.
             EXPECT_EQ(b.getSupportedModes(20), (Modes{{0, 1}, {1, 1}, {4, 14}, {6, 1}, {11, 1}}));
             EXPECT_EQ(b.getSupportedModes(48), (Modes{{0, 1}, {1, 1}, {4, 14}, {11, 1}}));
             EXPECT_EQ(b.getSupportedModes(69), (Modes{{0, 1}, {1, 1}, {2, 10}, {4, 14}, {11, 1}}));
             // The pairs 46 and 47, 53 and 54, and channels 15 and 16 each straddle an edge: the
             // end of PWM, the start of analog and the end of the channels.
             EXPECT_TRUE(b.supportsMode(46, MODE_PWM));
             EXPECT_FALSE(b.supportsMode(47, MODE_PWM));
             EXPECT_EQ(b.getAnalogChannel(53), -1);
             EXPECT_EQ(b.getAnalogChannel(54), 0);
             EXPECT_EQ(b.getPinForAnalogChannel(15), 69);
             EXPECT_EQ(b.getPinForAnalogChannel(16), -1);
         }},
    };
    for (const BoardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each board, so nothing in the second run can come from the first. The
        // log is attached before the first reply because the expected entries start with it.
        ofQuorbel b;
        EventLog log(b);
        const int pins = int(c.board.pins.size());
        feed(b, capabilityReply(c.board));
        feed(b, mappingReply(c.board.channels));
        // Pin 3 as PWM at 255 (two 7-bit groups), then as OUTPUT at 1.
        feed(b, {0xF0, 0x6E, 0x03, 0x03, 0x7F, 0x01, 0xF7});
        EXPECT_EQ(b.getReportedPinMode(3), MODE_PWM);
        // The low group comes first: 7F is 127 and the 01 after it counts 128, together 255.
        EXPECT_EQ(b.getReportedPinState(3), 255);
        feed(b, {0xF0, 0x6E, 0x03, 0x01, 0x01, 0xF7});
        EXPECT_EQ(b.getCapabilityPinCount(), pins);
        EXPECT_EQ(b.getAnalogMappingPinCount(), pins);
        EXPECT_EQ(b.getAnalogChannelCount(), c.analogChannels);
        for (int pin = 0; pin < pins; ++pin) EXPECT_EQ(b.getSupportedModes(pin), c.board.pins[pin]) << pin;
        EXPECT_EQ(b.getReportedPinMode(3), MODE_OUTPUT);
        EXPECT_EQ(b.getReportedPinState(3), 1);
        EXPECT_EQ(b.getReportedPinMode(2), -1) << "no reply for pin 2";
        c.spotChecks(b);
        const std::string n = std::to_string(pins), ch = std::to_string(c.analogChannels);
        // Each reply gives two entries. The sysex event comes first and still sees the old tables:
        // "pins 0" for the first reply, and mode 3 for pin 3 when the second pin state arrives.
        // The table's own event follows and sees the new values. The logged count stays at 1
        // through all four replies, as a new message takes the place of the last one.
        EXPECT_EQ(log.entries, (std::vector<std::string>{
                                   "sysex 108 logged 1 | pins 0 channels 0 pin3 mode -1",
                                   "capabilities " + n + " | pins " + n + " channels 0 pin3 mode -1",
                                   "sysex 106 logged 1 | pins " + n + " channels 0 pin3 mode -1",
                                   "mapping " + ch + " | pins " + n + " channels " + ch + " pin3 mode -1",
                                   "sysex 110 logged 1 | pins " + n + " channels " + ch + " pin3 mode -1",
                                   "pin state 3 | pins " + n + " channels " + ch + " pin3 mode 3",
                                   "sysex 110 logged 1 | pins " + n + " channels " + ch + " pin3 mode 3",
                                   "pin state 3 | pins " + n + " channels " + ch + " pin3 mode 1",
                               }));
        // The replies are sysex messages as before: the newest is logged.
        EXPECT_EQ(b.getLastSysEx(), (std::vector<unsigned char>{0x6E, 0x03, 0x01, 0x01}));
    }
}

namespace {

// Sees every sysex message and keeps none of the standard handling.
class SysExSink : public ofQuorbel {
public:
    int seen = 0;

protected:
    // Does not call the base method, so neither the sysex log nor sysExReceivedEvent is served for
    // this client.
    void handleSysEx(const std::vector<unsigned char>&) override { ++seen; }
};

}  // namespace

TEST(QuorbelPinTables, AnOverrideWithoutTheBaseHandlingStillGetsTheTables) {
    SysExSink b;
    EventLog log(b);
    feed(b, capabilityReply(uno()));
    feed(b, mappingReply(uno().channels));
    EXPECT_EQ(b.seen, 2);
    EXPECT_TRUE(b.getSysExLog()->empty()) << "the override keeps nothing";
    // There are no "sysex" entries here, as that event belongs to the base handling. The table
    // events still come, so filling the tables must not depend on handleSysEx().
    EXPECT_EQ(log.entries, (std::vector<std::string>{"capabilities 20 | pins 20 channels 0 pin3 mode -1",
                                                     "mapping 6 | pins 20 channels 6 pin3 mode -1"}));
    EXPECT_EQ(b.getPinForAnalogChannel(5), 19);
}

TEST(QuorbelPinTables, AMappingMayComeFirstAndIsForgottenByACapabilityReplyOfOtherPins) {
    ofQuorbel b;
    // The forgotten mapping is refused after the capability reply's event,
    // with the reason the decoder gives for a mapping of other pins.
    std::vector<std::string> events;
    const ofEventListener tables = ofAddListener(
        b.capabilitiesReceivedEvent, [&](const int& pins) { events.push_back("capabilities " + std::to_string(pins)); });
    const ofEventListener refused = ofAddListener(b.pinReplyRefusedEvent, [&](const PinReplyRefusal& r) {
        EXPECT_EQ(r.command, ANALOG_MAPPING_RESPONSE);
        EXPECT_EQ(r.problem, ReplyProblem::BadMapping);
        events.push_back(r.why);
    });
    // With no capability reply to compare against, the mapping is accepted at its own length, 20
    // pins.
    feed(b, mappingReply(uno().channels));
    EXPECT_EQ(b.getAnalogMappingPinCount(), 20);
    EXPECT_EQ(b.getPinForAnalogChannel(0), 14);
    feed(b, capabilityReply(uno()));
    EXPECT_EQ(b.getAnalogMappingPinCount(), 20) << "it fits the same pins";
    EXPECT_EQ(b.getAnalogChannel(14), 0);

    // Another board on the same client: its capability reply replaces the
    // whole table and the mapping, which no longer fits, is gone.
    feed(b, capabilityReply(mega()));
    // The first capability reply brings no refusal, since 20 entries fit 20 pins. The second gives
    // its own event first and then the refusal of the stored mapping, so a listener for the
    // refusal already finds the 70 pins in place.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "capabilities 20", "capabilities 70",
                          "the analog mapping reply has 20 entries for the 70 pins of the capability reply"}));
    EXPECT_EQ(b.getCapabilityPinCount(), 70);
    EXPECT_EQ(b.getAnalogMappingPinCount(), 0);
    EXPECT_EQ(b.getAnalogChannelCount(), 0);
    EXPECT_EQ(b.getAnalogChannel(14), -1);
    EXPECT_EQ(b.getPinForAnalogChannel(0), -1);
    feed(b, mappingReply(mega().channels));
    EXPECT_EQ(b.getPinForAnalogChannel(0), 54);
    // And back: pins beyond the new count are unknown again.
    feed(b, capabilityReply(uno()));
    // Pin 50 was known while the 70-pin table was in force. The mapping is dropped when the count
    // shrinks as well, here 70 entries against 20 pins.
    EXPECT_TRUE(b.getSupportedModes(50).empty());
    EXPECT_EQ(b.getPinForAnalogChannel(0), -1);
}

// Each broken reply, after the good ones: no table changes, no table event,
// and the decoder tells the client's reason, which the client's refusal
// event carries.
TEST(QuorbelPinTables, BrokenRepliesLeaveTheTablesAsTheyWere) {
    Bytes tooMany = {0xF0, 0x6C};
    // A lone 7F is a pin with an empty list, so 121 of them make a well-formed reply that is one
    // pin over the limit of 120.
    tooMany.insert(tooMany.end(), 121, 0x7F);
    tooMany.push_back(0xF7);
    std::vector<int> shortMapping = uno().channels, longMapping = uno().channels, twice = uno().channels;
    shortMapping.pop_back();
    // The added -1 goes out as 7F, so the extra entry is valid in itself and only the count of 21
    // is wrong.
    longMapping.push_back(-1);
    twice[13] = 5;  // channel 5 is pin 19's
    Bytes cutMapping = mappingReply(uno().channels);
    // Two bytes, F0 and 6A, come before the entries, so index 10 is the entry of pin 8. E0 has its
    // high bit set and cannot be a data byte.
    cutMapping[10] = 0xE0;
    // Pin 3, mode 1, then nine state groups of 7 bits, 63 bits in all.
    Bytes nineGroups = {0xF0, 0x6E, 0x03, 0x01, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0xF7};
    struct Case {
        const char* name;
        Bytes bytes;
        ReplyProblem problem;
        std::string why;
    };
    // Offsets in the reasons count from the command byte, without the F0: in 6C 00 01 90 the 90 is
    // at offset 3. In "cut short", 00 01 7F completes pin 0, then pin 1 gets 00 01 and a mode 01
    // with neither resolution nor 7F. "no terminators" has only complete pairs but not one 7F,
    // which is a problem of its own. Pin 78 is 120 in decimal, one past the last pin.
    const std::vector<Case> cases = {
        {"cut short", {0xF0, 0x6C, 0x00, 0x01, 0x7F, 0x00, 0x01, 0x01, 0xF7}, ReplyProblem::Truncated,
         "the capability reply is cut short inside the list of pin 1"},
        {"mode without resolution", {0xF0, 0x6C, 0x00, 0x01, 0x7F, 0x03, 0xF7}, ReplyProblem::Truncated,
         "the capability reply is cut short inside the list of pin 1"},
        {"cut into by a message", {0xF0, 0x6C, 0x00, 0x01, 0x90, 0x01, 0x7F, 0xF7}, ReplyProblem::Truncated,
         "the capability reply holds 0x90 at offset 3, which is no data byte: another message cut into it"},
        {"cut into by another sysex", {0xF0, 0x6C, 0x00, 0x01, 0xF0, 0x6A, 0x7F, 0xF7}, ReplyProblem::Truncated,
         "the capability reply holds 0xF0 at offset 3"},
        {"no pins", {0xF0, 0x6C, 0xF7}, ReplyProblem::Truncated, "the capability reply lists no pins"},
        {"no terminators", {0xF0, 0x6C, 0x00, 0x01, 0x01, 0x01, 0x03, 0x08, 0xF7}, ReplyProblem::NoTerminators,
         "the capability reply has no 7F ending a pin's list of modes"},
        {"121 pins", tooMany, ReplyProblem::TooManyPins, "the capability reply lists more than 120 pins"},
        {"mapping one short", mappingReply(shortMapping), ReplyProblem::BadMapping,
         "the analog mapping reply has 19 entries for the 20 pins of the capability reply"},
        {"mapping one long", mappingReply(longMapping), ReplyProblem::BadMapping,
         "the analog mapping reply has 21 entries for the 20 pins"},
        {"mapping cut into", cutMapping, ReplyProblem::BadMapping,
         "the analog mapping reply gives pin 8 the byte 0xE0, which is no channel"},
        {"one channel on two pins", mappingReply(twice), ReplyProblem::BadMapping,
         "the analog mapping reply gives channel 5 to both pin 13 and pin 19"},
        {"pin state without state", {0xF0, 0x6E, 0x03, 0x01, 0xF7}, ReplyProblem::BadPinState,
         "the pin state reply has no state"},
        {"pin state cut into", {0xF0, 0x6E, 0x03, 0x01, 0xC0, 0xF7}, ReplyProblem::BadPinState,
         "the pin state reply holds 0xC0 at offset 3"},
        {"pin state beyond the tables", {0xF0, 0x6E, 0x78, 0x01, 0x01, 0xF7}, ReplyProblem::BadPinState,
         "the pin state reply is for pin 120, beyond the client's 120 pins"},
        {"pin state too wide", nineGroups, ReplyProblem::BadPinState, "a state of 9 groups of 7 bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ofQuorbel b;
        // All three kinds of table are filled first, so that a broken reply which cleared or
        // overwrote one would be noticed.
        feed(b, capabilityReply(uno()));
        feed(b, mappingReply(uno().channels));
        feed(b, {0xF0, 0x6E, 0x03, 0x03, 0x7F, 0x01, 0xF7});
        const Tables before(b);
        // Attached only after the good replies, so the log holds the events of the broken one
        // alone.
        EventLog log(b);
        std::vector<PinReplyRefusal> refusals;
        const ofEventListener refused =
            ofAddListener(b.pinReplyRefusedEvent, [&](const PinReplyRefusal& r) { refusals.push_back(r); });
        feed(b, c.bytes);
        EXPECT_TRUE(Tables(b) == before);
        ASSERT_EQ(log.entries.size(), 1u) << "only the sysex event";
        // rfind with position 0 can match only at the start, which makes this a test for the
        // prefix.
        EXPECT_EQ(log.entries[0].rfind("sysex ", 0), 0u) << log.entries[0];
        // The helper's verdict on the same message, as the client decoded it.
        const std::vector<unsigned char> message(c.bytes.begin() + 1, c.bytes.end() - 1);
        std::string why;
        ReplyProblem problem = ReplyProblem::None;
        if (message[0] == CAPABILITY_RESPONSE) {
            std::vector<Modes> pins;
            problem = decodeCapabilities(message, pins, why);
        } else if (message[0] == ANALOG_MAPPING_RESPONSE) {
            std::vector<int> channels;
            // The decoder has no client to ask, so it is given the pin count. The broken reply
            // left it at 20, the number the reasons for a wrong length name.
            problem = decodeAnalogMapping(message, b.getCapabilityPinCount(), channels, why);
        } else {
            PinStateReply reply;
            problem = decodePinState(message, reply, why);
        }
        EXPECT_EQ(problem, c.problem);
        // The table may give just a part of the reason, so this looks for it inside the text; the
        // client's refusal below must match the decoder's text in full.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        // Fatal because the next lines index the first refusal. It also demands exactly one
        // refusal for each broken reply.
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_EQ(refusals[0].command, message[0]);
        EXPECT_EQ(refusals[0].problem, c.problem);
        EXPECT_EQ(refusals[0].why, why);
    }
}

TEST(QuorbelPinTables, ModeNames) {
    // The position in the list is the mode number, so the order must not change: INPUT is 0,
    // PULLUP 11 and FREQUENCY 16.
    const char* const names[] = {"INPUT",   "OUTPUT",  "ANALOG",  "PWM",     "SERVO",  "SHIFT",
                                 "I2C",     "ONEWIRE", "STEPPER", "ENCODER", "SERIAL", "PULLUP",
                                 "SPI",     "SONAR",   "TONE",    "DHT",     "FREQUENCY"};
    for (int mode = 0; mode < 17; ++mode) {
        EXPECT_EQ(pinModeName(mode), names[mode]);
        EXPECT_TRUE(isNamedPinMode(mode));
    }
    // Ties the constants to the names, which the loop over plain numbers does not do.
    EXPECT_EQ(pinModeName(MODE_PULLUP), "PULLUP");
    EXPECT_EQ(pinModeName(MODE_DHT), "DHT");
    // 0x11 is 17, the first number without a name; such a mode is shown as its decimal number.
    EXPECT_EQ(pinModeName(0x11), "17");
    EXPECT_EQ(pinModeName(127), "127");
    EXPECT_FALSE(isNamedPinMode(0x11));
    EXPECT_FALSE(isNamedPinMode(-1));
    // A SERIAL pin's resolution is its role.
    EXPECT_EQ(serialPinRole(0), "RX0");
    // Even roles receive and odd ones transmit, and half the role, rounded down, is the port: 3
    // gives TX1 and 6 gives RX3.
    EXPECT_EQ(serialPinRole(3), "TX1");
    EXPECT_EQ(serialPinRole(6), "RX3");
    EXPECT_EQ(serialPinRole(7), "TX3");
}
