/*
 * Plays the OneWire bus of each pin for the sensors wired to it. message() checks the pin and its
 * mode, then passes searches to search() and flag bytes to command(); both return a console line
 * and the reply bytes, which stay empty when the host gets no answer. A pin has to be in ONEWIRE
 * mode before either is reached, and a config request puts it there. Every sensor on a pin sees
 * every reset and byte, and the caller's `now` is the clock for all of them.
 */
#include "OneWirePins.h"

#include <algorithm>
#include <cstdio>

#include <firmata-client/ofMessageText.h>
#include <firmata-client/ofOneWire.h>
#include <firmata-client/ofSevenBit.h>

#include <firmata-client/firmataProtocol.h>

namespace {
constexpr uint8_t kSkipRom = 0xCC;
constexpr uint8_t kMatchRom = 0x55;

BoardOutcome ignored(const std::string& what, const std::string& why) { return {what + " ignored: " + why, {}}; }

// The order a search finds ROMs in: the bits from bit 0 of the first byte
// on, 0 before 1.
bool searchOrder(const Ds18b20::Rom& a, const Ds18b20::Rom& b) {
    // The lowest bit decides first, so this is not numeric order: a first byte of 0x02 (bit 0
    // clear) sorts before 0x01 (bit 0 set).
    for (int bit = 0; bit < 64; ++bit) {
        const int x = (a[size_t(bit / 8)] >> (bit % 8)) & 1;
        const int y = (b[size_t(bit / 8)] >> (bit % 8)) & 1;
        if (x != y) return x < y;
    }
    return false;
}

// Little-endian 16-bit and 32-bit values in the unpacked bytes.
unsigned le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (unsigned(b[at + 1]) << 8); }
// Reads four bytes from `at`, which the caller must have checked: E8 03 00 00 gives 0x03E8, that
// is 1000.
unsigned long le32(const std::vector<uint8_t>& b, size_t at) {
    return le16(b, at) | (static_cast<unsigned long>(le16(b, at + 2)) << 16);
}

std::string hexList(const std::vector<uint8_t>& bytes) { return bytes.empty() ? "nothing" : ofHexBytes(bytes); }
}  // namespace

bool OneWirePins::setCelsius(int pin, const std::optional<Ds18b20::Rom>& rom, double celsius,
                             BoardClock::time_point now, std::string& error) {
    // Without a ROM the loop sets every sensor on the pin, so it does not stop at the first match.
    bool found = false;
    for (Ds18b20& sensor : sensors_[pin]) {
        if (rom && sensor.rom() != *rom) continue;
        sensor.setCelsius(celsius, now);
        found = true;
    }
    if (!found)
        error = "no DS18B20 " + (rom ? Ds18b20::romText(*rom) + " " : std::string()) + "on pin " + std::to_string(pin);
    return found;
}

void OneWirePins::powerUp() {
    for (auto& [pin, sensors] : sensors_)
        for (Ds18b20& sensor : sensors) sensor.powerUp();
    // The power setting lasts until the next power-up; a pin missing from this map counts as not
    // parasite powered.
    parasite_.clear();
}

std::vector<std::string> OneWirePins::describe() const {
    std::vector<std::string> lines;
    char celsius[32];
    for (const auto& [pin, sensors] : sensors_)
        for (const Ds18b20& sensor : sensors) {
            std::snprintf(celsius, sizeof celsius, "%.2f", sensor.celsius());
            lines.push_back("OneWire pin " + std::to_string(pin) + ": DS18B20 " + Ds18b20::romText(sensor.rom()) +
                            " at " + celsius + " °C");
        }
    return lines;
}

BoardOutcome OneWirePins::message(const std::vector<uint8_t>& d, BoardClock::time_point now, BoardPins& pins) {
    if (d.size() < 3) return ignored("onewire", "no subcommand and pin");
    const int sub = d[1];
    const int pin = d[2];
    std::string what = "onewire " + std::to_string(pin);
    if (!pins.supports(pin, MODE_ONEWIRE)) return ignored(what, "pin " + std::to_string(pin) + " has no ONEWIRE mode");
    // Config is handled before the mode check below, because it is the request that brings a pin
    // into ONEWIRE mode.
    if (sub == ONEWIRE_CONFIG_REQUEST) {
        if (d.size() < 4) return ignored(what + " config", "no power byte");
        pins.takePin(pin, MODE_ONEWIRE);
        parasite_[pin] = d[3] != 0;
        return {what + " config, mode ONEWIRE" + (d[3] ? ", parasite power" : ""), {}};
    }
    if (pins.mode(pin) != MODE_ONEWIRE)
        return ignored(what, "pin " + std::to_string(pin) + " is in mode " + pinModeName(pins.mode(pin)) +
                                 ", not configured for OneWire");
    if (sub == ONEWIRE_SEARCH_REQUEST || sub == ONEWIRE_SEARCH_ALARMS_REQUEST) return search(pin, sub == ONEWIRE_SEARCH_ALARMS_REQUEST, now);
    // Values below the search request are a set of flags, not a subcommand number, so several
    // steps can come in one message.
    if (sub < ONEWIRE_SEARCH_REQUEST) return command(sub, pin, d, now);
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", sub);
    return ignored(what + " " + code, "unknown subcommand");
}

BoardOutcome OneWirePins::search(int pin, bool alarmOnly, BoardClock::time_point now) {
    std::vector<Ds18b20::Rom> roms;
    for (Ds18b20& sensor : sensors_[pin]) {
        // The reset reaches every sensor on the pin, including those an alarm search then leaves
        // out of the reply.
        sensor.busReset(now);
        if (!alarmOnly || sensor.alarm(now)) roms.push_back(sensor.rom());
    }
    std::sort(roms.begin(), roms.end(), searchOrder);
    std::vector<uint8_t> bytes;
    std::string found;
    for (const Ds18b20::Rom& rom : roms) {
        bytes.insert(bytes.end(), rom.begin(), rom.end());
        found += " " + Ds18b20::romText(rom);
    }
    std::vector<uint8_t> reply{uint8_t(START_SYSEX), uint8_t(ONEWIRE_DATA),
                               uint8_t(alarmOnly ? ONEWIRE_SEARCH_ALARMS_REPLY : ONEWIRE_SEARCH_REPLY), uint8_t(pin)};
    // ROM bytes use all 8 bits, while data inside a sysex must stay below 0x80, so they go out
    // packed.
    ofAppendPacked(reply, bytes);
    reply.push_back(uint8_t(END_SYSEX));
    return {"onewire " + std::to_string(pin) + (alarmOnly ? " alarm search: " : " search: ") +
                std::to_string(roms.size()) + (roms.size() == 1 ? " ROM" : " ROMs") + found,
            reply};
}

BoardOutcome OneWirePins::command(int flags, int pin, const std::vector<uint8_t>& d, BoardClock::time_point now) {
    // The packed part starts after the feature byte, the subcommand and the pin. Its fields have
    // no tags: the flags alone say which are there, always in the order ROM, count and id, delay,
    // bytes to write. With flags 0x2C (select, read, write) bytes 0..7 are the ROM, 8..11 the
    // count and id, and the write starts at 12.
    const std::vector<uint8_t> data = ofReadPacked(d, 3);
    std::string what = "onewire " + std::to_string(pin);
    size_t at = 0;
    Ds18b20::Rom rom{};
    if (flags & ONEWIRE_SELECT) {
        if (data.size() < at + 8) return ignored(what, "select without a whole ROM");
        std::copy(data.begin() + long(at), data.begin() + long(at + 8), rom.begin());
        at += 8;
    }
    unsigned count = 0, id = 0;
    if (flags & ONEWIRE_READ) {
        if (data.size() < at + 4) return ignored(what, "read without its count and correlation id");
        count = le16(data, at);
        id = le16(data, at + 2);
        at += 4;
    }
    unsigned long delayMs = 0;
    if (flags & ONEWIRE_DELAY) {
        if (data.size() < at + 4) return ignored(what, "delay without its 4 bytes");
        delayMs = le32(data, at);
        at += 4;
    }
    std::vector<uint8_t> toWrite;
    // The write has no length of its own and takes whatever is left, possibly nothing.
    if (flags & ONEWIRE_WRITE) toWrite.assign(data.begin() + long(at), data.end());

    std::vector<Ds18b20>& sensors = sensors_[pin];
    std::vector<std::string> steps;
    const auto writeByte = [&](uint8_t byte) {
        for (Ds18b20& s : sensors) s.write(byte, now);
    };
    // The bus is touched only from here on, after every field was read, so a message cut short is
    // refused without having changed a sensor.
    if (flags & ONEWIRE_RESET) {
        for (Ds18b20& s : sensors) s.busReset(now);
        steps.push_back(sensors.empty() ? "reset (no presence pulse)" : "reset");
    }
    if (flags & ONEWIRE_SKIP) {
        writeByte(kSkipRom);
        steps.push_back("skip");
    }
    if (flags & ONEWIRE_SELECT) {
        // The ROM follows the match command byte by byte on the shared bus, so each sensor can
        // compare it with its own.
        writeByte(kMatchRom);
        for (uint8_t b : rom) writeByte(b);
        steps.push_back("select " + Ds18b20::romText(rom));
    }
    if (flags & ONEWIRE_WRITE) {
        // The state before the write is kept so that the line names only sensors this write set
        // converting, not those already busy.
        std::vector<bool> before;
        for (Ds18b20& s : sensors) before.push_back(s.converting(now));
        for (uint8_t b : toWrite) writeByte(b);
        std::string write = "write " + hexList(toWrite);
        for (size_t i = 0; i < sensors.size(); ++i)
            if (!before[i] && sensors[i].converting(now))
                write += " (" + Ds18b20::romText(sensors[i].rom()) + " converts: " +
                         std::to_string(sensors[i].conversionMs()) + " ms)";
        steps.push_back(write);
    }
    std::vector<uint8_t> reply;
    if (flags & ONEWIRE_READ) {
        // The id leads the reply, low byte first, so the host can match it to its request: 0x0102
        // goes out as 02 01.
        std::vector<uint8_t> got{uint8_t(id & 0xFF), uint8_t(id >> 8)};
        std::vector<uint8_t> bytes;
        for (unsigned i = 0; i < count; ++i) {
            // The idle bus reads as 0xFF and any sensor can pull a bit low, hence the AND: 0xF0
            // and 0x3C together read 0x30. With no sensor the byte stays 0xFF.
            uint8_t bus = 0xFF;
            for (Ds18b20& s : sensors) bus &= s.read(now);
            bytes.push_back(bus);
        }
        got.insert(got.end(), bytes.begin(), bytes.end());
        char idText[16];
        std::snprintf(idText, sizeof idText, "0x%04X", id);
        steps.push_back("read " + std::to_string(count) + " (id " + idText + "): " + hexList(bytes));
        reply = {uint8_t(START_SYSEX), uint8_t(ONEWIRE_DATA), uint8_t(ONEWIRE_READ_REPLY), uint8_t(pin)};
        ofAppendPacked(reply, got);
        reply.push_back(uint8_t(END_SYSEX));
    }
    if (flags & ONEWIRE_DELAY)
        steps.push_back("delay " + std::to_string(delayMs) + " ms (does nothing outside a scheduler task)");
    std::string line = what + ":";
    for (size_t i = 0; i < steps.size(); ++i) line += (i ? ", " : " ") + steps[i];
    if (steps.empty()) line += " nothing to do";
    // The power setting shows up in the console line alone; the write above is the same either
    // way.
    if (parasite_[pin] && (flags & ONEWIRE_WRITE)) line += " (pin left high: parasite power)";
    return {line, reply};
}
