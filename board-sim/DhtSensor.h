#pragma once
// DhtSensor: the configurable firmware's DHT feature (sysex 0x74) and the
// DHT22 sensors wired to the board's pins (--dht).
//
//   read    F0 74 type pin F7 (type 01 DHT11, 02 DHT22) -> one reply per
//           request: F0 74 00 pin temperature humidity F7, each in tenths
//           in two 7-bit groups, the temperature as 14-bit two's
//           complement. The firmware cuts the humidity to whole percent
//           before the tenths (45.6 % goes as 450). The pin takes DHT mode.
//   detach  F0 74 03 pin F7: the firmware lets its sensor go; no reply.
// The firmware drives one sensor: asking on another pin moves it there, and
// any SET_PIN_MODE (on any pin) drops it (dropped()); the next request takes
// it again. A failed reading is sent as 0 and 0: where no sensor is on the
// pin, or where the sensor is not of the type asked for (the simulated
// sensors are DHT22s; a DHT11 reading of one is taken as failed).

#include <map>
#include <string>
#include <vector>

#include "BoardPins.h"

class DhtSensor {
public:
    struct Reading {
        double celsius;
        double humidity;
    };
    void addSensor(int pin, Reading reading) { sensors_[pin] = reading; }
    // A new reading for the sensor on pin; false with `error` set if none.
    bool set(int pin, Reading reading, std::string& error);

    BoardOutcome message(const std::vector<uint8_t>& d, BoardPins& pins);
    // A SET_PIN_MODE: the firmware drops its sensor; the line to print, or
    // nothing if it had none.
    std::string dropped();
    // A reset: no sensor taken.
    void reset() { takenPin_ = -1; }

    std::vector<std::string> describe() const;

private:
    std::map<int, Reading> sensors_;
    int takenPin_ = -1;  // where the firmware's sensor is, -1 none
};
