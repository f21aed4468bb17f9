// The configurable firmware's messages: the firmware's own examples decoded
// and encoded again byte for byte, messages the decoders must refuse, the
// bus's CRC, and every message by name as the decoder shows it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofBoardSerial.h>
#include <firmata-client/ofDHT.h>
#include <firmata-client/ofDS18B20.h>
#include <firmata-client/ofEncoder.h>
#include <firmata-client/ofMessageFramer.h>
#include <firmata-client/ofMessageText.h>
#include <firmata-client/ofOneWire.h>
#include <firmata-client/ofStepper.h>
#include <firmata-client/ofSystemVariable.h>

namespace {

using Bytes = std::vector<unsigned char>;

// A framed message's data, command byte first, as the client hands it out.
Bytes inner(const Bytes& framed) { return Bytes(framed.begin() + 1, framed.end() - 1); }

// Each block takes one message through the decoder, checks the fields, and encodes the result
// again. Comparing with the original bytes shows that decoding lost nothing the message carried.
TEST(FeatureMessages, TheFirmwaresExamplesDecodeAndEncodeAgain) {
    std::string why;
    {
        // 0x11 holds the command in its high half and port 1 in its low half. The speed follows in
        // 7-bit groups, lowest first: 0x00 + 0x4B * 128 = 75 * 128 = 9600.
        const Bytes open = inner({0xF0, 0x60, 0x11, 0x00, 0x4B, 0x00, 0xF7});
        ofSerialMessage m;
        ASSERT_TRUE(decodeSerialMessage(open, m, why)) << why;
        EXPECT_EQ(m.command, SERIAL_CONFIG);
        EXPECT_EQ(m.port, 1);
        EXPECT_EQ(m.baud, 9600);
        EXPECT_EQ(encodeSerialMessage(m), open);
    }
    {
        // The ten bytes after the pin are a ROM of eight bytes packed as a stream of 7-bit groups,
        // lowest bits first: 70 bits for 64, so six are padding. The first byte is 0x28 plus the
        // low bit of 0x7E (0) as its top bit, giving 0x28. The second is 0x7E >> 1 = 0x3F plus the
        // low two bits of 0x33 as 0xC0, giving 0xFF.
        const Bytes search = inner({0xF0, 0x73, 0x42, 0x0A, 0x28, 0x7E, 0x33, 0x72, 0x46, 0x4E, 0x45, 0x01, 0x50, 0x01, 0xF7});
        ofOneWireMessage m;
        ASSERT_TRUE(decodeOneWireMessage(search, m, why)) << why;
        EXPECT_EQ(m.pin, 10);
        ASSERT_EQ(m.roms.size(), 1u);
        EXPECT_EQ(ofOneWireRomText(m.roms[0]), "28ff4c6e741603d0");
        EXPECT_EQ(ofOneWireCrc8(m.roms[0].data(), 7), m.roms[0][7]) << "a ROM ends with the CRC of its first seven";
        EXPECT_EQ(encodeOneWireMessage(m), search);
    }
    {
        // The data is packed the same way: one byte takes two groups, 0x44 with its low seven bits
        // and 0x00 with the eighth.
        const Bytes convert = inner({0xF0, 0x73, 0x23, 0x0A, 0x44, 0x00, 0xF7});
        ofOneWireMessage m;
        ASSERT_TRUE(decodeOneWireMessage(convert, m, why)) << why;
        EXPECT_EQ(m.command, ONEWIRE_RESET | ONEWIRE_SKIP | ONEWIRE_WRITE);
        EXPECT_EQ(m.data, Bytes{0x44});
        EXPECT_EQ(encodeOneWireMessage(m), convert);
    }
    {
        // The six bytes after the pin unpack to 09 00 34 12 BE: the read count 0x0009, the id
        // 0x1234, both low byte first, and then the data byte 0xBE to write.
        const Bytes read = inner({0xF0, 0x73, 0x2B, 0x0A, 0x09, 0x00, 0x50, 0x11, 0x61, 0x17, 0xF7});
        ofOneWireMessage m;
        ASSERT_TRUE(decodeOneWireMessage(read, m, why)) << why;
        EXPECT_EQ(m.readCount, 9);
        EXPECT_EQ(m.correlationId, 0x1234);
        EXPECT_EQ(m.data, Bytes{0xBE});
        EXPECT_EQ(encodeOneWireMessage(m), read);
        ofOneWireTransaction t;
        t.skip = true;
        t.write = {0xBE};
        t.readCount = 9;
        // 0x2B is the 0x23 of the block above (reset, skip, write) plus 0x08 for the read. The
        // transaction never set a reset, so this also pins that one is included by default.
        EXPECT_EQ(ofOneWireFlags(t), 0x2B);
    }
    {
        // The high half of 0x10 is the wire count, here the value for a step and direction driver,
        // which has two pins. The low half is zero: whole steps and no enable pin, hence the -1
        // below. The last byte is the invert mask.
        const Bytes config = inner({0xF0, 0x62, 0x00, 0x00, 0x10, 0x06, 0x05, 0x00, 0xF7});
        ofStepperMessage m;
        ASSERT_TRUE(decodeStepperMessage(config, m, why)) << why;
        EXPECT_EQ(m.config.wires, STEPPER_DRIVER);
        EXPECT_EQ(m.config.pins, (std::vector<int>{6, 5}));
        EXPECT_EQ(m.config.enablePin, -1);
        EXPECT_EQ(encodeStepperMessage(m), config);
    }
    {
        // The speed is a decimal float in four 7-bit groups: 23 bits of digits, then a 4-bit
        // exponent with a bias of 11, then the sign. The digits are 5; 0x34 holds the exponent 13,
        // so the value is 5 * 10^(13 - 11) = 500.
        const Bytes speed = inner({0xF0, 0x62, 0x09, 0x00, 0x05, 0x00, 0x00, 0x34, 0xF7});
        ofStepperMessage m;
        ASSERT_TRUE(decodeStepperMessage(speed, m, why)) << why;
        EXPECT_DOUBLE_EQ(m.real, 500.0);
        EXPECT_EQ(encodeStepperMessage(m), speed);
    }
    {
        // In 0x40 the bit 0x40 is the minus sign and the low bits are the encoder number, 0. The
        // distance 0x0F = 15 stands apart from its sign, so the result is -15.
        const Bytes position = inner({0xF0, 0x61, 0x40, 0x0F, 0x00, 0x00, 0x00, 0xF7});
        std::vector<ofEncoderPosition> p;
        ASSERT_TRUE(decodeEncoderPositions(position, p, why)) << why;
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].encoder, 0);
        EXPECT_EQ(p[0].position, -15);
        EXPECT_EQ(encodeEncoderPositions(p), position);
    }
    {
        // Both values are tenths in two 7-bit halves, low half first: 0x6A + 1 * 128 = 234 is 23.4
        // degrees, and 0x42 + 3 * 128 = 450 is 45.0 percent.
        const Bytes reading = inner({0xF0, 0x74, 0x00, 0x07, 0x6A, 0x01, 0x42, 0x03, 0xF7});
        ofDHTReading r;
        ASSERT_TRUE(decodeDHTReading(reading, r, why)) << why;
        EXPECT_EQ(r.pin, 7);
        EXPECT_DOUBLE_EQ(r.celsius, 23.4);
        EXPECT_DOUBLE_EQ(r.humidity, 45.0);
        EXPECT_FALSE(r.failed);
        EXPECT_EQ(encodeDHTReading(r), reading);
        ofDHTReading cold = r;
        // Only the tenths are changed and celsius keeps its 23.4, so getting -5.5 back shows that
        // the encoder works from the tenths.
        cold.temperatureTenths = -55;
        ASSERT_TRUE(decodeDHTReading(encodeDHTReading(cold), r, why));
        EXPECT_DOUBLE_EQ(r.celsius, -5.5);
        // Four zero data bytes mean a failed reading, not 0 degrees at 0 percent; the decoder
        // still accepts the message.
        ASSERT_TRUE(decodeDHTReading(inner({0xF0, 0x74, 0x00, 0x07, 0, 0, 0, 0, 0xF7}), r, why));
        EXPECT_TRUE(r.failed);
    }
    {
        ofSystemVariable v;
        v.id = SYSVAR_MAX_SYSEX_SIZE;
        v.value = 64;
        const Bytes answer = encodeSystemVariable(v);
        // The encoder returns the message without its 0xF0 and 0xF7, so inner() is not needed
        // here. The 0x01 at index 4 is the id, and 64 fits into the first 7-bit group of the
        // value, 0x40 at index 7.
        EXPECT_EQ(answer, (Bytes{0x66, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00}));
        ofSystemVariable back;
        ASSERT_TRUE(decodeSystemVariable(answer, back, why)) << why;
        EXPECT_EQ(back.id, 1);
        EXPECT_EQ(back.value, 64);
    }
}

TEST(FeatureMessages, AScratchpadIsTakenOnlyWithItsCrc) {
    // 21.5 °C = 344/16 = 0x0158.
    Bytes pad = {0x58, 0x01, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0x00};
    // The ninth byte is the CRC of the first eight, computed here so that the temperature bytes
    // can be edited without working it out by hand.
    pad[8] = ofOneWireCrc8(pad.data(), 8);
    double celsius = 0;
    std::string why;
    ASSERT_TRUE(ofDS18B20::decodeScratchpad(pad, celsius, why)) << why;
    EXPECT_DOUBLE_EQ(celsius, 21.5);
    // One flipped bit makes the raw value 0x0159, or 21.5625 degrees. That is a believable
    // temperature, so only the CRC can give the damage away.
    pad[0] ^= 0x01;
    EXPECT_FALSE(ofDS18B20::decodeScratchpad(pad, celsius, why));
    EXPECT_NE(why.find("CRC"), std::string::npos);
    // Eight bytes are one short of a scratchpad and must be refused before a ninth is read.
    EXPECT_FALSE(ofDS18B20::decodeScratchpad(Bytes(8, 0), celsius, why));
    // A negative temperature: -10.125 °C = -162/16.
    Bytes cold = {0x5E, 0xFF, 0, 0, 0, 0, 0, 0, 0};
    // 0xFF5E, low byte first, is 65374, which as a signed 16-bit number is 65374 - 65536 = -162.
    cold[8] = ofOneWireCrc8(cold.data(), 8);
    ASSERT_TRUE(ofDS18B20::decodeScratchpad(cold, celsius, why));
    EXPECT_DOUBLE_EQ(celsius, -10.125);
    ofOneWireRom rom{};
    // Either case is accepted on input, while the text form is always lower case.
    EXPECT_TRUE(ofParseOneWireRom("28FF4C6E741603D0", rom));
    EXPECT_EQ(ofOneWireRomText(rom), "28ff4c6e741603d0");
    // Fifteen digits, one too few; the next line has sixteen characters, the last of them not a
    // hex digit.
    EXPECT_FALSE(ofParseOneWireRom("28ff4c6e741603d", rom));
    EXPECT_FALSE(ofParseOneWireRom("28ff4c6e741603dx", rom));
}

struct Broken {
    const char* what;
    // A plain function pointer with the result type hidden, so that decoders for different
    // messages fit into one table.
    bool (*decode)(const Bytes&, std::string&);
    Bytes message;  // command byte first
};

// The decoder is a template argument and not a captured value, so each instantiation is an
// ordinary function that converts to Broken::decode. The decoded value is dropped: only the
// verdict and the reason count.
template <typename T, bool (*F)(const Bytes&, T&, std::string&)>
bool decodeWith(const Bytes& m, std::string& why) {
    T out;
    return F(m, out, why);
}

bool positions(const Bytes& m, std::string& why) {
    std::vector<ofEncoderPosition> out;
    return decodeEncoderPositions(m, out, why);
}

// Every decoder must refuse its broken messages and say why. The messages lack their framing
// bytes, as the decoders expect.
TEST(FeatureMessages, MessagesCutShortOrMalformedAreRefused) {
    const auto serial = decodeWith<ofSerialMessage, decodeSerialMessage>;
    const auto oneWire = decodeWith<ofOneWireMessage, decodeOneWireMessage>;
    const auto stepper = decodeWith<ofStepperMessage, decodeStepperMessage>;
    const auto dht = decodeWith<ofDHTReading, decodeDHTReading>;
    const auto sysvar = decodeWith<ofSystemVariable, decodeSystemVariable>;
    const auto encoderCommand = decodeWith<ofEncoderCommand, decodeEncoderCommand>;
    // Several rows turn on the packing. "Search reply of 7 bytes" has eight groups, 56 bits, one
    // byte less than a ROM. "Padding left over" has eleven groups where a ROM needs ten. "Serial
    // data cut in half" ends on 0x65 without the group that holds its eighth bit. The status byte
    // rows contain 0xF9 and 0x80, whose top bit may not be set inside a sysex message. Encoder
    // 0x05 would be the sixth, as numbering starts at 0.
    const std::vector<Broken> cases = {
        {"serial without its port", serial, {0x60}},
        {"serial data cut in half", serial, {0x60, 0x41, 0x68, 0x00, 0x65}},
        {"serial open without its baud", serial, {0x60, 0x11, 0x00, 0x4B}},
        {"serial read with another mode", serial, {0x60, 0x31, 0x02}},
        {"serial status byte", serial, {0x60, 0x41, 0xF9, 0x00}},
        {"serial unknown command", serial, {0x60, 0x01}},
        {"search reply of 7 bytes", oneWire, {0x73, 0x42, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"search reply with padding left over", oneWire,
         {0x73, 0x42, 0x0A, 0x28, 0x7E, 0x33, 0x72, 0x46, 0x4E, 0x45, 0x01, 0x50, 0x01, 0x00}},
        {"read reply without its id", oneWire, {0x73, 0x43, 0x0A, 0x01}},
        {"onewire without its pin", oneWire, {0x73, 0x40}},
        {"onewire config without power", oneWire, {0x73, 0x41, 0x0A}},
        {"onewire command short of its ROM", oneWire, {0x73, 0x05, 0x0A, 0x44, 0x00}},
        {"onewire unknown request", oneWire, {0x73, 0x50, 0x0A}},
        {"stepper config without its invert byte", stepper, {0x62, 0x00, 0x00, 0x10, 0x06, 0x05}},
        {"stepper config of 5 wires", stepper, {0x62, 0x00, 0x00, 0x50, 1, 2, 3, 4, 5, 0}},
        {"stepper move cut short", stepper, {0x62, 0x0A, 0x00, 0x48, 0x01, 0x00, 0x00}},
        {"stepper speed cut short", stepper, {0x62, 0x09, 0x00, 0x05, 0x00, 0x00}},
        {"stepper unknown command", stepper, {0x62, 0x30, 0x00}},
        {"encoder position cut short", positions, {0x61, 0x00, 0x0F, 0x00, 0x00}},
        {"encoder beyond the firmware's five", positions, {0x61, 0x05, 0x0F, 0x00, 0x00, 0x00}},
        {"encoder status byte", positions, {0x61, 0x00, 0x0F, 0x80, 0x00, 0x00}},
        {"encoder attach cut short", encoderCommand, {0x61, 0x00, 0x00, 0x02}},
        {"dht reading cut short", dht, {0x74, 0x00, 0x07, 0x6A, 0x01, 0x42}},
        {"dht reading with another first byte", dht, {0x74, 0x01, 0x07, 0x6A, 0x01, 0x42, 0x03}},
        {"system variable cut short", sysvar, {0x66, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x40}},
    };
    for (const Broken& c : cases) {
        // Declared anew for each row, so a reason left by an earlier one cannot satisfy the check
        // that it is not empty.
        std::string why;
        EXPECT_FALSE(c.decode(c.message, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

// Each message as a line, with " ! problem" when it has one.
std::vector<std::string> describe(ofLinkEnd end, const Bytes& bytes) {
    // The framer and the describer are new on every call, so no state passes from one case to the
    // next. A single feed() may complete no message, which is why they are gathered in a vector.
    ofMessageFramer framer(end);
    std::vector<ofFirmataMessage> messages;
    for (unsigned char b : bytes) framer.feed(b, messages);
    ofMessageDescriber describer;
    std::vector<std::string> lines;
    for (const ofFirmataMessage& m : messages) {
        const ofMessageDescription d = describer.describe(m, end);
        lines.push_back(d.problem.empty() ? d.text : d.text + " ! " + d.problem);
    }
    return lines;
}

struct Named {
    // The sender matters because the same command byte can mean different things: 0x62 0x06 from
    // the host asks for a stepper's position, and from the board it reports one.
    ofLinkEnd from;
    Bytes bytes;
    const char* text;
};

TEST(FeatureMessages, EveryMessageIsNamed) {
    const ofLinkEnd host = ofLinkEnd::Host, board = ofLinkEnd::Board;
    // Positions are sent as a size and a sign: in STEPPER_TO, 0x10 + 3 * 128 = 400, and 0x08 in
    // the last byte makes it -400. The byte 0x43 in STEPPER_CONFIG reads as 4 wires in its high
    // half, with half steps and an enable pin in its low half. The id 4660 is 0x1234 in decimal.
    // The last row is cut short yet still gets a line, with its raw bytes and the problem; the 3
    // bytes counted there include the command byte.
    const std::vector<Named> cases = {
        {host, {0xF0, 0x60, 0x11, 0x00, 0x4B, 0x00, 0xF7}, "SERIAL_CONFIG 1 9600 baud"},
        {host, {0xF0, 0x60, 0x21, 0x68, 0x00, 0x65, 0x00, 0x6C, 0x00, 0x6C, 0x00, 0x6F, 0x00, 0xF7},
         "SERIAL_WRITE 1: 68 65 6C 6C 6F"},
        {host, {0xF0, 0x60, 0x31, 0x00, 0xF7}, "SERIAL_READ 1 continuously"},
        {host, {0xF0, 0x60, 0x31, 0x01, 0xF7}, "SERIAL_READ 1 stop"},
        {host, {0xF0, 0x60, 0x51, 0xF7}, "SERIAL_CLOSE 1"},
        {board, {0xF0, 0x60, 0x41, 0x68, 0x00, 0xF7}, "SERIAL_REPLY 1: 68"},
        {host, {0xF0, 0x73, 0x41, 0x0A, 0x00, 0xF7}, "ONEWIRE_CONFIG 10"},
        {host, {0xF0, 0x73, 0x40, 0x0A, 0xF7}, "ONEWIRE_SEARCH 10"},
        {host, {0xF0, 0x73, 0x44, 0x0A, 0xF7}, "ONEWIRE_ALARM_SEARCH 10"},
        {board, {0xF0, 0x73, 0x42, 0x0A, 0x28, 0x7E, 0x33, 0x72, 0x46, 0x4E, 0x45, 0x01, 0x50, 0x01, 0xF7},
         "ONEWIRE_SEARCH_REPLY 10: 28ff4c6e741603d0"},
        {board, {0xF0, 0x73, 0x42, 0x0A, 0xF7}, "ONEWIRE_SEARCH_REPLY 10: none"},
        {host, {0xF0, 0x73, 0x23, 0x0A, 0x44, 0x00, 0xF7}, "ONEWIRE_COMMAND 10 reset skip write 44"},
        {host, {0xF0, 0x73, 0x2B, 0x0A, 0x09, 0x00, 0x50, 0x11, 0x61, 0x17, 0xF7},
         "ONEWIRE_COMMAND 10 reset skip write BE read 9 id 4660"},
        {host, {0xF0, 0x62, 0x00, 0x00, 0x10, 0x06, 0x05, 0x00, 0xF7}, "STEPPER_CONFIG 0 driver step 6 dir 5, whole step"},
        {host, {0xF0, 0x62, 0x00, 0x01, 0x43, 8, 9, 10, 11, 12, 0x10, 0xF7},
         "STEPPER_CONFIG 1 4-wire 8 9 10 11 enable 12, half step, invert 0x10"},
        {host, {0xF0, 0x62, 0x02, 0x00, 0x48, 0x01, 0x00, 0x00, 0x00, 0xF7}, "STEPPER_MOVE 0 200"},
        {host, {0xF0, 0x62, 0x03, 0x00, 0x10, 0x03, 0x00, 0x00, 0x08, 0xF7}, "STEPPER_TO 0 -400"},
        {host, {0xF0, 0x62, 0x09, 0x00, 0x05, 0x00, 0x00, 0x34, 0xF7}, "STEPPER_SPEED 0 500 steps/s"},
        {host, {0xF0, 0x62, 0x05, 0x00, 0xF7}, "STEPPER_STOP 0"},
        {host, {0xF0, 0x62, 0x06, 0x00, 0xF7}, "STEPPER_REPORT_POSITION 0"},
        {board, {0xF0, 0x62, 0x06, 0x00, 0x48, 0x01, 0x00, 0x00, 0x00, 0xF7}, "STEPPER_POSITION 0 = 200"},
        {board, {0xF0, 0x62, 0x0A, 0x00, 0x48, 0x01, 0x00, 0x00, 0x00, 0xF7}, "STEPPER_MOVE_COMPLETE 0 = 200"},
        {host, {0xF0, 0x62, 0x20, 0x00, 0x00, 0x01, 0xF7}, "STEPPER_GROUP_CONFIG 0: 0 1"},
        {board, {0xF0, 0x62, 0x24, 0x00, 0xF7}, "STEPPER_GROUP_COMPLETE 0"},
        {host, {0xF0, 0x61, 0x00, 0x00, 0x02, 0x03, 0xF7}, "ENCODER_ATTACH 0 2 3"},
        {host, {0xF0, 0x61, 0x01, 0x00, 0xF7}, "ENCODER_QUERY 0"},
        {host, {0xF0, 0x61, 0x04, 0x02, 0xF7}, "ENCODER_AUTO_REPORT on change"},
        {board, {0xF0, 0x61, 0x40, 0x0F, 0x00, 0x00, 0x00, 0xF7}, "ENCODER 0 = -15"},
        {board, {0xF0, 0x61, 0x40, 0x0F, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0xF7}, "ENCODER 0 = -15, 1 = 3"},
        {host, {0xF0, 0x74, 0x02, 0x07, 0xF7}, "DHT_READ 7 DHT22"},
        {board, {0xF0, 0x74, 0x00, 0x07, 0x6A, 0x01, 0x42, 0x03, 0xF7}, "DHT 7: 23.4 °C 45.0 %"},
        {board, {0xF0, 0x74, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0xF7}, "DHT 7: failed reading"},
        {host, {0xF0, 0x66, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7}, "SYSTEM_VARIABLE query 1"},
        {board, {0xF0, 0x66, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0xF7}, "SYSTEM_VARIABLE 1 = 64"},
        {board, {0xF0, 0x66, 0x00, 0x01, 0x04, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7}, "SYSTEM_VARIABLE 9 unknown"},
        {board, {0xF0, 0x61, 0x00, 0x0F, 0xF7},
         "ENCODER 00 0F ! the encoder position is cut short: 3 bytes, fewer than its 6"},
    };
    for (const Named& c : cases) {
        const std::vector<std::string> lines = describe(c.from, c.bytes);
        // Exactly one line means the bytes were framed as one complete message. It has to be an
        // ASSERT, since lines[0] does not exist when there is none.
        ASSERT_EQ(lines.size(), 1u) << c.text;
        EXPECT_EQ(lines[0], c.text);
    }
}

}  // namespace
