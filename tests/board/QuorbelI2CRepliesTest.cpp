// The board client's I2C replies, fed from memory: the table of last
// replies, the event and its order against the sysex handling, replies the
// client must not take, and the I2C messages by name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <firmata-client/ofMemorySource.h>
#include <firmata-client/ofMessageFramer.h>
#include <firmata-client/ofMessageText.h>
#include <firmata-client/ofQuorbel.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Plays the bytes to the client from memory, with no port open. The bound of 100 pumps turns a
// client that stops reading into a failure instead of an endless loop. A failed assertion here
// leaves only this helper; the calling test runs on.
void feed(ofQuorbel& board, const Bytes& bytes) {
    ofMemorySource source(bytes);
    for (int pumps = 0; pumps < 100 && source.waiting() > 0; ++pumps) board.update(source);
    ASSERT_EQ(source.waiting(), 0u);
}

// Records each event with what the client's table said while it ran.
struct Events {
    // The listeners capture `this`, so an Events object must stay where it was built. They are
    // declared after the log and the replies, and so are created last and destroyed first: no
    // event can reach a list that is not there.
    explicit Events(ofQuorbel& b)
        : board(b),
          onSysExListener(ofAddListener(b.sysExReceivedEvent, [this](const std::vector<unsigned char>& m) { onSysEx(m); })),
          onReplyListener(ofAddListener(b.i2cReplyEvent, [this](const ofI2CReply& r) { onReply(r); })) {}
    void onSysEx(const std::vector<unsigned char>&) {
        // The sysex event carries raw bytes and no parsed address, so the lookup uses 0x50, the
        // address of the test that reads this log.
        log.push_back("sysex, table has " + std::to_string(board.getLastI2CReply(0x50).data.size()));
    }
    void onReply(const ofI2CReply& r) {
        replies.push_back(r);
        log.push_back("reply, table has " + std::to_string(board.getLastI2CReply(r.address).data.size()));
    }
    ofQuorbel& board;
    std::vector<std::string> log;
    std::vector<ofI2CReply> replies;
    ofEventListener onSysExListener;
    ofEventListener onReplyListener;
};

// The log shows the order: when the sysex event runs, the table still has nothing for 0x50, and
// when the reply event runs it already holds the four bytes. A reply listener may therefore rely
// on getLastI2CReply(), while a sysex listener would see the previous reply.
TEST(QuorbelI2CReplies, AReplyEntersTheTableAfterTheSysExHandling) {
    ofQuorbel board;
    Events events(board);
    // As seen on the wire: 4 bytes of 0x50 from register 0x10.
    feed(board, {0xF0, 0x77, 0x50, 0x00, 0x10, 0x00, 0x10, 0x00, 0x11, 0x00, 0x12, 0x00, 0x13, 0x00, 0xF7});
    // An assertion, because the lines below index replies[0].
    ASSERT_EQ(events.replies.size(), 1u);
    EXPECT_EQ(events.replies[0].address, 0x50);
    EXPECT_EQ(events.replies[0].reg, 0x10);
    EXPECT_EQ(events.replies[0].data, (std::vector<unsigned char>{0x10, 0x11, 0x12, 0x13}));
    EXPECT_EQ(events.log, (std::vector<std::string>{"sysex, table has 0", "reply, table has 4"}));
    const ofI2CReply last = board.getLastI2CReply(0x50);
    EXPECT_EQ(last.reg, 0x10);
    EXPECT_EQ(last.data, events.replies[0].data);
    // The reply is still an ordinary sysex message in the log.
    EXPECT_EQ(board.getLastSysEx().front(), 0x77);
}

TEST(QuorbelI2CReplies, BeforeAnyReplyAndForOtherAddressesNothingIsKnown) {
    ofQuorbel board;
    feed(board, {0xF0, 0x77, 0x50, 0x00, 0x00, 0x00, 0x01, 0x00, 0xF7});
    // Besides an ordinary address without a reply, the list has the ends of the seven-bit range,
    // the last 10-bit address and two values no address can have. All get the same answer: the
    // address as asked, register -1 and no data.
    for (int address : {0x48, 0, 127, 1023, -1, 5000}) {
        const ofI2CReply r = board.getLastI2CReply(address);
        EXPECT_EQ(r.address, address);
        EXPECT_EQ(r.reg, -1) << address;
        EXPECT_TRUE(r.data.empty()) << address;
    }
}

TEST(QuorbelI2CReplies, AnAbsentDeviceGivesTheTextThenAnEmptyReply) {
    ofQuorbel board;
    Events events(board);
    Bytes text = {0xF0, 0x71};
    for (char c : std::string("I2C: Too few bytes received")) text.insert(text.end(), {uint8_t(c), 0x00});
    text.push_back(0xF7);
    feed(board, text);
    // The reply has an address and a register but no data, and it is still taken. Register 0 in
    // the table thus means "answered, with nothing", as opposed to -1 for an address never heard
    // from.
    feed(board, {0xF0, 0x77, 0x33, 0x00, 0x00, 0x00, 0xF7});
    EXPECT_EQ(board.getLastString(), "I2C: Too few bytes received");
    ASSERT_EQ(events.replies.size(), 1u);
    const ofI2CReply r = board.getLastI2CReply(0x33);
    EXPECT_EQ(r.reg, 0);
    EXPECT_TRUE(r.data.empty());
}

// The address is a pair as well: 0x48 0x02 is 72 + 2 * 128 = 328, or 0x148. If the upper group
// were dropped, that reply would land on 0x48. In the third message 0x7F 0x01 is 127 + 128 = 0xFF,
// so the data is FF 00 and the register has gone from 0 to 1.
TEST(QuorbelI2CReplies, ANewerReplyReplacesTheOlderAndTenBitAddressesAreKeptApart) {
    ofQuorbel board;
    feed(board, {0xF0, 0x77, 0x48, 0x00, 0x00, 0x00, 0x19, 0x00, 0xF7});
    feed(board, {0xF0, 0x77, 0x48, 0x02, 0x00, 0x00, 0x05, 0x00, 0xF7});  // 0x148
    feed(board, {0xF0, 0x77, 0x48, 0x00, 0x01, 0x00, 0x7F, 0x01, 0x00, 0x00, 0xF7});
    EXPECT_EQ(board.getLastI2CReply(0x48).reg, 1);
    EXPECT_EQ(board.getLastI2CReply(0x48).data, (std::vector<unsigned char>{0xFF, 0x00}));
    EXPECT_EQ(board.getLastI2CReply(0x148).data, (std::vector<unsigned char>{0x05}));
}

struct BrokenReply {
    const char* what;
    Bytes bytes;
};

// A reply is taken whole or not at all: the odd data byte is not trimmed off to save the rest. The
// two range rows decode to numbers just too large for their use: 0x00 0x02 is 256, more than a
// byte, and 0x50 0x08 is 80 + 1024 = 1104, beyond the last 10-bit address, 1023.
TEST(QuorbelI2CReplies, AReplyThatCannotBeUsedIsNotTaken) {
    const std::vector<BrokenReply> cases = {
        {"no register", {0xF0, 0x77, 0x50, 0x00, 0x10, 0xF7}},
        {"no address", {0xF0, 0x77, 0xF7}},
        {"odd number of data bytes", {0xF0, 0x77, 0x50, 0x00, 0x10, 0x00, 0x10, 0x00, 0x11, 0xF7}},
        {"a status byte cut into it", {0xF0, 0x77, 0x50, 0x00, 0x10, 0x00, 0xF9, 0x00, 0xF7}},
        {"a value wider than a byte", {0xF0, 0x77, 0x50, 0x00, 0x10, 0x00, 0x00, 0x02, 0xF7}},
        {"an address beyond 10 bits", {0xF0, 0x77, 0x50, 0x08, 0x10, 0x00, 0x01, 0x00, 0xF7}},
    };
    for (const BrokenReply& c : cases) {
        ofQuorbel board;
        // A good reply goes in first so that there is something to lose: register 1 and 0x2A must
        // survive the broken message. Events is attached only afterwards, or it would record this
        // reply too.
        feed(board, {0xF0, 0x77, 0x50, 0x00, 0x01, 0x00, 0x2A, 0x00, 0xF7});
        Events events(board);
        feed(board, c.bytes);
        EXPECT_TRUE(events.replies.empty()) << c.what;
        const ofI2CReply r = board.getLastI2CReply(0x50);
        EXPECT_EQ(r.reg, 1) << c.what;
        EXPECT_EQ(r.data, (std::vector<unsigned char>{0x2A})) << c.what;
    }
}

// Each message as a line, with " ! problem" when it has one.
std::vector<std::string> describe(ofLinkEnd end, const Bytes& bytes) {
    // The framer takes one byte at a time and appends a message to the list when its last byte
    // arrives, so a message without its end would give no line. `end` goes to both framer and
    // describer because it says which side sent the bytes: requests are read as Host, replies as
    // Board.
    ofMessageFramer framer(end);
    std::vector<ofFirmataMessage> messages;
    for (uint8_t b : bytes) framer.feed(b, messages);
    ofMessageDescriber describer;
    std::vector<std::string> lines;
    for (const ofFirmataMessage& m : messages) {
        const ofMessageDescription d = describer.describe(m, end);
        lines.push_back(d.problem.empty() ? d.text : d.text + " ! " + d.problem);
    }
    return lines;
}

TEST(QuorbelI2CReplies, TheMessagesAreNamed) {
    // In the 10-bit row 0x23 0x6A is taken apart as 0x40 repeated start, 0x20 10-bit address, 0x08
    // read and 2 for the upper address bits: 35 + 2 * 128 = 291, or 0x123. A read may carry one
    // value (a count) or two (register and count). The last request has three, so its values are
    // listed as they are and the problem is added.
    EXPECT_EQ(describe(ofLinkEnd::Host,
                       {0xF0, 0x78, 0x00, 0x00, 0xF7,                                //
                        0xF0, 0x76, 0x50, 0x08, 0x10, 0x00, 0x04, 0x00, 0xF7,        //
                        0xF0, 0x76, 0x50, 0x08, 0x01, 0x00, 0xF7,                    //
                        0xF0, 0x76, 0x50, 0x00, 0x20, 0x00, 0x2A, 0x01, 0x3B, 0x01, 0xF7,  //
                        0xF0, 0x76, 0x48, 0x10, 0x00, 0x00, 0x01, 0x00, 0xF7,        //
                        0xF0, 0x76, 0x48, 0x18, 0xF7,                                //
                        0xF0, 0x76, 0x23, 0x6A, 0x00, 0x00, 0x01, 0x00, 0xF7,        //
                        0xF0, 0x76, 0x50, 0x08, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0xF7}),
              (std::vector<std::string>{
                  "I2C_CONFIG delay 0 us",
                  "I2C_REQUEST 0x50 read 4 from 0x10",
                  "I2C_REQUEST 0x50 read 1",
                  "I2C_REQUEST 0x50 write 20 AA BB",
                  "I2C_REQUEST 0x48 read 1 from 0x00 continuously",
                  "I2C_REQUEST 0x48 stop reading",
                  "I2C_REQUEST 0x123 read 1 from 0x00, 10-bit address, repeated start",
                  "I2C_REQUEST 0x50 read 01 02 03 ! a read carries a count, or a register and a count: this one "
                  "has 3 values",
              }));
    // Address and register take four bytes together. The last reply has two, so it is shown as raw
    // bytes, 33 00, and not as address 0x33.
    EXPECT_EQ(describe(ofLinkEnd::Board, {0xF0, 0x77, 0x50, 0x00, 0x10, 0x00, 0x10, 0x00, 0x11, 0x00, 0x12, 0x00,
                                          0x13, 0x00, 0xF7,                     //
                                          0xF0, 0x77, 0x33, 0x00, 0x00, 0x00, 0xF7,  //
                                          0xF0, 0x77, 0x33, 0x00, 0xF7}),
              (std::vector<std::string>{
                  "I2C_REPLY 0x50 0x10: 10 11 12 13",
                  "I2C_REPLY 0x33 0x00: no data",
                  "I2C_REPLY 33 00 ! the I2C reply is cut short: 2 bytes, fewer than its address and register",
              }));
}

}  // namespace
