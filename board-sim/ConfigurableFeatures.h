#pragma once
// ConfigurableFeatures: what the simulated board does beyond the standard
// firmware when it plays the configurable one (--firmware configurable):
// the capability table of its 2560 build, its start (the boot text about
// 2 s after a power-up) and its features' messages, each in its own class:
//   serial ports (sysex 0x60)      SerialPorts.h
//   encoders (sysex 0x61)          Encoders.h
//   steppers (sysex 0x62)          Steppers.h
//   system variables (sysex 0x66)  SystemVariables.h
//   OneWire (sysex 0x73)           OneWirePins.h
//   DHT sensors (sysex 0x74)       DhtSensor.h
// SPI (0x68) and the frequency counter (0x7D) are built in but need a peer
// on their pins: their messages are printed as ignored.
// A system reset ends the serial ports' reading and closes them, forgets the
// steppers and lets the DHT sensor go; it keeps the encoders (the board
// keeps them across programs), which only a power-up detaches.
// BoardModel hands it the sysex commands that are the features' and tells
// it of pin mode changes, resets and power-ups; the simulator asks it for
// what it sends on its own (tick()).

#include <vector>

#include "BoardPins.h"
#include "DhtSensor.h"
#include "Encoders.h"
#include "OneWirePins.h"
#include "SerialPorts.h"
#include "Steppers.h"
#include "SensorStep.h"

class ConfigurableFeatures {
public:
    // The modes pin lists on the 70-pin 2560 build, in mode order with
    // their resolutions: pins 0 and 1 nothing; 2..69 INPUT, OUTPUT,
    // ONEWIRE, STEPPER, PULLUP and DHT; ANALOG on 54..69, PWM on 2..13 and
    // 44..46, SERVO on 2..49, I2C on 20 and 21, ENCODER and FREQUENCY on
    // the interrupt pins 2, 3 and 18..21, SERIAL on 14..19 (the resolution
    // the pin's role: pin 14 TX3 = 7 ... pin 19 RX1 = 2), SPI on 50..53.
    static std::vector<PinCapability> capabilities(int pin);

    // Whether the sysex command is one of the features'.
    static bool handles(int command);

    OneWirePins& oneWire() { return oneWire_; }
    DhtSensor& dht() { return dht_; }
    SerialPorts& serial() { return serial_; }

    // A feature's sysex message. `buffer` is the firmware's sysex buffer
    // after the message went in: past d.size() it holds what earlier,
    // longer messages left there.
    BoardOutcome sysEx(const std::vector<uint8_t>& d, const std::vector<uint8_t>& buffer, BoardClock::time_point now,
                       BoardPins& pins);

    // A SET_PIN_MODE came (taken or not; the firmware's DHT sensor goes
    // whatever the pin and mode); notes for its line are appended.
    void pinModeSet(std::vector<std::string>& notes);
    // A script's change to a sensor; the line to print.
    std::string sensorStep(const SensorStep& step, BoardClock::time_point now);
    // A system reset.
    void reset();
    // A power-up at `now`: the sensors as they start, the boot text due
    // 2 s later.
    void powerUp(BoardClock::time_point now);

    // What the board sends on its own by now (the boot text, the ends of
    // moves, encoder reports every samplingMs, serial bytes read), each
    // with its line.
    void tick(BoardClock::time_point now, int samplingMs, std::vector<BoardOutcome>& out);
    // When tick() has something next (time_point::max() for nothing).
    BoardClock::time_point nextDue(int samplingMs) const;

private:
    OneWirePins oneWire_;
    DhtSensor dht_;
    SerialPorts serial_;
    Steppers steppers_;
    Encoders encoders_;
    BoardClock::time_point bootTextAt_ = BoardClock::time_point::max();
};
