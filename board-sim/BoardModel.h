#pragma once
// BoardModel: the simulated board's pins and what it does with each message.
//
// The board is one of two layouts (BoardLayout below), picked at
// construction. The large one (the default): digital pins 0..69 (ports
// 0..8, port 8 holding pins 64..69), analog inputs 0..15 on pins 54..69.
// What each pin can do (capabilities()):
//   0, 1            SERIAL only: the board's first serial port, which
//                   carries the protocol itself
//   2..69           INPUT, OUTPUT, PULLUP and SERVO, and besides
//   2..13, 44..46   PWM (8 bits)
//   20, 21          I2C
//   54..69          ANALOG (10 bits), channels 0..15 in pin order
// The small one ("uno"): digital pins 0..19 (ports 0..2), analog inputs
// 0..5 on pins 14..19; 0 and 1 SERIAL, PWM on 3, 5, 6, 9, 10 and 11, I2C on
// 18 and 19, the other modes as above.
// After a reset pins 0 and 1 are SERIAL, the pins below the first analog
// pin OUTPUT at low, the analog pins ANALOG, and no input or port reports.
// A pin takes only a mode of its own list; a pin, port or analog input
// beyond the layout's is refused like one the board does not have.
//
// The three pin queries are answered from the same tables: the capability
// reply lists every pin's modes, the analog mapping reply every pin's
// channel, and a pin state reply the mode the pin was last set to and its
// state: the level for OUTPUT, INPUT and PULLUP, the last value for PWM and
// SERVO, 0 in the other modes.
//
// apply() changes the pins as the message asks and returns the line to print
// for it (e.g. "pin 48 mode OUTPUT", "port 6 = 00000001 (pin 48 high)",
// "servo 0 = 37") and the bytes the board answers with, if any. A message the
// board cannot honour (a pin or port it does not have, an unknown mode, a
// value for a pin in the wrong mode, a truncated sysex) changes nothing and
// is reported with the word "ignored" in its line.
//
// The streams that BoardModel does not generate itself (analog readings, the
// toggling input) read the reporting switches and modes through the queries
// and build their messages with analogReading() and portReport().

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofMessageFramer.h>

// The pins of one kind of board. The analog inputs are the last pins, in
// channel order.
struct BoardLayout {
    const char* name;     // as --board takes it
    int digitalPins;      // pins 0..digitalPins-1
    int firstAnalogPin;   // channel 0; channels follow up to the last pin
    bool (*isPwmPin)(int pin);
    bool (*isI2cPin)(int pin);

    int analogInputs() const { return digitalPins - firstAnalogPin; }
    int ports() const { return (digitalPins + 7) / 8; }
};

// The two layouts, and the one named `name` (nullptr if none is).
const BoardLayout& largeBoardLayout();
const BoardLayout& unoBoardLayout();
const BoardLayout* findBoardLayout(const std::string& name);

class BoardModel {
public:
    // The largest layout's sizes: the tables hold any layout.
    static constexpr int kDigitalPins = 70;
    static constexpr int kPorts = (kDigitalPins + 7) / 8;
    static constexpr int kAnalogInputs = 16;
    static constexpr int kProtocolMajor = 2;
    static constexpr int kProtocolMinor = 5;
    static constexpr int kFirmwareMajor = 2;
    static constexpr int kFirmwareMinor = 5;
    static constexpr const char* kFirmwareName = "firmata-board-sim";

    struct Outcome {
        std::string text;            // one line, for the console
        std::vector<uint8_t> reply;  // bytes to send back, possibly none
    };

    explicit BoardModel(const BoardLayout& layout = largeBoardLayout()) : layout_(layout) { reset(); }

    const BoardLayout& layout() const { return layout_; }

    // Back to the state after power-up (also what SYSTEM_RESET does).
    void reset();

    Outcome apply(const ofFirmataMessage& message);

    int mode(int pin) const { return modes_[pin]; }
    bool analogReporting(int input) const { return analogReporting_[input]; }
    bool portReporting(int port) const { return portReporting_[port]; }
    int level(int pin) const { return levels_[pin]; }
    void setLevel(int pin, int level) { levels_[pin] = level; }

    // The answers to the two queries: F9 major minor, and F0 79 major minor
    // name-as-character-pairs F7.
    static std::vector<uint8_t> versionReport();
    static std::vector<uint8_t> firmwareReport();

    // ANALOG_MESSAGE for input with a value (0..16383).
    static std::vector<uint8_t> analogReading(int input, int value);

    // DIGITAL_MESSAGE for port: the levels of its INPUT and PULLUP pins
    // (others read 0).
    std::vector<uint8_t> portReport(int port) const;

    // One mode a pin supports, with its resolution in bits.
    struct Capability {
        int mode;
        int resolution;
    };
    // The modes of pin (0..layout().digitalPins-1), in mode order.
    std::vector<Capability> capabilities(int pin) const;
    bool supports(int pin, int mode) const;
    // The analog channel of pin, or -1.
    int analogChannel(int pin) const;

    // The replies to the three pin queries (F0 6C ... F7, F0 6A ... F7,
    // F0 6E pin mode state F7).
    std::vector<uint8_t> capabilityReport() const;
    std::vector<uint8_t> analogMappingReport() const;
    std::vector<uint8_t> pinStateReport(int pin) const;

    // "OUTPUT", ... for the known modes, the number otherwise.
    static std::string modeName(int mode) { return pinModeName(mode); }

private:
    Outcome pinMode(const ofFirmataMessage& m);
    Outcome digitalWrite(const ofFirmataMessage& m);
    Outcome analogWrite(const ofFirmataMessage& m);
    Outcome sysEx(const ofFirmataMessage& m);
    Outcome servoValue(int pin, int value);
    Outcome pinStateQuery(const std::vector<uint8_t>& d) const;
    int state(int pin) const;

    const BoardLayout& layout_;
    std::array<int, kDigitalPins> modes_{};
    std::array<int, kDigitalPins> levels_{};  // outputs as written, inputs as simulated
    std::array<int, kDigitalPins> values_{};  // last PWM or servo value
    std::array<bool, kAnalogInputs> analogReporting_{};
    std::array<bool, kPorts> portReporting_{};
};
