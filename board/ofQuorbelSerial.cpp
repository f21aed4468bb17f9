// ofQuorbel: the serial port commands, their checks, and the table of what
// each port received.

#include <firmata-client/ofQuorbel.h>

namespace {

// Whether some pins of the capability reply list the roles (RXn and TXn) of
// `port`.
bool portListed(const ofQuorbel& board, int port) {
    // Both roles are gathered over all the pins before the answer, since RX and TX of a port are
    // entries of their own and may stand on different pins.
    bool rx = false, tx = false;
    for (int pin = 0; pin < board.getCapabilityPinCount(); ++pin)
        for (const PinCapability& c : board.getSupportedModes(pin)) {
            if (c.mode != MODE_SERIAL) continue;
            // For MODE_SERIAL the resolution carries a role, not a bit width: 2n is RXn and 2n + 1
            // is TXn, so port 1 is looked for as 2 and 3.
            if (c.resolution == 2 * port) rx = true;
            if (c.resolution == 2 * port + 1) tx = true;
        }
    return rx && tx;
}

// Why `port` cannot be used; empty when it can.
std::string portProblem(const ofQuorbel& board, int port) {
    if (port < 0 || port > SERIAL_HARDWARE_PORT_LAST)
        return "port " + std::to_string(port) + " is outside the hardware ports 0.." +
               std::to_string(SERIAL_HARDWARE_PORT_LAST);
    // With no capability table the count is 0 and there is nothing to hold the port against, so
    // the range check above decides alone.
    if (board.getCapabilityPinCount() > 0 && !portListed(board, port))
        return "the board lists no pins as " + serialPinRole(2 * port) + " and " + serialPinRole(2 * port + 1) +
               ": it has no " + ofSerialPortName(port);
    return "";
}

ofSerialMessage command(int what, int port) {
    ofSerialMessage m;
    m.command = what;
    m.port = port;
    return m;
}

}  // namespace

bool ofQuorbel::serialOpen(int port, int baud) {
    if (const std::string why = portProblem(*this, port); !why.empty()) return refuse("serialOpen", why);
    if (baud < 1 || baud > SERIAL_BAUD_MAX)
        return refuse("serialOpen", "baud " + std::to_string(baud) + " is outside 1.." + std::to_string(SERIAL_BAUD_MAX));
    ofSerialMessage m = command(SERIAL_CONFIG, port);
    m.baud = baud;
    // The loop after the send catches both pins of the port with one division: resolutions 2 (RX1)
    // and 3 (TX1) both give 1. Without a capability table it has no pins to walk.
    const bool sent = sendFeatureMessage(encodeSerialMessage(m));
    // The board gives the port's pins to the port, as the table shows.
    for (int pin = 0; pin < capabilityPinCount; ++pin)
        for (const PinCapability& c : supportedModes[pin])
            if (c.mode == MODE_SERIAL && c.resolution / 2 == port) pinModes[pin] = MODE_SERIAL;
    return sent;
}

// Each data byte travels as two 7-bit bytes, and two bytes are set aside for the rest of the
// message. A boardSysExMax of 64 gives (64 - 2) / 2 = 31; an odd byte left over is lost to the
// integer division.
int ofQuorbel::getSerialWriteMax() const { return (boardSysExMax - 2) / 2; }

bool ofQuorbel::serialWrite(int port, const std::vector<unsigned char>& bytes) {
    if (const std::string why = portProblem(*this, port); !why.empty()) return refuse("serialWrite", why);
    // Longer data is refused whole, not split: a caller with more to send has to cut it by
    // getSerialWriteMax().
    if (bytes.empty() || bytes.size() > std::size_t(getSerialWriteMax()))
        return refuse("serialWrite", std::to_string(bytes.size()) + " bytes are outside the 1.." +
                                         std::to_string(getSerialWriteMax()) + " one message carries");
    ofSerialMessage m = command(SERIAL_WRITE, port);
    m.bytes = bytes;
    return sendFeatureMessage(encodeSerialMessage(m));
}

bool ofQuorbel::serialStartReading(int port) {
    if (const std::string why = portProblem(*this, port); !why.empty()) return refuse("serialStartReading", why);
    // The stop and the start are gathered in one batch, in this order: a port already being read
    // is stopped first, then started anew.
    const OutputBatch whole(*this);
    ofSerialMessage m = command(SERIAL_READ, port);
    m.readMode = SERIAL_STOP_READING;
    sendFeatureMessage(encodeSerialMessage(m));
    m.readMode = SERIAL_READ_CONTINUOUSLY;
    sendFeatureMessage(encodeSerialMessage(m));
    return handedOn();
}

// Stopping has no command of its own: it is a SERIAL_READ whose mode says stop, and the port stays
// open.
bool ofQuorbel::serialStopReading(int port) {
    if (const std::string why = portProblem(*this, port); !why.empty()) return refuse("serialStopReading", why);
    ofSerialMessage m = command(SERIAL_READ, port);
    m.readMode = SERIAL_STOP_READING;
    return sendFeatureMessage(encodeSerialMessage(m));
}

bool ofQuorbel::serialClose(int port) {
    if (const std::string why = portProblem(*this, port); !why.empty()) return refuse("serialClose", why);
    return sendFeatureMessage(encodeSerialMessage(command(SERIAL_CLOSE, port)));
}

bool ofQuorbel::serialFlush(int port) {
    if (const std::string why = portProblem(*this, port); !why.empty()) return refuse("serialFlush", why);
    return sendFeatureMessage(encodeSerialMessage(command(SERIAL_FLUSH, port)));
}

// An empty optional means that nothing was received from the port, which differs from a stored
// reply with no bytes. The caller gets a copy, so later replies do not change it.
std::optional<ofSerialData> ofQuorbel::getLastSerialData(int port) const {
    const auto found = serialData.find(port);
    if (found == serialData.end()) return std::nullopt;
    return found->second;
}

void ofQuorbel::applySerialReply(const std::vector<unsigned char>& message) {
    ofSerialMessage m;
    std::string why;
    if (!decodeSerialMessage(message, m, why) || m.command != SERIAL_REPLY) return;
    // The first reply of a port creates its entry here; a later one replaces the bytes and does
    // not append. A listener that needs the whole stream has to collect it from the events.
    ofSerialData& stored = serialData[m.port];
    stored.port = m.port;
    stored.bytes = std::move(m.bytes);
    // Raised after the table is filled, so a listener that calls getLastSerialData() finds these
    // same bytes.
    ofNotifyEvent(serialDataEvent, stored, this);
}
