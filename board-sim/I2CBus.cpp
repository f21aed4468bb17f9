/*
 * Plays the I2C side of the firmware: a config message turns the bus on, and requests then write
 * to or read from simulated devices looked up by address. Single reads are answered at once, while
 * continuous reads are queued and answered together each time continuousRound() is called. Both go
 * through readAndReport(), which builds the reply and any error string ahead of it. Turning the
 * bus off forgets the queue but keeps the devices and their contents; powerUp() resets those as
 * well.
 */
#include "I2CBus.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofI2C.h>
#include <firmata-client/ofMessageText.h>
#include <firmata-client/ofSevenBit.h>

#include "StringData.h"

namespace {

constexpr char kTooFew[] = "I2C: Too few bytes received";
constexpr char kTooMany[] = "I2C: Too many bytes received";
constexpr char kTooManyQueries[] = "too many queries";
constexpr char kNoTenBit[] = "10-bit addressing not supported";
// The firmware's receive buffer.
constexpr int kReceiveMax = 32;
// The addresses a device can have; the others are reserved by the bus.
constexpr int kFirstDeviceAddress = 0x08;
constexpr int kLastDeviceAddress = 0x77;

std::string bytesText(const std::vector<uint8_t>& bytes) { return bytes.empty() ? "nothing" : ofHexBytes(bytes); }

std::string countText(int count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// A negative reg means the read names no register, so the text leaves it out.
std::string readText(const char* what, int address, int reg, int count) {
    std::string text = std::string(what) + " " + ofI2CHex(address);
    if (reg >= 0) text += " from " + ofI2CHex(reg);
    return text + ", " + countText(count);
}

// Takes "48" and "0x48" alike, both as 72. A bare "0x" is too short to lose its prefix and fails
// on the x. At most four digits are allowed, so the value fits an int.
bool parseHex(std::string text, int& out) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text = text.substr(2);
    if (text.empty() || text.size() > 4) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    out = int(std::strtol(text.c_str(), nullptr, 16));
    return true;
}

}  // namespace

bool parseI2CDeviceOption(const std::string& text, I2CDeviceOption& device, std::string& error) {
    const std::size_t colon = text.find(':');
    const std::string address = text.substr(0, colon);
    const std::string kind = colon == std::string::npos ? "" : text.substr(colon + 1);
    int value = 0;
    if (!parseHex(address, value) || value < kFirstDeviceAddress || value > kLastDeviceAddress) {
        error = "bad I2C address \"" + address + "\" in --i2c " + text + ": a device's address is 08 to 77, in hex";
        return false;
    }
    // The device made here is thrown away; it only shows whether the kind is known. The option is
    // filled in after both checks, so a bad one leaves it untouched.
    if (!makeI2CDevice(kind)) {
        error = "bad I2C device \"" + kind + "\" in --i2c " + text + ": the kinds are " + i2cDeviceKinds();
        return false;
    }
    device.address = value;
    device.kind = kind;
    return true;
}

std::vector<I2CDeviceOption> I2CBus::defaultDevices() { return {{0x48, "regs"}, {0x50, "eeprom"}}; }

I2CBus::I2CBus() { setDevices(defaultDevices()); }

// Builds new devices, so whatever the old ones held is lost. If an address comes twice, the later
// entry wins. The kinds must have been checked before, because the devices are used without a null
// test.
void I2CBus::setDevices(const std::vector<I2CDeviceOption>& devices) {
    devices_.clear();
    for (const I2CDeviceOption& d : devices) devices_[d.address] = makeI2CDevice(d.kind);
}

void I2CBus::turnOff() {
    on_ = false;
    queries_.clear();
}

void I2CBus::powerUp() {
    turnOff();
    delayMicros_ = 0;
    for (auto& entry : devices_) entry.second->powerUp();
}

// Reaches the device directly, not through a bus request, so it works while I2C is off.
bool I2CBus::setRegister(int address, int reg, int value, std::string& error) {
    const auto found = devices_.find(address);
    if (found == devices_.end()) {
        error = "no device at " + ofI2CHex(address);
        return false;
    }
    if (!found->second->set(reg, value)) {
        error = "the " + std::string(found->second->kind()) + " at " + ofI2CHex(address) + " has no register " +
                ofI2CHex(reg);
        return false;
    }
    return true;
}

I2CBus::Outcome I2CBus::config(const std::vector<uint8_t>& message) {
    int delay = 0;
    std::string why;
    if (!decodeI2CConfig(message, delay, why)) return {"i2c config ignored: " + why, {}};
    // A delay of 0 does not clear an earlier one: after 100, a config with 0 still leaves 100 us.
    if (delay > 0) delayMicros_ = delay;
    Outcome out;
    out.text = "i2c config, delay " + std::to_string(delay) + " us";
    if (delay == 0 && delayMicros_ > 0) out.text += " (keeps " + std::to_string(delayMicros_) + " us)";
    // Must be read before on_ is set below, so that it is true only for the config that switches
    // I2C on.
    out.turnedOn = !on_;
    out.text += on_ ? ": I2C was on" : ": I2C on";
    on_ = true;
    return out;
}

I2CBus::Outcome I2CBus::request(const std::vector<uint8_t>& message) {
    ofI2CRequest r;
    std::string why;
    if (!decodeI2CRequest(message, r, why)) return {"i2c request ignored: " + why, {}};
    // The mode sits in bits 3 and 4 of its byte, so the shift gives the index: 0x10 >> 3 is 2, a
    // continuous read.
    static const char* const names[] = {"write", "read", "continuous read", "stop reading"};
    const std::string name = std::string("i2c ") + names[r.mode >> 3] + " " + ofI2CHex(r.address);
    // Tested before on_, so a 10-bit request gets its error string even while I2C is off.
    if (r.tenBit) {
        Outcome out{name + " (10-bit) refused: answered \"" + kNoTenBit + "\"", {}};
        appendStringData(out.reply, kNoTenBit);
        return out;
    }
    if (!on_) return {name + " ignored: I2C is off (no I2C config since the board started or was reset)", {}};
    const bool isRead = r.mode == I2C_MODE_READ_ONCE || r.mode == I2C_MODE_READ_CONTINUOUSLY;
    // A negative count means the request held no usable count. Stopping here also guarantees
    // readAndReport() a count of 0 or more.
    if (isRead && r.count < 0)
        return {name + " ignored: a read carries a count, or a register and a count; this one has " +
                    std::to_string(r.values.size()) + " values",
                {}};
    // The firmware writes the register and its bytes as bytes.
    const int reg = r.reg < 0 ? -1 : r.reg & 0xFF;
    switch (r.mode) {
    case I2C_MODE_WRITE: {
        std::vector<uint8_t> bytes;
        for (int v : r.values) bytes.push_back(uint8_t(v));
        const auto found = devices_.find(r.address);
        // A write gets no reply either way; only the printed text tells that no device was there.
        if (found == devices_.end()) return {name + ": " + bytesText(bytes) + " (no device answers)", {}};
        found->second->write(bytes);
        return {name + ": " + bytesText(bytes), {}};
    }
    case I2C_MODE_READ_ONCE: {
        Outcome out;
        std::string summary;
        out.reply = readAndReport({r.address, reg, r.count}, &summary);
        out.text = readText("i2c read", r.address, reg, r.count) + ": " + summary;
        return out;
    }
    case I2C_MODE_READ_CONTINUOUSLY: {
        const std::string what = readText("i2c continuous read", r.address, reg, r.count);
        if (int(queries_.size()) >= I2C_CONTINUOUS_READS_MAX) {
            Outcome out{what + " refused: answered \"" + kTooManyQueries + "\" (" +
                            std::to_string(I2C_CONTINUOUS_READS_MAX) + " already)",
                        {}};
            appendStringData(out.reply, kTooManyQueries);
            return out;
        }
        // Nothing is read yet; the first data comes with the next continuousRound(). The same
        // address may be queued more than once, for instance for two registers.
        queries_.push_back({r.address, reg, r.count});
        return {what + " (" + std::to_string(queries_.size()) + " of " + std::to_string(I2C_CONTINUOUS_READS_MAX) +
                    ")",
                {}};
    }
    // Only stop reading is left here. It removes the oldest query for the address, whatever its
    // register, so an address queued twice needs two stops.
    default: {
        const auto found = std::find_if(queries_.begin(), queries_.end(),
                                        [&r](const Query& q) { return q.address == r.address; });
        if (found == queries_.end()) return {name + ": no continuous read of " + ofI2CHex(r.address), {}};
        queries_.erase(found);
        return {name + " (" + std::to_string(queries_.size()) + " left)", {}};
    }
    }
}

// Reads in the order the queries were added and joins the complete messages into one buffer. The
// result is empty when nothing is queued.
std::vector<uint8_t> I2CBus::continuousRound() {
    std::vector<uint8_t> out;
    for (const Query& q : queries_) {
        const std::vector<uint8_t> one = readAndReport(q, nullptr);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

std::vector<uint8_t> I2CBus::readAndReport(const Query& q, std::string* summary) {
    const auto found = devices_.find(q.address);
    I2CDevice* device = found == devices_.end() ? nullptr : found->second.get();
    // Writing the register number first selects where the read starts. Without a register, the
    // device is read with no write before it.
    if (device && q.reg >= 0) device->write({uint8_t(q.reg)});
    // The count reaches the bus driver as one byte, which takes at most its
    // buffer's worth.
    const int asked = std::min(q.count & 0xFF, kReceiveMax);
    std::vector<uint8_t> received = device ? device->read(asked) : std::vector<uint8_t>{};
    std::vector<uint8_t> out;
    std::string said;
    // Compared with the full count and not with asked, so a read of 40 bytes is reported as too
    // few even when the device delivers all 32.
    if (int(received.size()) < q.count) {
        appendStringData(out, kTooFew);
        said = std::string(" (answered \"") + kTooFew + "\" first)";
    } else if (int(received.size()) > q.count) {
        appendStringData(out, kTooMany);
        said = std::string(" (answered \"") + kTooMany + "\" first)";
    }
    if (int(received.size()) > q.count) received.resize(std::size_t(q.count));
    // The reply follows even when no device answered; it then carries the address and register but
    // no data.
    out.push_back(uint8_t(START_SYSEX));
    out.push_back(uint8_t(I2C_REPLY));
    ofAppendGroups(out, uint32_t(q.address & 0xFF), 2);
    // Two seven-bit groups are needed from register 0x80 up: 0xD0 goes out as 50 01. A read
    // without a register is reported as register 0.
    ofAppendGroups(out, uint32_t(q.reg < 0 ? 0 : q.reg), 2);
    ofAppendPairs(out, received);
    out.push_back(uint8_t(END_SYSEX));
    if (summary) *summary = (device ? bytesText(received) : std::string("no device")) + said;
    return out;
}
