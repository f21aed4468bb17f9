#include "DhtSensor.h"

#include <cmath>
#include <cstdio>

#include <firmata-client/ofSevenBit.h>

#include "ConfigurableFirmware.h"

namespace {
constexpr int kDht11 = 0x01;
constexpr int kDht22 = 0x02;
constexpr int kDetach = 0x03;
constexpr int kReadingReply = 0x00;

BoardOutcome ignored(const std::string& what, const std::string& why) { return {what + " ignored: " + why, {}}; }

std::string tenths(long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value / 10.0);
    return text;
}
}  // namespace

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
    if (type == kDetach) {
        if (takenPin_ < 0) return {what + " detach (no sensor taken)", {}};
        what += " detach (sensor on pin " + std::to_string(takenPin_) + " let go)";
        takenPin_ = -1;
        return {what, {}};
    }
    if (type != kDht11 && type != kDht22) return ignored(what, "unknown sensor type " + std::to_string(type));
    what += type == kDht11 ? " read DHT11" : " read DHT22";
    if (!pins.supports(pin, configurable::kModeDht)) return ignored(what, "pin " + std::to_string(pin) + " has no DHT mode");
    std::string notes;
    if (takenPin_ >= 0 && takenPin_ != pin) notes += " (sensor moved from pin " + std::to_string(takenPin_) + ")";
    takenPin_ = pin;
    pins.takePin(pin, configurable::kModeDht);

    long temperature = 0, humidity = 0;
    auto it = sensors_.find(pin);
    if (it == sensors_.end()) {
        notes += " failed: no sensor on the pin";
    } else if (type != kDht22) {
        notes += " failed: the sensor is a DHT22";
    } else {
        temperature = std::lround(it->second.celsius * 10.0);
        // The sensor gives tenths; the firmware keeps whole percent.
        humidity = (std::lround(it->second.humidity * 10.0) / 10) * 10;
    }
    std::vector<uint8_t> reply{uint8_t(START_SYSEX), uint8_t(configurable::kDhtData), uint8_t(kReadingReply), uint8_t(pin)};
    // Two groups carry the low 14 bits: a negative temperature goes as its
    // 14-bit two's complement.
    ofAppendGroups(reply, uint32_t(temperature), 2);
    ofAppendGroups(reply, uint32_t(humidity), 2);
    reply.push_back(uint8_t(END_SYSEX));
    return {what + ": " + tenths(temperature) + " °C " + tenths(humidity) + " %" + notes, reply};
}
