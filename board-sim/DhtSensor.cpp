/*
 * Answers DHT requests from a table of simulated sensors. sensors_ holds what is wired to the
 * pins, while takenPin_ holds the one pin the firmware is using; a pin can be taken without having
 * a sensor. message() changes takenPin_, and dropped() and reset() clear it, but none of them
 * touches the stored readings.
 */
#include "DhtSensor.h"

#include <cmath>
#include <cstdio>

#include <firmata-client/ofDHT.h>
#include <firmata-client/ofSevenBit.h>

#include <firmata-client/firmataProtocol.h>

namespace {

BoardOutcome ignored(const std::string& what, const std::string& why) { return {what + " ignored: " + why, {}}; }

std::string tenths(long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value / 10.0);
    return text;
}
}  // namespace

// Only replaces the reading of a sensor already there; it never adds one, so a wrong pin in a
// script shows up as an error.
bool DhtSensor::set(int pin, Reading reading, std::string& error) {
    auto it = sensors_.find(pin);
    if (it == sensors_.end()) {
        error = "no DHT sensor on pin " + std::to_string(pin);
        return false;
    }
    it->second = reading;
    return true;
}

std::string DhtSensor::dropped() {
    if (takenPin_ < 0) return {};
    const std::string line = "DHT sensor on pin " + std::to_string(takenPin_) + " dropped (the firmware lets it go at any pin mode change)";
    takenPin_ = -1;
    return line;
}

std::vector<std::string> DhtSensor::describe() const {
    std::vector<std::string> lines;
    for (const auto& [pin, r] : sensors_) {
        char text[96];
        std::snprintf(text, sizeof text, "DHT pin %d: DHT22 at %.1f °C, %.1f %%", pin, r.celsius, r.humidity);
        lines.push_back(text);
    }
    return lines;
}

BoardOutcome DhtSensor::message(const std::vector<uint8_t>& d, BoardPins& pins) {
    if (d.size() < 3) return ignored("dht", "no type and pin");
    const int type = d[1];
    const int pin = d[2];
    std::string what = "dht " + std::to_string(pin);
    // Lets go of whichever sensor is taken; the pin in the message only appears in the printed
    // line.
    if (type == DHT_DETACH) {
        if (takenPin_ < 0) return {what + " detach (no sensor taken)", {}};
        what += " detach (sensor on pin " + std::to_string(takenPin_) + " let go)";
        takenPin_ = -1;
        return {what, {}};
    }
    // Type and mode are checked before anything changes, so a refused request leaves the sensor
    // taken earlier in place.
    if (type != DHT_TYPE_DHT11 && type != DHT_TYPE_DHT22) return ignored(what, "unknown sensor type " + std::to_string(type));
    what += type == DHT_TYPE_DHT11 ? " read DHT11" : " read DHT22";
    if (!pins.supports(pin, MODE_DHT)) return ignored(what, "pin " + std::to_string(pin) + " has no DHT mode");
    std::string notes;
    if (takenPin_ >= 0 && takenPin_ != pin) notes += " (sensor moved from pin " + std::to_string(takenPin_) + ")";
    // Taken before the sensor is looked up: a reading that fails still moves the firmware to this
    // pin and still gets a reply.
    takenPin_ = pin;
    pins.takePin(pin, MODE_DHT);

    long temperature = 0, humidity = 0;
    auto it = sensors_.find(pin);
    if (it == sensors_.end()) {
        notes += " failed: no sensor on the pin";
    } else if (type != DHT_TYPE_DHT22) {
        notes += " failed: the sensor is a DHT22";
    } else {
        // In tenths, so -1.5 °C becomes -15, whose low 14 bits are 0x3FF1.
        temperature = std::lround(it->second.celsius * 10.0);
        // The sensor gives tenths; the firmware keeps whole percent.
        humidity = (std::lround(it->second.humidity * 10.0) / 10) * 10;
        if (humidity != std::lround(it->second.humidity * 10.0))
            notes += " (the sensor's " + tenths(std::lround(it->second.humidity * 10.0)) + " % cut to whole percent)";
    }
    std::vector<uint8_t> reply{uint8_t(START_SYSEX), uint8_t(DHT_DATA), uint8_t(DHT_READING), uint8_t(pin)};
    // Two groups carry the low 14 bits: a negative temperature goes as its
    // 14-bit two's complement.
    ofAppendGroups(reply, uint32_t(temperature), 2);
    ofAppendGroups(reply, uint32_t(humidity), 2);
    reply.push_back(uint8_t(END_SYSEX));
    return {what + ": " + tenths(temperature) + " °C " + tenths(humidity) + " %" + notes, reply};
}
