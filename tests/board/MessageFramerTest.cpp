// The framing and naming of each end's messages (ofMessageFramer.h,
// ofMessageText.h): what the board sends framed as the client takes it,
// broken bytes reported and never lost, and the host's commands by name.

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <random>
#include <string>
#include <vector>

#include <firmata-client/ofMemorySource.h>
#include <firmata-client/ofMessageFramer.h>
#include <firmata-client/ofMessageText.h>
#include <firmata-client/ofQuorbel.h>
#include <firmata-client/ofSevenBit.h>

namespace {
using Bytes = std::vector<uint8_t>;

// Each message as one line: its text, and " ! problem" when it has one.
std::vector<std::string> decode(ofLinkEnd end, const Bytes& bytes, std::vector<ofFirmataMessage>* framed = nullptr) {
    ofMessageFramer framer(end);
    std::vector<ofFirmataMessage> messages;
    for (uint8_t b : bytes) framer.feed(b, messages);
    framer.finish("the end", messages);
    ofMessageDescriber describer;
    std::vector<std::string> lines;
    for (const ofFirmataMessage& m : messages) {
        const ofMessageDescription d = describer.describe(m, end);
        lines.push_back(d.problem.empty() ? d.text : d.text + " ! " + d.problem);
    }
    if (framed) *framed = messages;
    return lines;
}

// Every byte fed is in exactly one message, in order, at its offsets.
void expectEveryByteOnce(const Bytes& bytes, const std::vector<ofFirmataMessage>& messages) {
    std::vector<int> owners(bytes.size(), 0);
    for (const ofFirmataMessage& m : messages) {
        ASSERT_LE(m.first, m.last);
        ASSERT_LT(m.last, bytes.size());
        // raw is the message's own bytes between its offsets, in order.
        size_t at = m.first;
        for (uint8_t b : m.raw) {
            while (at <= m.last && bytes[at] != b) ++at;
            ASSERT_LE(at, m.last) << "raw byte not found in the message's span";
            ++owners[at++];
        }
    }
    for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(owners[i], 1) << "byte " << i;
}

struct Case {
    Bytes bytes;
    std::vector<std::string> lines;
};

}  // namespace

TEST(MessageFramer, TheBoardsBytesAreFramedAsTheClientTakesThem) {
    const std::vector<Case> cases = {
        {{0xE3, 0x7F, 0x07}, {"ANALOG 3 = 1023"}},
        {{0x91, 0x01, 0x00}, {"DIGITAL port 1 = 00000001"}},
        {{0xF9, 0x02, 0x05}, {"REPORT_VERSION 2.5"}},
        {{0xF0, 0x79, 0x02, 0x05, 0x41, 0x00, 0x42, 0x01, 0xF7}, {"REPORT_FIRMWARE 2.5 A\\xC2"}},
        {{0xF0, 0x71, 0x68, 0x00, 0x69, 0x00, 0xF7}, {"STRING_DATA \"hi\""}},
        {{0xF0, 0x6E, 0x30, 0x01, 0x01, 0xF7}, {"PIN_STATE_RESPONSE 48 OUTPUT 1"}},
        {{0xF0, 0x6A, 0x7F, 0x00, 0x01, 0xF7}, {"ANALOG_MAPPING_RESPONSE 3 pins, 2 analog: 1=A0 2=A1"}},
        {{0xF0, 0x42, 0x01, 0x02, 0xF7}, {"SYSEX 0x42 01 02"}},
        // A status byte the client does not know is skipped without leaving
        // the message under way; a channel message still moves its channel.
        {{0xE3, 0x7F, 0xFF, 0x07},
         {"FF ! status byte 0xFF is no message the client knows: ignored", "ANALOG 3 = 1023"}},
        {{0xE3, 0x7F, 0xC5, 0x07},
         {"C5 ! status byte 0xC5 is no message the client knows: ignored, but it moves the message under way to "
          "channel 5",
          "ANALOG 5 = 1023"}},
        // One the client knows cuts it short.
        {{0xE3, 0x7F, 0xF9, 0x02, 0x05}, {"E3 7F ! message 0xE3 cut short by 0xF9", "REPORT_VERSION 2.5"}},
        {{0x05, 0xF7}, {"05 ! stray data byte 0x05", "F7 ! END_SYSEX outside a sysex (ignored by the client)"}},
        {{0xF0, 0xF7}, {"F0 F7 ! empty sysex (the client ignores it)"}},
        {{0xF0, 0x79, 0x02, 0xF7}, {"REPORT_FIRMWARE 02 ! no version bytes: the client ignores it"}},
        // Inside a sysex the client keeps status bytes: another message cut
        // into it on the line.
        {{0xF0, 0x42, 0xE3, 0x7F, 0xF7},
         {"SYSEX 0x42 E3 7F ! holds status byte 0xE3: another message cut into it"}},
        {{0xE3, 0x7F}, {"E3 7F ! message 0xE3 cut off by the end"}},
    };
    for (const Case& c : cases) {
        std::vector<ofFirmataMessage> framed;
        EXPECT_EQ(decode(ofLinkEnd::Board, c.bytes, &framed), c.lines) << ofHexBytes(c.bytes);
        expectEveryByteOnce(c.bytes, framed);
    }
}

TEST(MessageFramer, TheHostsBytesAreFramedAsABoardTakesThem) {
    const std::vector<Case> cases = {
        {{0xF4, 0x30, 0x01}, {"SET_PIN_MODE 48 OUTPUT"}},
        {{0xC3, 0x02}, {"REPORT_ANALOG 3 = 2"}},
        {{0xD1, 0x01}, {"REPORT_DIGITAL port 1 = 1"}},
        {{0x96, 0x01, 0x00}, {"DIGITAL port 6 = 00000001"}},
        {{0xE0, 0x25, 0x00}, {"ANALOG 0 = 37"}},
        {{0xF9, 0xFF}, {"REPORT_VERSION request", "SYSTEM_RESET"}},
        {{0xF0, 0x79, 0xF7}, {"REPORT_FIRMWARE request"}},
        {{0xF0, 0x6D, 0x30, 0xF7}, {"PIN_STATE_QUERY 48"}},
        {{0xF0, 0x02, 0x00, 0x5A, 0x00, 0xF7}, {"SERVO_WRITE 0 = 90"}},
        {{0xF0, 0x00, 0x00, 0x20, 0x04, 0x60, 0x12, 0xF7}, {"SERVO_ATTACH 0 544..2400"}},
        {{0xF0, 0x6F, 0x2C, 0x48, 0x01, 0xF7}, {"EXTENDED_ANALOG 44 = 200"}},
        {{0xF0, 0x6F, 0x14, 0x1E, 0xF7}, {"EXTENDED_ANALOG 20 = 30"}},
        {{0xF0, 0x6F, 0x77, 0x00, 0x00, 0x01, 0xF7}, {"EXTENDED_ANALOG 119 = 16384"}},
        {{0xF0, 0x6F, 0x14, 0xF7}, {"SYSEX 0x6F 14"}},  // no value: the firmware ignores it
        {{0xF0, 0x70, 0x15, 0x68, 0x07, 0x50, 0x0F, 0xF7}, {"SERVO_CONFIG 21 1000..2000"}},
        {{0xF0, 0x7A, 0x64, 0x00, 0xF7}, {"SAMPLING_INTERVAL 100 ms"}},
        {{0xE0, 0x05, 0xF9}, {"E0 05 ! message 0xE0 cut short by 0xF9", "REPORT_VERSION request"}},
        {{0xF0, 0x10, 0x82, 0xF7},
         {"F0 10 ! sysex cut short by 0x82", "82 ! unknown status byte 0x82", "F7 ! END_SYSEX outside a sysex"}},
    };
    for (const Case& c : cases) {
        std::vector<ofFirmataMessage> framed;
        EXPECT_EQ(decode(ofLinkEnd::Host, c.bytes, &framed), c.lines) << ofHexBytes(c.bytes);
        expectEveryByteOnce(c.bytes, framed);
    }
}

// Read as the firmware reads it, a sysex ends only at END_SYSEX: the
// status bytes inside are its data, and the next message is swallowed.
TEST(MessageFramer, UnderTheFirmwaresRuleASysexKeepsEveryByteUpToItsEnd) {
    const Bytes bytes = {0xF0, 0x6D, 0xF0, 0x6D, 0x06, 0xF7, 0xF9};
    ofMessageFramer framer(ofLinkEnd::Host, ofSysExRule::firmware);
    std::vector<ofFirmataMessage> messages;
    for (uint8_t b : bytes) framer.feed(b, messages);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].kind, ofFirmataMessage::Kind::SysEx);
    EXPECT_EQ(messages[0].data, (Bytes{0x6D, 0xF0, 0x6D, 0x06}));
    EXPECT_EQ(messages[0].problem, "status byte 0xF0 inside the sysex");
    EXPECT_EQ(messages[1].kind, ofFirmataMessage::Kind::Version);
    expectEveryByteOnce(bytes, messages);
}

// A capability reply prints the probe's pin table, with what earlier
// replies said of each pin; one the client refuses keeps its name and the
// client's reason.
TEST(MessageText, ACapabilityReplyCarriesThePinTable) {
    ofMessageDescriber describer;
    const auto describe = [&describer](const Bytes& bytes) {
        ofMessageFramer framer(ofLinkEnd::Board);
        std::vector<ofFirmataMessage> messages;
        for (uint8_t b : bytes) framer.feed(b, messages);
        EXPECT_EQ(messages.size(), 1u);
        return describer.describe(messages.at(0), ofLinkEnd::Board);
    };
    describe({0xF0, 0x6A, 0x7F, 0x00, 0xF7});           // pin 1 is analog input 0
    describe({0xF0, 0x6E, 0x01, 0x02, 0x10, 0x01, 0xF7});  // pin 1 reads 144 in ANALOG mode
    const ofMessageDescription d = describe({0xF0, 0x6C, 0x0A, 0x01, 0x7F, 0x00, 0x01, 0x02, 0x0A, 0x7F, 0xF7});
    EXPECT_EQ(d.text, "CAPABILITY_RESPONSE 2 pins");
    EXPECT_EQ(d.problem, "");
    EXPECT_EQ(d.detail,
              "pin  modes                analog  mode    state\n"
              "  0  SERIAL(TX0)          -       ?       ?\n"
              "  1  INPUT(1) ANALOG(10)  0       ANALOG  144\n");
    const ofMessageDescription cut = describe({0xF0, 0x6C, 0x0A, 0x01, 0xF7});
    EXPECT_EQ(cut.name, "CAPABILITY_RESPONSE");
    EXPECT_FALSE(cut.problem.empty());
    EXPECT_TRUE(cut.detail.empty());
}

TEST(MessageFramer, AnOverlongSysexIsOneReportAndTheStreamRecovers) {
    const struct {
        ofLinkEnd end;
        size_t limit;
        std::string problem;
    } ends[] = {
        {ofLinkEnd::Board, ofQuorbel::SYSEX_BUFFER_MAX, "sysex longer than 4096 bytes (the client drops it)"},
        {ofLinkEnd::Host, ofMessageFramer::HOST_SYSEX_MAX, "sysex longer than 1024 bytes dropped"},
    };
    for (const auto& e : ends) {
        Bytes bytes{0xF0};
        bytes.insert(bytes.end(), e.limit + 10, 0x01);
        bytes.insert(bytes.end(), {0xF7, 0xE3, 0x7F, 0x07});
        std::vector<ofFirmataMessage> framed;
        const std::vector<std::string> lines = decode(e.end, bytes, &framed);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NE(lines.front().find(" ! " + e.problem), std::string::npos) << lines.front().substr(0, 40);
        EXPECT_EQ(lines.back(), "ANALOG 3 = 1023");
        expectEveryByteOnce(bytes, framed);
    }
}

// On any stream the framer's board messages are the ones the client acted
// on: the same readings in the same order, the same sysex messages, the same
// version reports.
TEST(MessageFramer, OnRandomBytesTheBoardsMessagesAreTheClientsOwn) {
    std::mt19937 random(7);
    // Mostly the client's status bytes and data bytes, some of everything.
    const Bytes common{0xE0, 0xE3, 0xE7, 0xE9, 0x90, 0x91, 0x9F, 0xF9, 0xF0, 0xF7, 0xC3, 0xFF, 0x79, 0x71};
    for (int round = 0; round < 200; ++round) {
        Bytes bytes(size_t(random() % 400));
        for (uint8_t& b : bytes) {
            const unsigned pick = random() % 10;
            b = pick < 3 ? common[random() % common.size()] : pick < 9 ? uint8_t(random() % 0x80) : uint8_t(random());
        }
        ofQuorbel client;
        client.setAnalogHistoryMax(100000);
        client.setSysExLogMax(100000);
        int versions = 0;
        {
            const ofEventListener counting =
                ofAddListener(client.protocolVersionReceivedEvent, [&versions](const int&) { ++versions; });
            ofMemorySource source(bytes);
            while (source.waiting() > 0) client.update(source);
        }

        std::vector<ofFirmataMessage> framed;
        decode(ofLinkEnd::Board, bytes, &framed);
        expectEveryByteOnce(bytes, framed);
        std::vector<std::vector<int>> readings(TOTAL_ANALOG_PINS);
        std::vector<std::vector<unsigned char>> sysex;
        int framedVersions = 0;
        for (const ofFirmataMessage& m : framed) {
            if (m.kind == ofFirmataMessage::Kind::Analog && m.channel < TOTAL_ANALOG_PINS)
                readings[size_t(m.channel)].push_back(ofValue14(m.data[0], m.data[1]));
            if (m.kind == ofFirmataMessage::Kind::Version) ++framedVersions;
            if (m.kind == ofFirmataMessage::Kind::SysEx && m.data[0] != REPORT_FIRMWARE && m.data[0] != STRING_DATA)
                sysex.push_back(m.data);
        }
        for (int input = 0; input < TOTAL_ANALOG_PINS; ++input) {
            const std::list<int>& history = *client.getAnalogHistory(input);
            EXPECT_EQ(std::vector<int>(history.rbegin(), history.rend()), readings[size_t(input)])
                << "input " << input << " of " << ofHexBytes(bytes);
        }
        const auto& log = *client.getSysExLog();
        EXPECT_EQ(std::vector<std::vector<unsigned char>>(log.rbegin(), log.rend()), sysex) << ofHexBytes(bytes);
        EXPECT_EQ(versions, framedVersions) << ofHexBytes(bytes);
    }
}
