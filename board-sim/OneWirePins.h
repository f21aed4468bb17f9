#pragma once
// OneWirePins: the configurable firmware's OneWire feature (sysex 0x73) and
// the DS18B20 sensors wired to the board's pins (--onewire).
//
//   config    F0 73 41 pin power F7: the pin takes ONEWIRE mode; power 01
//             leaves it driven high after each write (parasite power)
//   search    F0 73 40 pin F7 -> F0 73 42 pin packed(ROMs) F7, every
//             sensor's ROM in the order the search algorithm finds them
//             (bit 0 of the first byte first, 0 before 1); alarm search 44
//             -> 45 with the sensors whose alarm flag is set
//   command   F0 73 flags pin packed(...) F7, flags below 0x40: reset 01,
//             skip 02, select 04, read 08, delay 10, write 20; the packed
//             bytes: the ROM (select), the count to read and a correlation
//             id (16-bit little-endian each, read), a delay in ms (32-bit
//             little-endian, delay), the bytes to write (the rest, write).
//             Done in the order reset, skip or select, write, read; a read
//             answers F0 73 43 pin packed(id, the bytes) F7. The delay does
//             nothing outside a scheduler task, which this board does not
//             run: the line says so.
// The bytes read are what the sensors put on the bus together: a sensor that
// is not addressed, or none at all, leaves 0xFF; two that answer at once give
// the AND of their bytes, as on a real bus.
//
// A pin that does not list ONEWIRE, or one not in ONEWIRE mode (config it
// first; a pin set to another mode has left the bus), is ignored with its
// reason, as is a message cut short.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BoardPins.h"
#include "Ds18b20.h"

class OneWirePins {
public:
    // A sensor on pin; sensors on one pin are on one bus.
    void addSensor(int pin, const Ds18b20& sensor) { sensors_[pin].push_back(sensor); }
    // Sets the temperature of the sensor with `rom` on pin, or of every
    // sensor on pin without one; false with `error` set when there is none.
    bool setCelsius(int pin, const std::optional<Ds18b20::Rom>& rom, double celsius, BoardClock::time_point now,
                    std::string& error);

    // The sensors as after power-up.
    void powerUp();

    BoardOutcome message(const std::vector<uint8_t>& d, BoardClock::time_point now, BoardPins& pins);

    // Every sensor, for the start-up lines ("pin 10: 28ff... at 21.50 °C").
    std::vector<std::string> describe() const;

private:
    BoardOutcome search(int pin, bool alarmOnly, BoardClock::time_point now);
    BoardOutcome command(int flags, int pin, const std::vector<uint8_t>& d, BoardClock::time_point now);

    std::map<int, std::vector<Ds18b20>> sensors_;
    std::map<int, bool> parasite_;  // per configured pin
};
