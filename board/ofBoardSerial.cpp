// ofBoardSerial: decoding and encoding of the serial port messages.

#include <firmata-client/ofBoardSerial.h>

#include <firmata-client/firmataProtocol.h>

#include "ofMessageChecks.h"

// Bounds are checked before a byte is read; `out` is reset only once byte 1 is known to be there,
// so a later refusal leaves it partly filled.
bool decodeSerialMessage(const ofDataBytes& message, ofSerialMessage& out, std::string& why) {
    const char* what = "serial message";
    if (!onlyDataBytes(message, 1, what, why) || !atLeast(message, 2, what, why)) return false;
    out = ofSerialMessage();
    // Byte 1 holds two fields: bits 4..6 the command, left unshifted to compare with the SERIAL_
    // constants, bits 0..3 the port. 0x53 gives command 0x50, port 3.
    out.command = message[1] & 0x70;
    out.port = message[1] & 0x0F;
    switch (out.command) {
    case SERIAL_CONFIG:
        if (!atLeast(message, 5, "serial open", why)) return false;
        out.baud = int(ofReadGroups(message, 2, 3));
        // The pins count only as a couple: with five or six bytes both keep their defaults.
        if (message.size() >= 7) {
            out.rxPin = message[5];
            out.txPin = message[6];
        }
        return true;
    case SERIAL_WRITE:
    case SERIAL_REPLY:
        // Each data byte travels as two 7-bit groups. The size is at least 2 here, so the
        // subtraction cannot wrap, and a message without data passes.
        if ((message.size() - 2) % 2 != 0) {
            why = "the serial data has an odd number of data bytes (" + std::to_string(message.size() - 2) +
                  "): a byte is missing";
            return false;
        }
        out.bytes = ofReadPairs(message, 2);
        return true;
    case SERIAL_READ:
        if (!exactly(message, 3, "serial read", why)) return false;
        out.readMode = message[2];
        if (out.readMode != SERIAL_READ_CONTINUOUSLY && out.readMode != SERIAL_STOP_READING) {
            why = "the serial read's mode is " + std::to_string(out.readMode) + ", neither 0 (start) nor 1 (stop)";
            return false;
        }
        return true;
    case SERIAL_CLOSE:
    case SERIAL_FLUSH:
    case SERIAL_LISTEN: return true;
    default: break;
    }
    // Shifted down for the text only: command 0x50 is reported as 5.
    why = "the serial message's command " + std::to_string(out.command >> 4) + " is none the firmware knows";
    return false;
}

ofDataBytes encodeSerialMessage(const ofSerialMessage& m) {
    ofDataBytes out = {static_cast<unsigned char>(SERIAL_MESSAGE),
                       static_cast<unsigned char>((m.command & 0x70) | (m.port & 0x0F))};
    switch (m.command) {
    case SERIAL_CONFIG:
        // Three groups carry 21 bits, so a baud rate above 2097151 loses its top bits.
        ofAppendGroups(out, std::uint32_t(m.baud), 3);
        // Both pins or neither: one alone would make six bytes, from which decodeSerialMessage()
        // takes no pin.
        if (m.rxPin >= 0 && m.txPin >= 0) {
            out.push_back(ofGroup7(std::uint32_t(m.rxPin), 0));
            out.push_back(ofGroup7(std::uint32_t(m.txPin), 0));
        }
        break;
    case SERIAL_WRITE:
    case SERIAL_REPLY: ofAppendPairs(out, m.bytes); break;
    case SERIAL_READ: out.push_back(ofGroup7(std::uint32_t(m.readMode), 0)); break;
    default: break;
    }
    return out;
}

std::string ofSerialPortName(int port) {
    if (port >= 0 && port <= SERIAL_HARDWARE_PORT_LAST) return "Serial" + std::to_string(port);
    return "software serial " + std::to_string(port);
}
