#pragma once
// ofBoardSerial: the configurable firmware's serial port messages (sysex
// SERIAL_MESSAGE, firmataProtocol.h), decoded and encoded, for the board
// client, the message text and the simulated board.
//
//   open      F0 60 (10|port) baud(3 groups) [rx tx] F7  (rx/tx: software ports)
//   write     F0 60 (20|port) bytes-as-pairs F7          bytes out of the TX pin
//   read      F0 60 (30|port) 00|01 F7                   start / stop continuous reading
//   received  F0 60 (40|port) bytes-as-pairs F7          from the board, often one byte
//   close     F0 60 (50|port) F7
//   flush     F0 60 (60|port) F7
//   listen    F0 60 (70|port) F7                         software ports only
//
// The first data byte holds the command in its top bits and the port in its
// low four: hardware ports 0..3 (9600 on Serial1 = F0 60 11 00 4B 00 F7),
// software ports 8..11. Each start of continuous reading adds an entry on
// the board, without looking for one already there (at most 8): stop
// before starting again.
//
// Decoders take one sysex message, command byte first, without F0 and F7;
// one that cannot be used answers false with `why` (one sentence, no
// capital, no full stop). Encoders check nothing: the caller has.

#include <string>
#include <vector>

#include <firmata-client/ofSevenBit.h>

constexpr int SERIAL_CONFIG = 0x10;
constexpr int SERIAL_WRITE = 0x20;
constexpr int SERIAL_READ = 0x30;
constexpr int SERIAL_REPLY = 0x40;
constexpr int SERIAL_CLOSE = 0x50;
constexpr int SERIAL_FLUSH = 0x60;
constexpr int SERIAL_LISTEN = 0x70;
// The read command's mode byte.
constexpr int SERIAL_READ_CONTINUOUSLY = 0x00;
constexpr int SERIAL_STOP_READING = 0x01;
// Hardware ports 0..SERIAL_HARDWARE_PORT_LAST; software ports 8..11.
constexpr int SERIAL_HARDWARE_PORT_LAST = 3;
constexpr int SERIAL_SOFTWARE_PORT_FIRST = 8;
constexpr int SERIAL_SOFTWARE_PORT_LAST = 11;
// What three 7-bit groups carry.
constexpr int SERIAL_BAUD_MAX = 0x1FFFFF;

// Any serial port message, from either end.
struct ofSerialMessage {
    int command = 0;  // SERIAL_CONFIG ... SERIAL_LISTEN
    int port = 0;     // 0..15 as the message names it
    int baud = 0;     // open
    int rxPin = -1;   // open of a software port: its pins, -1 when absent
    int txPin = -1;
    int readMode = 0;   // read: SERIAL_READ_CONTINUOUSLY or SERIAL_STOP_READING
    ofDataBytes bytes;  // write, received
};

// What a port received: the bytes of one message from the board.
struct ofSerialData {
    int port = 0;
    ofDataBytes bytes;
};

// Refuses a message without its command-and-port byte, with a byte that is
// no data byte, an unknown command, an open without its three baud groups,
// a read without its mode (or with another one), or bytes in pairs cut in
// half.
bool decodeSerialMessage(const ofDataBytes& message, ofSerialMessage& out, std::string& why);

// The message, command byte (SERIAL_MESSAGE) first, as decodeSerialMessage
// reads it.
ofDataBytes encodeSerialMessage(const ofSerialMessage& message);

// "Serial1" for hardware port 1, "software serial 8" for port 8.
std::string ofSerialPortName(int port);
