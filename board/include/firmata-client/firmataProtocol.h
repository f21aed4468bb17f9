#pragma once
// The Firmata protocol's numbers, shared by the board client (ofQuorbel), the
// monitor and the simulated board. Plain constants with no dependencies, so
// either end of the link can include this header alone.
//
// Pin modes and reporting values are stored as signed 32-bit integers and
// sent as one byte. Message bytes are status bytes (0x80..0xFF); a message
// whose low four bits carry a port or pin is combined with it by OR.

// Pin modes.
constexpr int MODE_INPUT = 0;   // digital input
constexpr int MODE_OUTPUT = 1;  // digital output
constexpr int MODE_ANALOG = 2;  // analog input
constexpr int MODE_PWM = 3;     // PWM output
constexpr int MODE_SERVO = 4;   // servo output

// Reporting switches.
constexpr int REPORT_OFF = 0;
constexpr int REPORT_ON = 1;

// Message bytes.
constexpr int DIGITAL_MESSAGE = 0x90;  // 8-pin port value; low nibble = port
constexpr int ANALOG_MESSAGE = 0xE0;   // 14-bit value of one pin; low nibble = pin
constexpr int REPORT_ANALOG = 0xC0;    // analog reporting switch; low nibble = analog pin
constexpr int REPORT_DIGITAL = 0xD0;   // port reporting switch; low nibble = port
constexpr int SET_PIN_MODE = 0xF4;     // pin, mode
constexpr int REPORT_VERSION = 0xF9;   // request, and the answer: major, minor
constexpr int SYSTEM_RESET = 0xFF;
constexpr int START_SYSEX = 0xF0;
constexpr int END_SYSEX = 0xF7;

// Sysex command bytes (the first byte after START_SYSEX).
constexpr int SERVO_ATTACH = 0x00;     // pin, min pulse (2 x 7 bits), max pulse (2 x 7 bits)
constexpr int SERVO_DETACH = 0x01;     // pin
constexpr int SERVO_WRITE = 0x02;      // pin, value (2 x 7 bits)
constexpr int STRING_DATA = 0x71;      // text as character pairs
constexpr int REPORT_FIRMWARE = 0x79;  // request; answer: major, minor, name as character pairs

// Table sizes of the client's picture of the board.
constexpr int TOTAL_PINS = 120;        // digital pins 0..119
constexpr int TOTAL_PORTS = 15;        // port p holds pins 8p..8p+7
constexpr int TOTAL_ANALOG_PINS = 16;  // analog inputs 0..15 (their own numbering): every
                                       // channel an analog message can name
