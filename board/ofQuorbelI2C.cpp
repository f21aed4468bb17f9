// ofQuorbel: the I2C commands, their argument checks, and the table of the
// replies.

#include <firmata-client/ofQuorbel.h>

#include <firmata-client/ofLog.h>

namespace {

constexpr int FLAGS = I2C_10BIT_ADDRESS | I2C_REPEATED_START;
constexpr int DELAY_MAX = 0x3FFF;  // what two 7-bit bytes carry
constexpr int REGISTER_MAX = 0xFF;

// One warning line for a refused call; nothing goes out.
void refuse(const char* call, const std::string& why) {
    ofLog(OF_LOG_WARNING, std::string("ofQuorbel: ") + call + ": " + why + "; nothing sent");
}

// The address and flags of a request; false (with the warning said) when
// either is out of range.
bool addressOk(const char* call, int address, int flags) {
    if ((flags & ~FLAGS) != 0) {
        refuse(call, "flags " + ofI2CHex(flags) + " hold bits other than I2C_10BIT_ADDRESS and I2C_REPEATED_START");
        return false;
    }
    const int max = (flags & I2C_10BIT_ADDRESS) ? I2C_10BIT_ADDRESS_MAX : I2C_ADDRESS_MAX;
    if (address < 0 || address > max) {
        refuse(call, "address " + std::to_string(address) + " is outside 0.." + std::to_string(max) +
                         ((flags & I2C_10BIT_ADDRESS) ? " (10-bit)" : " (7-bit; 10-bit needs I2C_10BIT_ADDRESS)"));
        return false;
    }
    return true;
}

// The register and count of a read.
bool readOk(const char* call, int reg, int count) {
    if (reg > REGISTER_MAX) {
        refuse(call, "register " + std::to_string(reg) + " is outside 0..255 (or below 0 for none)");
        return false;
    }
    if (count < 1 || count > I2C_READ_MAX) {
        refuse(call, "count " + std::to_string(count) + " is outside 1.." + std::to_string(I2C_READ_MAX) +
                         ", what the firmware can return");
        return false;
    }
    return true;
}

std::vector<int> readValues(int reg, int count) {
    if (reg < 0) return {count};
    return {reg, count};
}

}  // namespace

void ofQuorbel::sendI2CRequest(int address, int modeAndFlags, const std::vector<int>& values) {
    const std::vector<unsigned char> message = encodeI2CRequest(address, modeAndFlags, values);
    const OutputBatch whole(*this);
    beginSysEx();
    for (unsigned char b : message) putByte(b);
    endSysEx();
}

void ofQuorbel::i2cConfig(int delayMicros) {
    if (delayMicros < 0 || delayMicros > DELAY_MAX) {
        refuse("i2cConfig", "delay " + std::to_string(delayMicros) + " us is outside 0.." + std::to_string(DELAY_MAX));
        return;
    }
    const OutputBatch whole(*this);
    beginSysEx();
    putByte(I2C_CONFIG);
    putTwo7bitBytes(delayMicros);
    endSysEx();
    // The board puts its I2C pins in I2C mode; the table follows, as it
    // does for the other commands that set a mode.
    for (int pin = 0; pin < capabilityPinCount; ++pin)
        if (supportsMode(pin, MODE_I2C)) pinModes[pin] = MODE_I2C;
}

void ofQuorbel::i2cWrite(int address, const std::vector<unsigned char>& bytes, int flags) {
    if (!addressOk("i2cWrite", address, flags)) return;
    if (bytes.size() > std::size_t(I2C_WRITE_MAX)) {
        refuse("i2cWrite", std::to_string(bytes.size()) + " bytes are more than the " + std::to_string(I2C_WRITE_MAX) +
                               " one write can carry");
        return;
    }
    sendI2CRequest(address, I2C_MODE_WRITE | flags, std::vector<int>(bytes.begin(), bytes.end()));
}

void ofQuorbel::i2cRead(int address, int reg, int count, int flags) {
    if (!addressOk("i2cRead", address, flags) || !readOk("i2cRead", reg, count)) return;
    sendI2CRequest(address, I2C_MODE_READ_ONCE | flags, readValues(reg, count));
}

void ofQuorbel::i2cReadContinuous(int address, int reg, int count, int flags) {
    if (!addressOk("i2cReadContinuous", address, flags) || !readOk("i2cReadContinuous", reg, count)) return;
    sendI2CRequest(address, I2C_MODE_READ_CONTINUOUSLY | flags, readValues(reg, count));
}

void ofQuorbel::i2cStopReading(int address, int flags) {
    if (!addressOk("i2cStopReading", address, flags)) return;
    sendI2CRequest(address, I2C_MODE_STOP_READING | flags, {});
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
