#pragma once
// I2CBus: the simulated board's I2C bus and what the standard firmware does
// with the I2C messages (bytes in firmataProtocol.h).
//
//   - I2C is off after a power-up and after a reset. The config message
//     turns it on (the board puts its I2C pins in I2C mode) and keeps a
//     delay above 0 (0 leaves the delay as it was). A pin of the bus that
//     leaves I2C mode while I2C is on turns it off again.
//   - While I2C is off, a request is dropped: the standard firmware has not
//     started its bus driver then, and what it would do is not known to
//     answer anything; the console says so.
//   - A request with the 10-bit flag answers the text "10-bit addressing not
//     supported" and does nothing else. The repeated-start flag changes
//     nothing on this bus.
//   - A write hands its bytes to the device (a write to an address where no
//     device is gets no answer).
//   - A read (once, or each sampling interval while it is continuous) writes
//     the register first, if there is one, then asks the count of bytes, of
//     which the bus delivers at most 32 (the firmware's receive buffer; the
//     count goes to it as one byte). When the device gives fewer bytes than
//     the count (none where no device is) the board first sends the text "I2C:
//     Too few bytes received", when it gives more "I2C: Too many bytes
//     received"; then the reply with the bytes it took, at most the count:
//     F0 77 address register bytes F7, address and register as 7-bit pairs
//     of their low byte (the register 0 when none was given).
//   - At most 8 continuous reads at once (the same address may be read more
//     than once); one more answers the text "too many queries". Stop
//     reading ends the first continuous read of its address.
//
// A request the firmware could not make sense of (cut short, an odd number
// of bytes, a read without a count) is dropped with its reason.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "I2CDevice.h"

// One device on the bus, as --i2c gives it.
struct I2CDeviceOption {
    int address = 0;
    std::string kind;
};

// "ADDR:KIND", ADDR in hex with or without 0x, 0x08..0x77. False with
// `error` set for anything else.
bool parseI2CDeviceOption(const std::string& text, I2CDeviceOption& device, std::string& error);

class I2CBus {
public:
    // The bus without --i2c: a 256-byte EEPROM at 0x50 and an 8-register
    // device at 0x48.
    static std::vector<I2CDeviceOption> defaultDevices();

    I2CBus();
    // Replaces every device.
    void setDevices(const std::vector<I2CDeviceOption>& devices);

    struct Outcome {
        std::string text;            // for the console
        std::vector<uint8_t> reply;  // texts and replies to send, possibly none
        bool turnedOn = false;       // the config turned I2C on
    };

    Outcome config(const std::vector<uint8_t>& message);
    Outcome request(const std::vector<uint8_t>& message);
    // The replies of every continuous read, for one sampling interval.
    std::vector<uint8_t> continuousRound();

    bool on() const { return on_; }
    // I2C off and every continuous read ended (a reset, or a bus pin that
    // left I2C mode).
    void turnOff();
    // A power-up: off, and every device back to what it holds at power-up.
    void powerUp();
    int continuousReads() const { return int(queries_.size()); }

    // Sets a device's register from outside; false with `error` set when
    // there is no device at `address` or no such register.
    bool setRegister(int address, int reg, int value, std::string& error);

private:
    struct Query {
        int address;
        int reg;  // -1: none
        int count;
    };

    // One read as the firmware makes it: the texts and the reply.
    std::vector<uint8_t> readAndReport(const Query& q, std::string* summary);

    std::map<int, std::unique_ptr<I2CDevice>> devices_;
    bool on_ = false;
    int delayMicros_ = 0;
    std::vector<Query> queries_;
};
