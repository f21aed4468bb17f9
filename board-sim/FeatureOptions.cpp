/*
 * Turns the text of the sensor options into checked values, and supplies the number and ROM
 * parsers that script steps share. An option is split at its colons, then each part is parsed in
 * order, and the first bad part ends the work with a message in error. The output may be partly
 * filled by then, so callers must use it only after a true result.
 */
#include "FeatureOptions.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {
constexpr int kFirstPin = 2;
constexpr int kLastPin = 69;

bool parsePin(const std::string& text, int& pin) {
    double v = 0;
    // strtod would also take "1e1" or "7.0", so a pin is limited to plain digits first.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    if (!parseNumberIn(text, kFirstPin, kLastPin, v)) return false;
    pin = int(v);
    return true;
}

// Empty parts are kept and there is always at least one. "4::22" gives "4", "" and "22", which is
// how a temperature is given with the default ROM.
std::vector<std::string> split(const std::string& value) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t colon = value.find(':', from);
        parts.push_back(value.substr(from, colon - from));
        if (colon == std::string::npos) return parts;
        from = colon + 1;
    }
}

// The default ROM of the sensor given `index`-th: a serial number counted
// from 03 16 74 6E 4C FF (the first is 28 FF 4C 6E 74 16 03 D0), then the
// CRC.
Ds18b20::Rom defaultRom(int index) {
    // Only this one serial byte changes: index 2 gives 05. It is cut to eight bits, so the ROMs
    // repeat after 256 sensors.
    Ds18b20::Rom rom{Ds18b20::kFamily, 0xFF, 0x4C, 0x6E, 0x74, 0x16, uint8_t(0x03 + index), 0};
    rom[7] = Ds18b20::crc8(rom.data(), 7);
    return rom;
}
}  // namespace

// out is written only on success. strtod skips leading blanks, hence the check on the first
// character, and the end pointer catches trailing text such as "21x".
bool parseNumberIn(const std::string& text, double low, double high, double& out) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // Written as a negated range test so that "nan", which strtod accepts, fails too: every
    // comparison with it is false.
    if (errno != 0 || *end != '\0' || !(v >= low && v <= high)) return false;
    out = v;
    return true;
}

// rom is filled before the family and the CRC are checked, so it is changed even when the result
// is false.
bool parseRom(const std::string& text, Ds18b20::Rom& rom, std::string& error) {
    if (text.size() != 16 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        error = "a ROM is 16 hex digits, not \"" + text + "\"";
        return false;
    }
    for (size_t i = 0; i < 8; ++i) rom[i] = uint8_t(std::strtoul(text.substr(2 * i, 2).c_str(), nullptr, 16));
    if (rom[0] != Ds18b20::kFamily) {
        error = "ROM " + text + " is not a DS18B20's (its first byte, the family, is 28)";
        return false;
    }
    if (Ds18b20::crc8(rom.data(), 7) != rom[7]) {
        Ds18b20::Rom right = rom;
        right[7] = Ds18b20::crc8(rom.data(), 7);
        error = "ROM " + text + " has a wrong CRC (the last byte of " + Ds18b20::romText(right) + ")";
        return false;
    }
    return true;
}

bool parseOneWireOption(const std::string& value, const std::vector<OneWireSensorOption>& others,
                        OneWireSensorOption& out, std::string& error) {
    const std::vector<std::string> parts = split(value);
    if (parts.size() > 3 || !parsePin(parts[0], out.pin)) {
        error = "bad value for --onewire: " + value + " (PIN[:ROM[:CELSIUS]], PIN 2..69)";
        return false;
    }
    // Set first, and kept when the ROM part is missing or empty. The index counts all earlier
    // sensors, whatever their pin and whether or not their ROM was given.
    out.rom = defaultRom(int(others.size()));
    if (parts.size() >= 2 && !parts[1].empty() && !parseRom(parts[1], out.rom, error)) {
        error = "bad value for --onewire: " + value + ": " + error;
        return false;
    }
    if (parts.size() == 3 && !parseNumberIn(parts[2], -55, 125, out.celsius)) {
        error = "bad value for --onewire: " + value + " (the temperature -55..125 °C)";
        return false;
    }
    // ROMs need to differ only among sensors on one pin; the same ROM on another pin is accepted.
    for (const OneWireSensorOption& o : others)
        if (o.pin == out.pin && o.rom == out.rom) {
            error = "two DS18B20s with ROM " + Ds18b20::romText(out.rom) + " on pin " + std::to_string(out.pin) + " (--onewire)";
            return false;
        }
    return true;
}

bool parseDhtOption(const std::string& value, DhtSensorOption& out, std::string& error) {
    const std::vector<std::string> parts = split(value);
    // The count is tested first, as the later tests index parts[1] and parts[2].
    if (parts.size() != 3 || !parsePin(parts[0], out.pin) || !parseNumberIn(parts[1], -40, 80, out.celsius) ||
        !parseNumberIn(parts[2], 0, 100, out.humidity)) {
        error = "bad value for --dht: " + value + " (PIN:CELSIUS:HUMIDITY, PIN 2..69, -40..80 °C, 0..100 %)";
        return false;
    }
    return true;
}
