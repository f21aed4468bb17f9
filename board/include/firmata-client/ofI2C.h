#pragma once
// ofI2C: the I2C messages of the protocol (bytes in firmataProtocol.h),
// decoded, for the board client, the message text and the simulated board.
//
// Each decoder takes one sysex message as the client hands it out: command
// byte first, without the framing F0 and F7. A message that cannot be used
// (cut short, an odd number of 7-bit bytes, a byte that is no data byte
// because another message cut into it, a value too wide) is refused: the
// decoder answers false with `why` saying in one sentence (no capital, no
// full stop) what is wrong, and the output is unspecified.

#include <string>
#include <vector>

// What a device answered to a read: the address asked, the register the
// read started at (0 for a read without a register, as the board reports
// it; -1 when nothing is known yet) and the bytes, as many as the device
// gave (none when no device answered at the address).
struct ofI2CReply {
    int address = 0;
    int reg = -1;
    std::vector<unsigned char> data;
};

// A reply (first byte I2C_REPLY): address 0..1023, register 0..16383, data
// bytes 0..255 each.
bool decodeI2CReply(const std::vector<unsigned char>& message, ofI2CReply& reply, std::string& why);

// A request (first byte I2C_REQUEST), as the host sent it.
struct ofI2CRequest {
    int address = 0;          // with the 10-bit bits when tenBit
    int mode = 0;             // I2C_MODE_WRITE ... I2C_MODE_STOP_READING
    bool tenBit = false;      // I2C_10BIT_ADDRESS set
    bool repeatedStart = false;
    // The 7-bit pairs after the mode byte, each as a value: for a write the
    // bytes, for a read the register and the count, or the count alone.
    std::vector<int> values;
    // For a read: the register (-1 for none) and the count, from values;
    // both -1 when values is neither one nor two long.
    int reg = -1;
    int count = -1;
};

// Refuses a request shorter than its address and mode bytes, with a byte
// that is no data byte, or with an odd number of bytes after the mode.
bool decodeI2CRequest(const std::vector<unsigned char>& message, ofI2CRequest& request, std::string& why);

// A config (first byte I2C_CONFIG): the delay in microseconds, 0 when the
// message carries none.
bool decodeI2CConfig(const std::vector<unsigned char>& message, int& delayMicros, std::string& why);

// The bytes of a request, command byte first, as decodeI2CRequest reads
// them: address-lo, mode | flags | address-hi, then each value as a 7-bit
// pair. Checks nothing: the caller has.
std::vector<unsigned char> encodeI2CRequest(int address, int modeAndFlags, const std::vector<int>& values);

// "0x50": an address or a byte as the I2C messages show it (two hex
// digits, more for a 10-bit address).
std::string ofI2CHex(int value);
