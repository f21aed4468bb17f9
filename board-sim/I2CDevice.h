#pragma once
// I2CDevice: one device on the simulated board's I2C bus, as the bus sees
// it: it takes the bytes of a write and gives the bytes of a read.
//
// The kinds (--i2c ADDR:KIND):
//   eeprom   256 bytes of memory, filled with 0x00..0xFF at first: a
//            write's first byte sets the pointer and further bytes are
//            stored from it on; a read gives the bytes from the pointer on;
//            the pointer moves on with each byte and wraps at 0xFF. The
//            memory keeps what was written as long as the simulator runs.
//   regs     8 one-byte registers, register 0 = 0x19, register 1 = 0x80,
//            the rest 0 (back to these at each power-up): the same pointer
//            rules, the pointer wrapping at 7 (a register number beyond 7
//            counts from 0 again, by its low three bits).
//   overrun  the registers of `regs`, but each read gives one byte more
//            than asked, like a device that ignores the read's end: the
//            firmware then says "I2C: Too many bytes received".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class I2CDevice {
public:
    virtual ~I2CDevice() = default;

    virtual const char* kind() const = 0;
    // A write of `bytes` (none: the address alone).
    virtual void write(const std::vector<uint8_t>& bytes) = 0;
    // A read of `count` bytes from where the device stands.
    virtual std::vector<uint8_t> read(int count) = 0;
    // Sets the byte at `reg` from outside (the simulator's scripts); false
    // when the device has no such register.
    virtual bool set(int reg, int value) = 0;
    // What the device holds after the board is powered up.
    virtual void powerUp() {}
};

// A device of `kind` ("eeprom", "regs", "overrun"); nullptr for any other.
std::unique_ptr<I2CDevice> makeI2CDevice(const std::string& kind);

// The kinds, for messages: "eeprom, regs or overrun".
const char* i2cDeviceKinds();
