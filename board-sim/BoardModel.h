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
// Servos and the standard firmware's newer messages, as that firmware does
// them (BoardServo.cpp):
//   - a pin set to SERVO (F4 pin 04) is attached with the servo library's
//     default pulse range, 544..2400 us; servo config (F0 70 pin min max F7)
//     attaches it with its own range (0 for either: the default) and puts it
//     in SERVO mode. A pin that leaves SERVO mode, or a reset, detaches it.
//     At most layout().maxServos are attached at once; one more answers
//     with the text "Max servos attached" (the pin is in SERVO mode all the
//     same, with nothing to drive it).
//   - a value for a servo (analog message or extended analog) below 544 is
//     an angle, 0..180 (clamped), mapped onto the range; 544 or more is a
//     pulse width, clamped to the range. The line gives the pulse, e.g.
//     "servo 20 = 30 (853 us)". The range is kept as the servo library keeps
//     it, in 4 us steps relative to its default and within a signed byte,
//     so a range far from the default wraps there too.
//   - extended analog (F0 6F pin v0 [v1 [v2]] F7) writes PWM or a servo on
//     any pin, like the analog message does for pins 0..15.
//   - the sampling interval (F0 7A lo hi F7, at least 1 ms) sets how often
//     the analog readings are sent; a reset keeps it (the firmware's reset
//     does not touch it), a new host (a power-up) starts from --interval.
//   - the old servo sysex (SERVO_ATTACH, SERVO_DETACH, SERVO_WRITE) is
//     unknown to the standard firmware, which drops it: it changes nothing
//     and its line says it was ignored. With setLegacyServo(true)
//     (--legacy-servo) the board takes it as it used to: attach sets SERVO
//     mode, detach OUTPUT mode, write a servo's value.
//
// I2C, as the standard firmware does it: the bus and its devices
// (I2CBus.h). The config also puts the layout's I2C pins in I2C mode; a
// reset turns I2C off and ends every continuous read (the sampling rounds
// read continuousRound()).
//
// With Firmware::Configurable it is the configurable firmware instead (on
// the large layout only): protocol 2.8, firmware 3.4 "ConfigurableFirmata",
// the capability table of its 2560 build and its features
// (ConfigurableFeatures.h). What the standard firmware does holds there too.
// Its features read what lies past a message's end in the firmware's sysex
// buffer (bytes that earlier, longer messages left there), as the firmware
// does.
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

#include "BoardPins.h"
#include "ConfigurableFeatures.h"
#include "ConfigurableFirmware.h"
#include "I2CBus.h"

// The pins of one kind of board. The analog inputs are the last pins, in
// channel order.
struct BoardLayout {
    const char* name;     // as --board takes it
    int digitalPins;      // pins 0..digitalPins-1
    int firstAnalogPin;   // channel 0; channels follow up to the last pin
    bool (*isPwmPin)(int pin);
    bool (*isI2cPin)(int pin);
    int maxServos;        // servos attached at once

    int analogInputs() const { return digitalPins - firstAnalogPin; }
    int ports() const { return (digitalPins + 7) / 8; }
};

// The two layouts, and the one named `name` (nullptr if none is).
const BoardLayout& largeBoardLayout();
const BoardLayout& unoBoardLayout();
const BoardLayout* findBoardLayout(const std::string& name);

// Which firmware the board runs.
enum class Firmware { Standard, Configurable };

class BoardModel : private BoardPins {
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

    // One line for the console, and the bytes to send back, possibly none.
    using Outcome = BoardOutcome;

    // The numbers and name the board announces itself with.
    struct Identity {
        int protocolMajor, protocolMinor, firmwareMajor, firmwareMinor;
        const char* firmwareName;
    };

    explicit BoardModel(const BoardLayout& layout = largeBoardLayout(), Firmware firmware = Firmware::Standard)
        : layout_(layout), firmware_(firmware) { reset(); }

    Firmware firmware() const { return firmware_; }
    const Identity& identity() const;

    const BoardLayout& layout() const { return layout_; }

    // Back to the state after power-up (also what SYSTEM_RESET does).
    void reset();

    Outcome apply(const ofFirmataMessage& message, BoardClock::time_point now = BoardClock::now());

    int mode(int pin) const override { return modes_[pin]; }
    bool analogReporting(int input) const { return analogReporting_[input]; }
    bool portReporting(int port) const { return portReporting_[port]; }
    int level(int pin) const { return levels_[pin]; }
    void setLevel(int pin, int level) { levels_[pin] = level; }

    // The answers to the two queries: F9 major minor, and F0 79 major minor
    // name-as-character-pairs F7.
    std::vector<uint8_t> versionReport() const;
    std::vector<uint8_t> firmwareReport() const;

    // ANALOG_MESSAGE for input with a value (0..16383).
    static std::vector<uint8_t> analogReading(int input, int value);

    // DIGITAL_MESSAGE for port: the levels of its INPUT and PULLUP pins
    // (others read 0).
    std::vector<uint8_t> portReport(int port) const;

    // One mode a pin supports, with its resolution in bits.
    using Capability = PinCapability;
    // The modes of pin (0..layout().digitalPins-1), in mode order.
    std::vector<Capability> capabilities(int pin) const;
    bool supports(int pin, int mode) const override;
    // The analog channel of pin, or -1.
    int analogChannel(int pin) const;

    // The replies to the three pin queries (F0 6C ... F7, F0 6A ... F7,
    // F0 6E pin mode state F7).
    std::vector<uint8_t> capabilityReport() const;
    std::vector<uint8_t> analogMappingReport() const;
    std::vector<uint8_t> pinStateReport(int pin) const;

    // The old servo sysex taken (true) or dropped as the standard firmware
    // drops it (false, the default).
    void setLegacyServo(bool on) { legacyServo_ = on; }
    // The sampling interval in ms; set() is the power-up value (reset()
    // keeps it, as the firmware's reset does).
    int samplingInterval() const { return samplingInterval_; }
    void setSamplingInterval(int ms) { samplingInterval_ = ms; }

    // The I2C bus and its devices.
    I2CBus& i2c() { return i2c_; }
    // The configurable firmware's features (used only with that firmware).
    ConfigurableFeatures& features() { return features_; }
    // A power-up at `now`: reset(), and the features as they start.
    void powerUp(BoardClock::time_point now);
    // What the board sends on its own by now besides the streams the
    // simulator makes (the configurable firmware's features), each with its
    // line; and when it has something next.
    void tick(BoardClock::time_point now, std::vector<Outcome>& out);
    // A script's change to a sensor; the line to print.
    std::string sensorStep(const SensorStep& step, BoardClock::time_point now);
    BoardClock::time_point nextDue() const;

    // "OUTPUT", ... for the known modes, the number otherwise.
    static std::string modeName(int mode) { return pinModeName(mode); }

private:
    Outcome pinMode(const ofFirmataMessage& m);
    Outcome digitalWrite(const ofFirmataMessage& m);
    Outcome analogWrite(const ofFirmataMessage& m);
    Outcome sysEx(const ofFirmataMessage& m, BoardClock::time_point now);
    // BoardPins, for the features.
    void takePin(int pin, int mode) override;
    Outcome servoValue(int pin, int value);
    Outcome pinStateQuery(const std::vector<uint8_t>& d) const;
    int state(int pin) const;
    // A PWM or servo value for pin, from either analog message.
    Outcome analogValue(int pin, int value);
    // BoardServo.cpp: servos, extended analog and the sampling interval.
    Outcome extendedAnalog(const std::vector<uint8_t>& d);
    Outcome servoConfig(const std::vector<uint8_t>& d);
    Outcome samplingIntervalMessage(const std::vector<uint8_t>& d);
    Outcome oldServo(const ofFirmataMessage& m);
    // BoardI2C.cpp: the I2C config and requests.
    Outcome i2cMessage(const std::vector<uint8_t>& d);
    // Attaches pin's servo with a range (<= 0: the default) unless it is
    // attached already and `again` is false; the text to answer when no
    // servo is left, else nothing.
    std::vector<uint8_t> attachServo(int pin, int minPulse, int maxPulse, bool again);
    void detachServo(int pin) { servoAttached_[pin] = false; }
    int attachedServos() const;
    // The pulse (us) a servo value gives on pin's servo.
    int servoPulse(int pin, int value) const;

    const BoardLayout& layout_;
    Firmware firmware_;
    std::array<int, kDigitalPins> modes_{};
    std::array<int, kDigitalPins> levels_{};  // outputs as written, inputs as simulated
    std::array<int, kDigitalPins> values_{};  // last PWM or servo value
    std::array<bool, kAnalogInputs> analogReporting_{};
    std::array<bool, kPorts> portReporting_{};
    bool legacyServo_ = false;
    int samplingInterval_ = DEFAULT_SAMPLING_INTERVAL;
    std::array<bool, kDigitalPins> servoAttached_{};
    // Each servo's range as the servo library keeps it: signed bytes, the
    // default minus four times the value.
    std::array<int8_t, kDigitalPins> servoMin_{};
    std::array<int8_t, kDigitalPins> servoMax_{};
    I2CBus i2c_;
    ConfigurableFeatures features_;
    // The firmware's sysex buffer: each message is written from its start.
    std::vector<uint8_t> sysexBuffer_;
};
