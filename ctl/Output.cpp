/*
 * Turns the answers of commands into text or JSON and hands them to write_. An object given to
 * putJson() gets the command line from setCommand() as its first member. All output ends in put(),
 * which writes at once or, after hold(), gathers in held_ until release() writes it or drop()
 * discards it. Methods that only confirm an action print nothing in text mode.
 */
#include "Output.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include <firmata-client/firmataProtocol.h>

namespace {

using Json = nlohmann::ordered_json;

// A mode without a name stays a plain number in JSON, so a reader may meet either a string or an
// integer here.
Json modeValue(int mode) { return isNamedPinMode(mode) ? Json(pinModeName(mode)) : Json(mode); }

std::string version(int major, int minor) { return std::to_string(major) + "." + std::to_string(minor); }

// Bytes from the board (a firmware name) need not be UTF-8: replace what is
// not, rather than fail.
std::string line(const Json& doc) { return doc.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n"; }

// Rounds to milliseconds for text and JSON alike. The JSON methods parse this text back into a
// number, so 1.0204 becomes "1.020" and then 1.02, without a long tail of binary digits.
std::string seconds(double t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", t);
    return text;
}

// The mask keeps the result at two digits whatever the int holds: 7 gives "07", and -1 gives "ff"
// rather than eight digits.
std::string hexByte(int b) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x", b & 0xFF);
    return text;
}

}  // namespace

Output::Output(bool json, std::function<bool(const std::string&)> write) : json_(json), write_(std::move(write)) {}

void Output::put(const std::string& text) {
    if (holding_) {
        held_ += text;
        return;
    }
    // A failed write is remembered for good; no later success sets ok_ back to true.
    if (!write_(text)) ok_ = false;
}

void Output::putJson(Json doc) {
    // An array has no place for a member, so it goes out as it is, even when a command line is
    // set; temperatures() relies on this.
    if (command_.empty() || !doc.is_object()) {
        put(line(doc));
        return;
    }
    // The command line first, then the answer's own members.
    Json withCommand = Json::object();
    // ordered_json keeps the order of insertion, so setting this member before the copy loop is
    // what puts it first.
    withCommand["command"] = command_;
    for (auto& [key, value] : doc.items()) withCommand[key] = value;
    put(line(withCommand));
}

void Output::hold() { holding_ = true; }

void Output::release() {
    // Must be cleared before put() below, which would otherwise append the text to held_ again
    // instead of writing it.
    holding_ = false;
    std::string text;
    text.swap(held_);
    if (!text.empty()) put(text);
}

// Only text still held is lost; what was written before hold() is already out, and ok_ keeps its
// value.
void Output::drop() {
    holding_ = false;
    held_.clear();
}

void Output::setCommand(const std::string& line) { command_ = line; }

// The object takes the same path as an answer. While output is held it is held too, and a later
// drop() would discard it, so a caller that wants the failure seen calls drop() first.
void Output::error(const std::string& message, int status) {
    if (!json_) return;
    Json doc = Json::object();
    doc["error"] = message;
    doc["exit"] = status;
    putJson(std::move(doc));
}

void Output::readings(const std::vector<Reading>& readings) {
    if (json_) {
        Json doc = Json::object();
        // The item's name is the key, so an item read twice appears once with its last value: 8=1
        // then 8=0 gives {"8": 0}, while the text shows both.
        for (const Reading& r : readings) doc[r.item.name()] = r.value;
        putJson(std::move(doc));
        return;
    }
    std::string text;
    for (const Reading& r : readings) text += (text.empty() ? "" : " ") + r.item.name() + "=" + std::to_string(r.value);
    put(text + "\n");
}

void Output::watchReading(double t, const Reading& r) {
    if (json_) {
        Json doc = Json::object();
        // A number with three decimals, as the text has it.
        doc["t"] = Json::parse(seconds(t));
        doc[r.item.name()] = r.value;
        putJson(std::move(doc));
        return;
    }
    put(seconds(t) + " " + r.item.name() + "=" + std::to_string(r.value) + "\n");
}

void Output::pinStates(const std::vector<PinStateAnswer>& states) {
    if (json_) {
        Json doc = Json::object();
        for (const PinStateAnswer& s : states)
            doc[std::to_string(s.pin)] = {{"mode", modeValue(s.mode)}, {"value", s.value}};
        putJson(std::move(doc));
        return;
    }
    std::string text;
    for (const PinStateAnswer& s : states)
        text += std::to_string(s.pin) + " " + pinModeName(s.mode) + " " + std::to_string(s.value) + "\n";
    put(text);
}

// What the board did not report is kept apart from real values: null in JSON, "not reported" in
// the text. The text ends with the table from formatPinTable(), while the JSON carries the same
// pins as a list of objects.
void Output::info(const BoardIdentity& id, const std::vector<int>& features, const std::vector<PinInfo>& pins) {
    const std::string protocol = id.protocolKnown ? version(id.protocolMajor, id.protocolMinor) : "";
    if (json_) {
        Json doc;
        doc["firmware"] = id.firmwareKnown ? Json{{"name", id.firmwareName},
                                                  {"version", version(id.firmwareMajor, id.firmwareMinor)}}
                                           : Json(nullptr);
        doc["protocol"] = id.protocolKnown ? Json(protocol) : Json(nullptr);
        Json featureList = Json::array();
        for (int mode : features) featureList.push_back(modeValue(mode));
        doc["features"] = featureList;
        Json list = Json::array();
        // A negative analogChannel means the pin has none and becomes null. Mode and state are
        // null together until the pin's state is known, so that a default 0 is not taken for a
        // reading.
        for (const PinInfo& p : pins) {
            Json modes = Json::array();
            for (const PinCapability& c : p.modes) modes.push_back({{"mode", modeValue(c.mode)}, {"resolution", c.resolution}});
            list.push_back({{"pin", p.pin},
                            {"modes", modes},
                            {"analog_channel", p.analogChannel >= 0 ? Json(p.analogChannel) : Json(nullptr)},
                            {"mode", p.stateKnown ? modeValue(p.mode) : Json(nullptr)},
                            {"state", p.stateKnown ? Json(p.state) : Json(nullptr)}});
        }
        doc["pins"] = list;
        putJson(std::move(doc));
        return;
    }
    std::string text = "firmware ";
    text += id.firmwareKnown ? id.firmwareName + " " + version(id.firmwareMajor, id.firmwareMinor) : "not reported";
    text += ", protocol " + (id.protocolKnown ? protocol : std::string("not reported")) + "\n";
    text += "features";
    for (int mode : features) text += " " + pinModeName(mode);
    if (features.empty()) text += " none";
    put(text + "\n" + formatPinTable(pins));
}

void Output::waited(double t, const std::vector<Reading>& readings) {
    if (!json_) return;
    Json doc = Json::object();
    doc["t"] = Json::parse(seconds(t));
    for (const Reading& r : readings) doc[r.item.name()] = r.value;
    putJson(std::move(doc));
}

void Output::written(const std::vector<PinValue>& writes) {
    if (!json_) return;
    Json doc = Json::object();
    // Pins are object keys, hence strings. A pin written twice keeps its last value.
    for (const PinValue& w : writes) doc[std::to_string(w.pin)] = w.value;
    putJson(std::move(doc));
}

void Output::modeSet(int pin, int mode) {
    if (json_) put(line(Json{{std::to_string(pin), modeValue(mode)}}));
}

void Output::sampling(int ms) {
    if (json_) put(line(Json{{"sampling", ms}}));
}

void Output::reset() {
    if (json_) put(line(Json{{"reset", true}}));
}

void Output::string(const std::string& text) {
    if (json_) put(line(Json{{"string", text}}));
}

// A negative reg stands for a read without a register: JSON then has null for it, and the text
// leaves it out, as in "0x50: 10 11" against "0x50 0x10: 10 11".
void Output::i2cBytes(int address, int reg, const std::vector<unsigned char>& data) {
    if (json_) {
        Json bytes = Json::array();
        for (unsigned char b : data) bytes.push_back(int(b));
        put(line(Json{{"address", address}, {"register", reg >= 0 ? Json(reg) : Json(nullptr)}, {"data", bytes}}));
        return;
    }
    std::string text = "0x" + hexByte(address) + (reg >= 0 ? " 0x" + hexByte(reg) : std::string()) + ":";
    for (unsigned char b : data) text += " " + hexByte(b);
    put(text + "\n");
}

void Output::i2cWritten(int address, int reg, const std::vector<int>& bytes) {
    if (json_) put(line(Json{{"address", address}, {"register", reg}, {"data", bytes}}));
}

void Output::i2cDevices(const std::vector<int>& addresses) {
    if (json_) {
        put(line(Json{{"devices", addresses}}));
        return;
    }
    std::string text;
    for (int a : addresses) text += (text.empty() ? "0x" : " 0x") + hexByte(a);
    // With no device the text output is empty, without even a newline; the JSON still says
    // {"devices": []}.
    if (!text.empty()) put(text + "\n");
}

void Output::i2cDump(int address, int first, const std::vector<unsigned char>& data) {
    if (json_) {
        Json doc = Json::object();
        doc["address"] = address;
        doc["first"] = first;
        doc["data"] = data;
        putJson(std::move(doc));
        return;
    }
    // One past the last register. With first = 0x13 and three bytes, end is 0x16.
    const int end = first + int(data.size());
    std::string text = "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n";
    // Rows start at multiples of 16 so that the column digits in the heading hold. For first =
    // 0x13 the row starts at 0x10, columns 0 to 2 stay blank, 3 to 5 show data and the rest are
    // blank.
    for (int row = first & ~0x0F; row < end; row += 16) {
        std::string bytes, chars;
        for (int reg = row; reg < row + 16; ++reg) {
            // Blanks as wide as a real cell keep both halves of the table aligned. This test also
            // keeps the index reg - first below within data.
            if (reg < first || reg >= end) {
                bytes += "   ";
                chars += ' ';
                continue;
            }
            const unsigned char b = data[std::size_t(reg - first)];
            bytes += hexByte(b) + " ";
            // Printable ASCII runs from 0x20 to 0x7E: 0x41 shows as A, 0x0A as a dot.
            chars += b >= 0x20 && b < 0x7F ? char(b) : '.';
        }
        text += hexByte(row) + ": " + bytes + "   " + chars + "\n";
    }
    put(text);
}

void Output::i2cStopped(const std::vector<int>& addresses) {
    if (!json_) return;
    Json doc = Json::object();
    doc["stopped"] = addresses;
    putJson(std::move(doc));
}

void Output::reportedOff(const std::vector<Item>& items, bool all) {
    if (!json_) return;
    Json doc = Json::object();
    // "all" goes in ahead of the items, and the two can appear together.
    if (all) doc["all"] = "off";
    for (const Item& item : items) doc[item.name()] = "off";
    putJson(std::move(doc));
}

void Output::oneWireRoms(int pin, const std::vector<ofOneWireRom>& roms) {
    if (json_) {
        Json list = Json::array();
        for (const ofOneWireRom& rom : roms) list.push_back(ofOneWireRomText(rom));
        putJson((Json{{"pin", pin}, {"roms", list}}));
        return;
    }
    std::string text;
    for (const ofOneWireRom& rom : roms) text += ofOneWireRomText(rom) + "\n";
    if (!text.empty()) put(text);
}

// Sensors whose result is not ok are left out of both forms. If none read well, the text output is
// empty and the JSON is an empty array.
void Output::temperatures(const std::vector<ofDS18B20::Result>& results) {
    if (json_) {
        Json list = Json::array();
        for (const ofDS18B20::Result& r : results)
            if (r.ok) list.push_back({{"rom", ofOneWireRomText(r.rom)}, {"celsius", r.celsius}});
        putJson((list));
        return;
    }
    std::string text;
    for (const ofDS18B20::Result& r : results) {
        if (!r.ok) continue;
        char value[32];
        std::snprintf(value, sizeof value, "%.2f", r.celsius);
        text += ofOneWireRomText(r.rom) + " " + value + "\n";
    }
    if (!text.empty()) put(text);
}

// The text rounds to one decimal, the JSON keeps the doubles as given: 23.44 shows as 23.4 in text
// only.
void Output::dhtReading(int pin, double celsius, double humidity) {
    if (json_) {
        putJson((Json{{"pin", pin}, {"celsius", celsius}, {"humidity", humidity}}));
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "temperature=%.1f humidity=%.1f\n", celsius, humidity);
    put(text);
}

void Output::stepperPosition(int motor, long position) {
    if (json_) {
        putJson((Json{{"stepper", motor}, {"position", position}}));
        return;
    }
    put("position=" + std::to_string(position) + "\n");
}

void Output::encoderPosition(double t, int encoder, long position) {
    if (json_) {
        putJson((Json{{"t", Json::parse(seconds(t))}, {"encoder", encoder}, {"position", position}}));
        return;
    }
    put(seconds(t) + " encoder" + std::to_string(encoder) + "=" + std::to_string(position) + "\n");
}

void Output::serialWritten(int port, int baud, std::size_t count) {
    if (json_) putJson((Json{{"port", port}, {"baud", baud}, {"written", count}}));
}

// JSON lists the bytes as numbers, because received data need not be valid UTF-8 and may be cut
// anywhere. For the bytes of "hi" that is [104, 105], and "68 69" with hex.
void Output::serialData(double t, int port, const std::vector<unsigned char>& bytes, bool hex) {
    if (json_) {
        Json data = Json::array();
        for (unsigned char b : bytes) data.push_back(int(b));
        putJson((Json{{"t", Json::parse(seconds(t))}, {"port", port}, {"data", data}}));
        return;
    }
    if (!hex) {
        // No newline is added, so the pieces of a longer stream join up unchanged. Building the
        // string from a range keeps zero bytes too.
        put(std::string(bytes.begin(), bytes.end()));
        return;
    }
    std::string text;
    for (unsigned char b : bytes) text += (text.empty() ? "" : " ") + hexByte(b);
    put(text + "\n");
}
