#pragma once
// ofOneWire: the configurable firmware's OneWire messages (sysex
// ONEWIRE_DATA, firmataProtocol.h), decoded and encoded, for the board
// client, the message text and the simulated board; the ROMs and the CRC
// the bus uses.
//
//   config        F0 73 41 pin power F7   the pin takes ONEWIRE mode; power 01:
//                                         driven high after each write (parasite)
//   search        F0 73 40 pin F7         -> F0 73 42 pin packed(ROMs) F7
//   alarm search  F0 73 44 pin F7         -> F0 73 45 pin packed(ROMs) F7
//   command       F0 73 flags pin packed(...) F7, flags < 0x40:
//                   reset 01, skip 02, select 04 (the 8-byte ROM follows),
//                   read 08 (count and correlation id, 16-bit LE each),
//                   delay 10 (ms, 32-bit LE), write 20 (the bytes, last)
//                 the board resets, skips or selects, writes, then reads;
//                 the delay only pushes back the board's next scheduled
//                 task, so a client waits itself
//   read reply    F0 73 43 pin packed(correlation id 16-bit LE, bytes) F7
//
// ROMs and data travel packed (ofSevenBit.h): the single ROM
// 28 FF 4C 6E 74 16 03 D0 on pin 10 is F0 73 42 0A 28 7E 33 72 46 4E 45 01
// 50 01 F7.
//
// Decoders take one sysex message, command byte first, without F0 and F7;
// one that cannot be used answers false with `why` (one sentence, no
// capital, no full stop). Encoders check nothing: the caller has.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <firmata-client/ofSevenBit.h>

constexpr int ONEWIRE_SEARCH_REQUEST = 0x40;
constexpr int ONEWIRE_CONFIG_REQUEST = 0x41;
constexpr int ONEWIRE_SEARCH_REPLY = 0x42;
constexpr int ONEWIRE_READ_REPLY = 0x43;
constexpr int ONEWIRE_SEARCH_ALARMS_REQUEST = 0x44;
constexpr int ONEWIRE_SEARCH_ALARMS_REPLY = 0x45;
// A command's flags (its first data byte, below 0x40).
constexpr int ONEWIRE_RESET = 0x01;
constexpr int ONEWIRE_SKIP = 0x02;
constexpr int ONEWIRE_SELECT = 0x04;
constexpr int ONEWIRE_READ = 0x08;
constexpr int ONEWIRE_DELAY = 0x10;
constexpr int ONEWIRE_WRITE = 0x20;
// Most bytes one read asks, and the largest correlation id and delay.
constexpr int ONEWIRE_COUNT_MAX = 0xFFFF;
constexpr int ONEWIRE_ID_MAX = 0xFFFF;

// A device's 8-byte ROM: family code, serial number, CRC.
using ofOneWireRom = std::array<unsigned char, 8>;

// Any OneWire message, from either end.
struct ofOneWireMessage {
    int command = 0;  // a request or reply byte above, or the flags of a command (< 0x40)
    int pin = 0;
    bool parasitePower = false;      // config
    std::vector<ofOneWireRom> roms;  // search replies
    // A command: the ROM selected, the count to read and its correlation
    // id, the delay, the bytes to write (as its flags say).
    ofOneWireRom rom{};
    int readCount = 0;
    int correlationId = 0;  // also the read reply's
    std::uint32_t delayMs = 0;
    ofDataBytes data;  // a command's bytes to write; the read reply's bytes
};

// A transaction for the board client (ofQuorbel::oneWireTransaction()):
// what its flags will say, and their data.
struct ofOneWireTransaction {
    bool reset = true;
    bool skip = false;    // address every device on the bus
    bool select = false;  // address the device of `rom`
    ofOneWireRom rom{};
    ofDataBytes write;       // bytes to write; none: no write
    int readCount = 0;       // bytes to read after the write; 0: no read
    int correlationId = 0;   // comes back with the read
    std::uint32_t delayMs = 0;  // 0: no delay flag
};

// A search's answer: the ROMs on the pin's bus (in alarm, for an alarm
// search), none when nobody answered.
struct ofOneWireSearch {
    int pin = 0;
    bool alarms = false;
    std::vector<ofOneWireRom> roms;
};

// A read's answer.
struct ofOneWireRead {
    int pin = 0;
    int correlationId = 0;
    ofDataBytes data;
};

// The flags of `transaction` (a command's first data byte).
int ofOneWireFlags(const ofOneWireTransaction& transaction);

// Whether a message's first data byte is a command's flags.
inline bool isOneWireCommand(int command) { return command >= 0 && command < 0x40; }

// Refuses a message without its pin, with a byte that is no data byte, an
// unknown request, a config without its power byte, packed data that does
// not come out in whole bytes, ROMs that are not 8 bytes each, a command
// whose data do not fit its flags, or a read reply without its id.
bool decodeOneWireMessage(const ofDataBytes& message, ofOneWireMessage& out, std::string& why);

// The message, command byte (ONEWIRE_DATA) first, as decodeOneWireMessage
// reads it: for a command only the parts its flags name.
ofDataBytes encodeOneWireMessage(const ofOneWireMessage& message);

// The bus's CRC-8 (polynomial x^8 + x^5 + x^4 + 1, least significant bit
// first) of `count` bytes: a ROM's last byte is that of its first seven, a
// DS18B20 scratchpad's ninth that of its first eight.
unsigned char ofOneWireCrc8(const unsigned char* bytes, std::size_t count);

// "28ff4c6e741603d0": the ROM's bytes in bus order, 16 lower-case hex digits.
std::string ofOneWireRomText(const ofOneWireRom& rom);
// The ROM those 16 hex digits (either case) name; false for anything else.
bool ofParseOneWireRom(const std::string& text, ofOneWireRom& rom);
