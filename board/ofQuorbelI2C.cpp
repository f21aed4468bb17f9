// ofQuorbel: the I2C commands, their argument checks, and the table of the
// replies.

#include <firmata-client/ofQuorbel.h>

#include <firmata-client/ofLog.h>

namespace {

constexpr int FLAGS = I2C_10BIT_ADDRESS | I2C_REPEATED_START;
constexpr int DELAY_MAX = 0x3FFF;  // what two 7-bit bytes carry
constexpr int REGISTER_MAX = 0xFF;

std::vector<int> readValues(int reg, int count) {
    if (reg < 0) return {count};
    return {reg, count};
}

}  // namespace

bool ofQuorbel::i2cAddressOk(const char* call, int address, int flags) const {
    if ((flags & ~FLAGS) != 0)
        return refuse(call, "flags " + ofI2CHex(flags) + " hold bits other than I2C_10BIT_ADDRESS and I2C_REPEATED_START");
    const int max = (flags & I2C_10BIT_ADDRESS) ? I2C_10BIT_ADDRESS_MAX : I2C_ADDRESS_MAX;
    if (address < 0 || address > max)
        return refuse(call, "address " + std::to_string(address) + " is outside 0.." + std::to_string(max) +
                                ((flags & I2C_10BIT_ADDRESS) ? " (10-bit)" : " (7-bit; 10-bit needs I2C_10BIT_ADDRESS)"));
    return true;
}

bool ofQuorbel::i2cReadOk(const char* call, int reg, int count) const {
    if (reg > REGISTER_MAX)
        return refuse(call, "register " + std::to_string(reg) + " is outside 0..255 (or below 0 for none)");
    if (count < 1 || count > I2C_READ_MAX)
        return refuse(call, "count " + std::to_string(count) + " is outside 1.." + std::to_string(I2C_READ_MAX) +
                                ", what the firmware can return");
    return true;
}

bool ofQuorbel::sendI2CRequest(int address, int modeAndFlags, const std::vector<int>& values) {
    const std::vector<unsigned char> message = encodeI2CRequest(address, modeAndFlags, values);
    const OutputBatch whole(*this);
    beginSysEx();
    for (unsigned char b : message) putByte(b);
    endSysEx();
    return handedOn();
}

bool ofQuorbel::i2cConfig(int delayMicros) {
    if (delayMicros < 0 || delayMicros > DELAY_MAX)
        return refuse("i2cConfig",
                      "delay " + std::to_string(delayMicros) + " us is outside 0.." + std::to_string(DELAY_MAX));
    const OutputBatch whole(*this);
    beginSysEx();
    putByte(I2C_CONFIG);
    putTwo7bitBytes(delayMicros);
    endSysEx();
    // The board puts its I2C pins in I2C mode; the table follows, as it
    // does for the other commands that set a mode.
    for (int pin = 0; pin < capabilityPinCount; ++pin)
        if (supportsMode(pin, MODE_I2C)) pinModes[pin] = MODE_I2C;
    return handedOn();
}

bool ofQuorbel::i2cWrite(int address, const std::vector<unsigned char>& bytes, int flags) {
    if (!i2cAddressOk("i2cWrite", address, flags)) return false;
    if (bytes.empty()) return refuse("i2cWrite", "no bytes to write");
    if (bytes.size() > std::size_t(I2C_WRITE_MAX))
        return refuse("i2cWrite", std::to_string(bytes.size()) + " bytes are more than the " +
                                      std::to_string(I2C_WRITE_MAX) + " one write can carry");
    return sendI2CRequest(address, I2C_MODE_WRITE | flags, std::vector<int>(bytes.begin(), bytes.end()));
}

bool ofQuorbel::i2cRead(int address, int reg, int count, int flags) {
    if (!i2cAddressOk("i2cRead", address, flags) || !i2cReadOk("i2cRead", reg, count)) return false;
    return sendI2CRequest(address, I2C_MODE_READ_ONCE | flags, readValues(reg, count));
}

namespace {

// The table of continuous reads keys a 10-bit address apart from the 7-bit
// one of the same number.
int readKey(int address, int flags) { return address | ((flags & I2C_10BIT_ADDRESS) ? 0x10000 : 0); }

}  // namespace

bool ofQuorbel::i2cReadContinuous(int address, int reg, int count, int flags) {
    if (!i2cAddressOk("i2cReadContinuous", address, flags) || !i2cReadOk("i2cReadContinuous", reg, count))
        return false;
    const bool sent = sendI2CRequest(address, I2C_MODE_READ_CONTINUOUSLY | flags, readValues(reg, count));
    // The firmware keeps at most I2C_CONTINUOUS_READS_MAX and refuses the
    // rest ("too many queries"): a read it refused needs no stop, and a
    // stop too many would end another address's read.
    if (sent && continuousReadCount < I2C_CONTINUOUS_READS_MAX) {
        ++continuousReads[readKey(address, flags)];
        ++continuousReadCount;
    }
    return sent;
}

bool ofQuorbel::i2cStopReading(int address, int flags) {
    if (!i2cAddressOk("i2cStopReading", address, flags)) return false;
    // The firmware removes one read per stop, the first of the address: one
    // stop for each read this client started there, and one for an address
    // where it started none (the read may be another program's).
    const auto found = continuousReads.find(readKey(address, flags));
    const int stops = found == continuousReads.end() ? 1 : found->second;
    if (found != continuousReads.end()) {
        continuousReadCount -= found->second;
        continuousReads.erase(found);
    }
    const OutputBatch whole(*this);
    for (int i = 0; i < stops; ++i) sendI2CRequest(address, I2C_MODE_STOP_READING | flags, {});
    return handedOn();
}

ofI2CReply ofQuorbel::getLastI2CReply(int address) const {
    const auto found = i2cReplies.find(address);
    if (found != i2cReplies.end()) return found->second;
    ofI2CReply none;
    none.address = address;
    return none;
}

void ofQuorbel::applyI2CReply(const std::vector<unsigned char>& message) {
    if (message.empty() || message[0] != I2C_REPLY) return;
    ofI2CReply reply;
    std::string why;
    if (!decodeI2CReply(message, reply, why)) {
        questionAnswered(ofQuestionKind::I2CRead, -1, false);
        return;
    }
    questionAnswered(ofQuestionKind::I2CRead, reply.address, true);
    ofI2CReply& stored = i2cReplies[reply.address];
    stored = std::move(reply);
    ofNotifyEvent(i2cReplyEvent, stored, this);
}
