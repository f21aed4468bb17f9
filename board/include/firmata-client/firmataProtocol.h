#pragma once
// The Firmata protocol's numbers, shared by the board client (ofQuorbel), the
// monitor, the simulated board and the probe. Plain constants and one naming
// function, with no dependency beyond the standard library, so either end of
// the link can include this header alone.
//
// Pin modes and reporting values are stored as signed 32-bit integers and
// sent as one byte. Message bytes are status bytes (0x80..0xFF); a message
// whose low four bits carry a port or pin is combined with it by OR.

#include <string>

// Pin modes.
constexpr int MODE_INPUT = 0;   // digital input
constexpr int MODE_OUTPUT = 1;  // digital output
constexpr int MODE_ANALOG = 2;  // analog input
constexpr int MODE_PWM = 3;     // PWM output
constexpr int MODE_SERVO = 4;   // servo output
// Modes a board may list in its capability reply (see the pin queries
// below); the client's commands and tables deal in the five above.
constexpr int MODE_SHIFT = 5;
constexpr int MODE_I2C = 6;
constexpr int MODE_ONEWIRE = 7;
constexpr int MODE_STEPPER = 8;
constexpr int MODE_ENCODER = 9;
constexpr int MODE_SERIAL = 10;
constexpr int MODE_PULLUP = 11;  // digital input with the pull-up resistor on
// Modes of the configurable firmware (its features, below).
constexpr int MODE_SPI = 12;
constexpr int MODE_SONAR = 13;  // named by the protocol, built nowhere
constexpr int MODE_TONE = 14;   // named by the protocol, built nowhere
constexpr int MODE_DHT = 15;
constexpr int MODE_FREQUENCY = 16;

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

// The standard firmware's messages beyond the ones above. Data bytes only;
// values in 7-bit groups, least significant first.
//
//   extended analog    F0 6F pin v0 [v1 [v2]] F7: a PWM value or servo angle
//                      for any pin (the analog message reaches pins 0..15)
//   servo config       F0 70 pin min-lo min-hi max-lo max-hi F7: attaches a
//                      servo with that pulse range (us) and puts the pin in
//                      servo mode
//   sampling interval  F0 7A lo hi F7: how often (ms) the board sends every
//                      reporting analog input and makes every continuous read
//
// The old servo commands above (SERVO_ATTACH, SERVO_DETACH, SERVO_WRITE) are
// unknown to the standard firmware, which drops them without a word.
constexpr int EXTENDED_ANALOG = 0x6F;
constexpr int SERVO_CONFIG = 0x70;
constexpr int SAMPLING_INTERVAL = 0x7A;
constexpr int DEFAULT_SAMPLING_INTERVAL = 19;  // ms, the firmware's own until told otherwise

// The pin queries: the board's own description of its pins.
//
//   capability query      F0 6B F7
//   capability reply      F0 6C, for each pin in pin order: pairs of mode
//                         and resolution (in bits), then 7F; F7
//   analog mapping query  F0 69 F7
//   analog mapping reply  F0 6A, one byte per pin: its analog channel, or 7F
//                         for a pin that is no analog input; F7
//   pin state query       F0 6D pin F7
//   pin state reply       F0 6E pin mode state F7, the state as one or more
//                         7-bit groups, least significant first
//
// Everything between F0 and F7 is data bytes (0x00..0x7F).
constexpr int ANALOG_MAPPING_QUERY = 0x69;
constexpr int ANALOG_MAPPING_RESPONSE = 0x6A;
constexpr int CAPABILITY_QUERY = 0x6B;
constexpr int CAPABILITY_RESPONSE = 0x6C;
constexpr int PIN_STATE_QUERY = 0x6D;
constexpr int PIN_STATE_RESPONSE = 0x6E;
// Ends one pin's list in a capability reply; "no channel" in a mapping reply.
constexpr int CAPABILITY_END = 0x7F;

// Table sizes of the client's picture of the board.
constexpr int TOTAL_PINS = 120;        // digital pins 0..119
constexpr int TOTAL_PORTS = 15;        // port p holds pins 8p..8p+7
constexpr int TOTAL_ANALOG_PINS = 16;  // analog inputs 0..15 (their own numbering): every
                                       // channel an analog message can name

// "INPUT", "OUTPUT", "ANALOG", "PWM", "SERVO", "SHIFT", "I2C", "ONEWIRE",
// "STEPPER", "ENCODER", "SERIAL", "PULLUP", "SPI", "SONAR", "TONE", "DHT",
// "FREQUENCY" for modes 0..16; any other mode as its decimal number ("42").
inline std::string pinModeName(int mode) {
    static const char* const names[] = {"INPUT",   "OUTPUT",  "ANALOG",  "PWM",    "SERVO", "SHIFT",
                                        "I2C",     "ONEWIRE", "STEPPER", "ENCODER", "SERIAL", "PULLUP",
                                        "SPI",     "SONAR",   "TONE",    "DHT",    "FREQUENCY"};
    if (mode >= MODE_INPUT && mode <= MODE_FREQUENCY) return names[mode];
    return std::to_string(mode);
}

// Whether pinModeName() has a name for `mode`.
inline bool isNamedPinMode(int mode) { return mode >= MODE_INPUT && mode <= MODE_FREQUENCY; }

// The modes that name a feature of a board beyond plain pins: SERVO, I2C and
// everything from SHIFT on but PULLUP. A board has a feature when some pin
// of its capability reply lists the mode (ofQuorbel::hasFeature()).
inline bool isFeatureMode(int mode) {
    return mode == MODE_SERVO || mode == MODE_SHIFT || mode == MODE_I2C ||
           (mode >= MODE_ONEWIRE && mode != MODE_PULLUP && mode < 0x7F);
}

// A SERIAL pin's resolution in the capability reply is its role: 0 RX0,
// 1 TX0, 2 RX1, 3 TX1, ... (even: receive, odd: transmit; the port is
// resolution / 2). serialPinRole(3) = "TX1"; a resolution beyond 127 or
// below 0 gives its number.
inline std::string serialPinRole(int resolution) {
    if (resolution < 0 || resolution > 0x7F) return std::to_string(resolution);
    return std::string(resolution % 2 == 0 ? "RX" : "TX") + std::to_string(resolution / 2);
}

// I2C, a bus of devices behind the board's two I2C pins.
//
//   config   F0 78 delay-lo delay-hi F7: turns I2C on (the I2C pins take I2C
//            mode); delay in microseconds between writing a register and
//            reading it (0: none)
//   request  F0 76 address-lo (mode | flags | address-hi) data... F7: the
//            low 7 bits of the address, then the mode in bits 3-4, the flags
//            in bits 5-6 and, with a 10-bit address, its bits 7-9 in bits
//            0-2; data as 7-bit pairs: for a write the bytes, for a read the
//            register then the count, or the count alone (no register)
//   reply    F0 77 address-lo address-hi register-lo register-hi
//            (byte-lo byte-hi)... F7: the bytes read, as 7-bit pairs; the
//            register field is 0 for a read without a register. An address
//            where no device answers gives a reply without data bytes.
constexpr int I2C_REQUEST = 0x76;
constexpr int I2C_REPLY = 0x77;
constexpr int I2C_CONFIG = 0x78;
// Modes of a request (bits 3-4 of its second byte).
constexpr int I2C_MODE_WRITE = 0x00;
constexpr int I2C_MODE_READ_ONCE = 0x08;
constexpr int I2C_MODE_READ_CONTINUOUSLY = 0x10;
constexpr int I2C_MODE_STOP_READING = 0x18;
constexpr int I2C_MODE_MASK = 0x18;
// Flags of a request: a 10-bit address, and a repeated start instead of a
// stop after the register is written.
constexpr int I2C_10BIT_ADDRESS = 0x20;
constexpr int I2C_REPEATED_START = 0x40;
// Highest 7-bit and 10-bit addresses.
constexpr int I2C_ADDRESS_MAX = 0x7F;
constexpr int I2C_10BIT_ADDRESS_MAX = 0x3FF;
// Most bytes one read returns (the firmware's receive buffer), most bytes
// one write takes (what fits the firmware's 64-byte sysex buffer beside the
// command, the address and the mode), and most continuous reads at once.
constexpr int I2C_READ_MAX = 32;
constexpr int I2C_WRITE_MAX = 30;
constexpr int I2C_CONTINUOUS_READS_MAX = 8;
// The addresses a bus scan asks by default: 0x00-0x07 and 0x78-0x7F are
// reserved by the bus for special purposes.
constexpr int I2C_SCAN_FIRST = 0x08;
constexpr int I2C_SCAN_LAST = 0x77;

// --- The configurable firmware's features (protocol 2.8) ---
// Messages in the feature headers: ofBoardSerial.h, ofOneWire.h,
// ofStepper.h, ofEncoder.h, ofDHT.h, ofSystemVariable.h.
constexpr int SERIAL_MESSAGE = 0x60;     // hardware and software serial ports
constexpr int ENCODER_DATA = 0x61;       // quadrature encoders
constexpr int STEPPER_DATA = 0x62;       // stepper motors and their groups
constexpr int SYSTEM_VARIABLE = 0x66;    // the board's variables (buffer sizes, ...)
constexpr int SPI_DATA = 0x68;           // SPI bus
constexpr int ONEWIRE_DATA = 0x73;       // OneWire buses
constexpr int DHT_DATA = 0x74;           // DHT humidity and temperature sensors
constexpr int FREQUENCY_COMMAND = 0x7D;  // frequency counter
