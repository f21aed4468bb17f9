// ofQuorbel: the serial port commands, their checks, and the table of what
// each port received.

#include <firmata-client/ofQuorbel.h>

#include "ofQuorbelRefusal.h"

namespace {

// The pins the capability reply lists with the role (RXn or TXn) of `port`.
bool portListed(const ofQuorbel& board, int port) {
    bool rx = false, tx = false;
    for (int pin = 0; pin < board.getCapabilityPinCount(); ++pin)
        for (const PinCapability& c : board.getSupportedModes(pin)) {
            if (c.mode != MODE_SERIAL) continue;
            if (c.resolution == 2 * port) rx = true;
            if (c.resolution == 2 * port + 1) tx = true;
        }
    return rx && tx;
}

bool portOk(const ofQuorbel& board, const char* call, int port) {
    if (port < 0 || port > SERIAL_HARDWARE_PORT_LAST) {
        ofQuorbelRefuse(call, "port " + std::to_string(port) + " is outside the hardware ports 0.." +
                                  std::to_string(SERIAL_HARDWARE_PORT_LAST));
        return false;
    }
    if (board.getCapabilityPinCount() > 0 && !portListed(board, port)) {
        ofQuorbelRefuse(call, "the board lists no pins as " + serialPinRole(2 * port) + " and " +
                                  serialPinRole(2 * port + 1) + ": it has no " + ofSerialPortName(port));
        return false;
    }
    return true;
}

ofSerialMessage command(int what, int port) {
    ofSerialMessage m;
    m.command = what;
    m.port = port;
    return m;
}

}  // namespace

bool ofQuorbel::serialOpen(int port, int baud) {
    if (!portOk(*this, "serialOpen", port)) return false;
    if (baud < 1 || baud > SERIAL_BAUD_MAX) {
        ofQuorbelRefuse("serialOpen", "baud " + std::to_string(baud) + " is outside 1.." + std::to_string(SERIAL_BAUD_MAX));
        return false;
    }
    ofSerialMessage m = command(SERIAL_CONFIG, port);
    m.baud = baud;
    sendFeatureMessage(encodeSerialMessage(m));
    // The board gives the port's pins to the port, as the table shows.
    for (int pin = 0; pin < capabilityPinCount; ++pin)
        for (const PinCapability& c : supportedModes[pin])
            if (c.mode == MODE_SERIAL && c.resolution / 2 == port) pinModes[pin] = MODE_SERIAL;
    return true;
}

int ofQuorbel::getSerialWriteMax() const { return (boardSysExMax - 2) / 2; }

bool ofQuorbel::serialWrite(int port, const std::vector<unsigned char>& bytes) {
    if (!portOk(*this, "serialWrite", port)) return false;
    if (bytes.empty() || bytes.size() > std::size_t(getSerialWriteMax())) {
        ofQuorbelRefuse("serialWrite", std::to_string(bytes.size()) + " bytes are outside the 1.." +
                                           std::to_string(getSerialWriteMax()) + " one message carries");
        return false;
    }
    ofSerialMessage m = command(SERIAL_WRITE, port);
    m.bytes = bytes;
    sendFeatureMessage(encodeSerialMessage(m));
    return true;
}

bool ofQuorbel::serialStartReading(int port) {
    if (!portOk(*this, "serialStartReading", port)) return false;
    const OutputBatch whole(*this);
    ofSerialMessage m = command(SERIAL_READ, port);
    m.readMode = SERIAL_STOP_READING;
    sendFeatureMessage(encodeSerialMessage(m));
    m.readMode = SERIAL_READ_CONTINUOUSLY;
    sendFeatureMessage(encodeSerialMessage(m));
    return true;
}

bool ofQuorbel::serialStopReading(int port) {
    if (!portOk(*this, "serialStopReading", port)) return false;
    ofSerialMessage m = command(SERIAL_READ, port);
    m.readMode = SERIAL_STOP_READING;
    sendFeatureMessage(encodeSerialMessage(m));
    return true;
}

bool ofQuorbel::serialClose(int port) {
    if (!portOk(*this, "serialClose", port)) return false;
    sendFeatureMessage(encodeSerialMessage(command(SERIAL_CLOSE, port)));
    return true;
}

bool ofQuorbel::serialFlush(int port) {
    if (!portOk(*this, "serialFlush", port)) return false;
    sendFeatureMessage(encodeSerialMessage(command(SERIAL_FLUSH, port)));
    return true;
}

std::optional<ofSerialData> ofQuorbel::getLastSerialData(int port) const {
    const auto found = serialData.find(port);
    if (found == serialData.end()) return std::nullopt;
    return found->second;
}

void ofQuorbel::applySerialReply(const std::vector<unsigned char>& message) {
    ofSerialMessage m;
    std::string why;
    if (!decodeSerialMessage(message, m, why) || m.command != SERIAL_REPLY) return;
    ofSerialData& stored = serialData[m.port];
    stored.port = m.port;
    stored.bytes = std::move(m.bytes);
    ofNotifyEvent(serialDataEvent, stored, this);
}
