/*
 * Models each bus device as a small memory behind one moving pointer: a write places the pointer
 * and stores from there, and a read goes on from wherever the last transfer stopped. The kinds
 * differ in size, first contents and read length, and makeI2CDevice picks one by name.
 */
#include "I2CDevice.h"

#include <array>

namespace {

// Memory of N bytes behind one pointer that a write's first byte sets.
template <std::size_t N>
class PointerMemory : public I2CDevice {
public:
    void write(const std::vector<uint8_t>& bytes) override {
        // An address-only write leaves the pointer where it was, and bytes[0] below needs at least
        // one byte.
        if (bytes.empty()) return;
        // The remainder keeps the pointer a valid index: with 8 registers a first byte of 0x0A
        // selects register 2.
        pointer_ = bytes[0] % N;
        for (std::size_t i = 1; i < bytes.size(); ++i) {
            memory_[pointer_] = bytes[i];
            pointer_ = (pointer_ + 1) % N;
        }
    }

    std::vector<uint8_t> read(int count) override {
        std::vector<uint8_t> out;
        for (int i = 0; i < count; ++i) {
            out.push_back(memory_[pointer_]);
            pointer_ = (pointer_ + 1) % N;
        }
        return out;
    }

    bool set(int reg, int value) override {
        if (reg < 0 || reg >= int(N)) return false;
        memory_[std::size_t(reg)] = uint8_t(value);
        return true;
    }

protected:
    std::array<uint8_t, N> memory_{};
    std::size_t pointer_ = 0;
};

class Eeprom : public PointerMemory<256> {
public:
    Eeprom() {
        for (std::size_t i = 0; i < memory_.size(); ++i) memory_[i] = uint8_t(i);
    }
    const char* kind() const override { return "eeprom"; }
};

class Registers : public PointerMemory<8> {
public:
    // Creation and power-up share one set of values this way.
    Registers() { powerUp(); }
    const char* kind() const override { return "regs"; }
    void powerUp() override {
        memory_.fill(0);
        memory_[0] = 0x19;
        memory_[1] = 0x80;
        pointer_ = 0;
    }
};

class Overrun : public Registers {
public:
    const char* kind() const override { return "overrun"; }
    // The extra byte moves the pointer too: asked for 2 from register 0, it gives 3 and stops at
    // register 3.
    std::vector<uint8_t> read(int count) override { return Registers::read(count + 1); }
};

}  // namespace

std::unique_ptr<I2CDevice> makeI2CDevice(const std::string& kind) {
    if (kind == "eeprom") return std::make_unique<Eeprom>();
    if (kind == "regs") return std::make_unique<Registers>();
    if (kind == "overrun") return std::make_unique<Overrun>();
    return nullptr;
}

const char* i2cDeviceKinds() { return "eeprom, regs or overrun"; }
