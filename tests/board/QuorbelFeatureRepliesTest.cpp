// The board client's tables and events of the configurable firmware's
// replies, fed from memory: each reply enters its table before its event,
// replies that cannot be used are not taken, and the system variables set
// the sizes the client uses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <firmata-client/ofMemorySource.h>
#include <firmata-client/ofQuorbel.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the bytes through the client without a port. One update() may take only part of the input,
// hence the loop; its limit makes a client that stops reading fail instead of hang. The ASSERT
// leaves only this function, so the calling test goes on after a failure.
void feed(ofQuorbel& board, const Bytes& bytes) {
    ofMemorySource source(bytes);
    for (int pumps = 0; pumps < 100 && source.waiting() > 0; ++pumps) board.update(source);
    ASSERT_EQ(source.waiting(), 0u);
}

// Each event as a line, with what the feature's table said while it ran.
struct Events {
    // The board keeps pointers to this object from here until the destructor, so an Events must be
    // declared after its board and thus be destroyed before it. Each listener added here needs its
    // removal there.
    explicit Events(ofQuorbel& b) : board(b) {
        ofAddListener(b.serialDataEvent, this, &Events::onSerial);
        ofAddListener(b.oneWireSearchEvent, this, &Events::onSearch);
        ofAddListener(b.oneWireReadEvent, this, &Events::onRead);
        ofAddListener(b.stepperMoveCompleteEvent, this, &Events::onMoveComplete);
        ofAddListener(b.stepperPositionEvent, this, &Events::onPosition);
        ofAddListener(b.stepperGroupCompleteEvent, this, &Events::onGroup);
        ofAddListener(b.encoderPositionEvent, this, &Events::onEncoder);
        ofAddListener(b.dhtReadingEvent, this, &Events::onDHT);
        ofAddListener(b.systemVariableEvent, this, &Events::onVariable);
    }
    ~Events() {
        ofRemoveListener(board.serialDataEvent, this, &Events::onSerial);
        ofRemoveListener(board.oneWireSearchEvent, this, &Events::onSearch);
        ofRemoveListener(board.oneWireReadEvent, this, &Events::onRead);
        ofRemoveListener(board.stepperMoveCompleteEvent, this, &Events::onMoveComplete);
        ofRemoveListener(board.stepperPositionEvent, this, &Events::onPosition);
        ofRemoveListener(board.stepperGroupCompleteEvent, this, &Events::onGroup);
        ofRemoveListener(board.encoderPositionEvent, this, &Events::onEncoder);
        ofRemoveListener(board.dhtReadingEvent, this, &Events::onDHT);
        ofRemoveListener(board.systemVariableEvent, this, &Events::onVariable);
    }
    // The table entry is dereferenced without a check, which relies on the client storing a reply
    // before it raises the event. The same holds for the search listener below.
    void onSerial(const void*, const ofSerialData& d) {
        log.push_back("serial " + std::to_string(d.port) + " " + std::string(d.bytes.begin(), d.bytes.end()) +
                      " table " + std::to_string(board.getLastSerialData(d.port)->bytes.size()));
    }
    void onSearch(const void*, const ofOneWireSearch& s) {
        log.push_back("search " + std::to_string(s.pin) + " " + std::to_string(s.roms.size()) + " table " +
                      std::to_string(board.getOneWireSearch(s.pin)->roms.size()));
    }
    void onRead(const void*, const ofOneWireRead& r) {
        log.push_back("read " + std::to_string(r.pin) + " id " + std::to_string(r.correlationId) + " " +
                      std::to_string(r.data.size()) + " bytes");
    }
    // Shows that the client has already stored the new position and cleared the moving flag when
    // the event runs, so a listener may start the next move from here.
    void onMoveComplete(const void*, const ofStepperPosition& p) {
        log.push_back("end " + std::to_string(p.device) + " = " + std::to_string(p.position) + " table " +
                      std::to_string(board.getStepperState(p.device).position) +
                      (board.getStepperState(p.device).moving ? " moving" : " still"));
    }
    void onPosition(const void*, const ofStepperPosition& p) {
        log.push_back("position " + std::to_string(p.device) + " = " + std::to_string(p.position));
    }
    void onGroup(const void*, const int& g) { log.push_back("group " + std::to_string(g)); }
    void onEncoder(const void*, const ofEncoderPosition& p) {
        // Both of a report's positions are in the table at its first event.
        std::string table;
        // An encoder without a position prints as "?", so a client that stored and announced the
        // positions one at a time would show up in the first line.
        for (int e = 0; e < 2; ++e) {
            const auto at = board.getEncoderPosition(e);
            table += " " + (at ? std::to_string(*at) : std::string("?"));
        }
        log.push_back("encoder " + std::to_string(p.encoder) + " = " + std::to_string(p.position) + " table" + table);
    }
    // Temperature and humidity are whole tenths, so 234 stands for 23.4.
    void onDHT(const void*, const ofDHTReading& r) {
        log.push_back("dht " + std::to_string(r.pin) + " " + std::to_string(r.temperatureTenths) + " " +
                      std::to_string(r.humidityTenths) + (r.failed ? " failed" : ""));
    }
    void onVariable(const void*, const ofSystemVariable& v) {
        log.push_back("variable " + std::to_string(v.id) + " = " + std::to_string(v.value) + " status " +
                      std::to_string(v.status));
    }
    ofQuorbel& board;
    std::vector<std::string> log;
};

TEST(QuorbelFeatureReplies, EachReplyEntersItsTableThenRaisesItsEvent) {
    ofQuorbel board;
    Events events(board);
    // Each byte travels as its low 7 bits and then its top bit, so 'h' 00 'i' 00 is "hi". The 0x41
    // is the serial reply 0x40 with port 1 in its low bits.
    feed(board, {0xF0, 0x60, 0x41, 'h', 0x00, 'i', 0x00, 0xF7});
    // The 8 bytes of a ROM are packed into 10 groups of 7 bits. The first byte is 0x28 with its
    // top bit from 0x7E, which is 0; the second is the remaining 0x3F with the low two bits of
    // 0x33 on top, 0xFF.
    feed(board, {0xF0, 0x73, 0x42, 0x0A, 0x28, 0x7E, 0x33, 0x72, 0x46, 0x4E, 0x45, 0x01, 0x50, 0x01, 0xF7});
    feed(board, {0xF0, 0x73, 0x43, 0x0A, 0x34, 0x24, 0x00, 0x02, 0xF7});  // id 0x1234, one byte 0x40
    feed(board, {0xF0, 0x62, 0x0A, 0x00, 0x48, 0x01, 0x00, 0x00, 0x00, 0xF7});
    // Motor 2: the magnitude 5 in four groups, then the sign byte 0x08, which makes it -5.
    feed(board, {0xF0, 0x62, 0x06, 0x02, 0x05, 0x00, 0x00, 0x00, 0x08, 0xF7});
    feed(board, {0xF0, 0x62, 0x24, 0x01, 0xF7});
    // One message with two encoders, five bytes each. The first byte holds the encoder number,
    // with 0x40 set for a negative position: 0x40 0x0F is encoder 0 at -15, and 0x01 0x03 is
    // encoder 1 at 3. It raises two events.
    feed(board, {0xF0, 0x61, 0x40, 0x0F, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0xF7});
    // Two groups for each value: 0x6A + 128 is 234, and 0x42 + 3 * 128 is 450.
    feed(board, {0xF0, 0x74, 0x00, 0x07, 0x6A, 0x01, 0x42, 0x03, 0xF7});
    // Zero for both values is taken as a failed reading. It still raises an event and replaces the
    // good reading in the table, as the check of getLastDHTReading() below shows.
    feed(board, {0xF0, 0x74, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0xF7});
    // Variable 2 with status 0 and the value 2 * 128 = 256, which becomes the receive buffer size
    // the client works with.
    feed(board, {0xF0, 0x66, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xF7});
    EXPECT_EQ(events.log, (std::vector<std::string>{
                              "serial 1 hi table 2",
                              "search 10 1 table 1",
                              "read 10 id 4660 1 bytes",
                              "end 0 = 200 table 200 still",
                              "position 2 = -5",
                              "group 1",
                              "encoder 0 = -15 table -15 3",
                              "encoder 1 = 3 table -15 3",
                              "dht 7 234 450",
                              "dht 7 0 0 failed",
                              "variable 2 = 256 status 0",
                          }));
    EXPECT_EQ(board.getLastOneWireRead(10)->data, (std::vector<unsigned char>{0x40}));
    EXPECT_EQ(ofOneWireRomText(board.getOneWireSearch(10)->roms.at(0)), "28ff4c6e741603d0");
    EXPECT_FALSE(board.getOneWireSearch(10, true)) << "an alarm search has its own table";
    EXPECT_EQ(board.getStepperState(2).position, -5);
    EXPECT_TRUE(board.getStepperState(2).known);
    // An unknown motor also has a state to return, so `known` has to be looked at before its
    // position is used.
    EXPECT_FALSE(board.getStepperState(3).known);
    EXPECT_TRUE(board.getLastDHTReading(7)->failed);
    EXPECT_EQ(board.getReceiveBufferBytes(), 256) << "the paced questions' budget";
    // The replies stay ordinary sysex messages in the log.
    EXPECT_EQ(board.getLastSysEx().front(), SYSTEM_VARIABLE);
}

TEST(QuorbelFeatureReplies, BeforeAnyReplyNothingIsKnown) {
    ofQuorbel board;
    EXPECT_FALSE(board.getLastSerialData(1));
    EXPECT_FALSE(board.getOneWireSearch(10));
    EXPECT_FALSE(board.getLastOneWireRead(10));
    EXPECT_FALSE(board.getEncoderPosition(0));
    // Numbers on either side of the valid range get the same answer as an encoder that has not
    // reported yet, so callers need no range check before asking.
    EXPECT_FALSE(board.getEncoderPosition(-1));
    EXPECT_FALSE(board.getEncoderPosition(ENCODERS_MAX));
    EXPECT_FALSE(board.getStepperState(0).known);
    EXPECT_FALSE(board.getStepperState(-1).known);
    EXPECT_FALSE(board.getLastDHTReading(7));
    EXPECT_FALSE(board.getSystemVariable(1));
    // The size assumed until the board reports its own. A serial write spends 2 bytes on the
    // command and the port and 2 on each data byte, so (64 - 2) / 2 = 31 data bytes fit.
    EXPECT_EQ(board.getBoardSysExMax(), 64);
    EXPECT_EQ(board.getSerialWriteMax(), 31);
    EXPECT_TRUE(board.getFeatures().empty());
    EXPECT_FALSE(board.hasFeature(MODE_DHT));
}

TEST(QuorbelFeatureReplies, RepliesThatCannotBeUsedAreNotTaken) {
    const std::vector<Bytes> cases = {
        {0xF0, 0x60, 0x41, 'h', 0xF7},                                   // a pair cut in half
        {0xF0, 0x73, 0x42, 0x0A, 0x28, 0x7E, 0x33, 0xF7},                // a ROM cut short
        {0xF0, 0x73, 0x43, 0x0A, 0x34, 0xF7},                            // no whole id
        {0xF0, 0x62, 0x0A, 0x00, 0x48, 0x01, 0xF7},                      // a position cut short
        {0xF0, 0x62, 0x0A, 0x0C, 0x48, 0x01, 0x00, 0x00, 0x00, 0xF7},    // motor 12 of 10
        {0xF0, 0x61, 0x40, 0x0F, 0x00, 0x00, 0xF7},                      // a position cut short
        {0xF0, 0x61, 0x07, 0x0F, 0x00, 0x00, 0x00, 0xF7},                // encoder 7 of 5
        {0xF0, 0x74, 0x00, 0x07, 0x6A, 0x01, 0x42, 0xF7},                // humidity cut short
        {0xF0, 0x66, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x20, 0xF7},    // value cut short
        {0xF0, 0x61, 0x40, 0x0F, 0x00, 0x90, 0x00, 0x00, 0xF7},          // cut into by a digital message
    };
    for (const Bytes& c : cases) {
        // A fresh board for each reply, so nothing stored by one case can hide or cause a failure
        // in another.
        ofQuorbel board;
        Events events(board);
        feed(board, c);
        // The text after << is evaluated only when the check fails, which means the log has an
        // entry, so front() is not called on an empty one.
        EXPECT_TRUE(events.log.empty()) << events.log.front();
        EXPECT_FALSE(board.getLastSerialData(1));
        EXPECT_FALSE(board.getOneWireSearch(10));
        EXPECT_FALSE(board.getLastOneWireRead(10));
        EXPECT_FALSE(board.getStepperState(0).known);
        EXPECT_FALSE(board.getEncoderPosition(0));
        EXPECT_FALSE(board.getLastDHTReading(7));
        EXPECT_FALSE(board.getSystemVariable(1));
    }
}

TEST(QuorbelFeatureReplies, TheBoardsLargestSysExSizesItsSerialWrites) {
    ofQuorbel board;
    feed(board, {0xF0, 0x66, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xF7});  // 128
    // The reply carries 00 01, which is 1 * 128. The serial limit follows from it at once: (128 -
    // 2) / 2 = 63.
    EXPECT_EQ(board.getBoardSysExMax(), 128);
    EXPECT_EQ(board.getSerialWriteMax(), 63);
    // An unknown variable, and a size too small to hold a message, change
    // nothing.
    feed(board, {0xF0, 0x66, 0x00, 0x01, 0x04, 0x01, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0xF7});
    feed(board, {0xF0, 0x66, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0xF7});
    EXPECT_EQ(board.getBoardSysExMax(), 128);
    // The table holds what the board last reported, even a value the client does not act on: it
    // says 2 here while the size in use stays 128.
    EXPECT_EQ(board.getSystemVariable(1)->value, 2);
}

}  // namespace
