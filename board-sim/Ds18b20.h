#pragma once
// Ds18b20: one simulated DS18B20 temperature sensor on a OneWire bus, at the
// level of the bytes the bus master writes and reads.
//
// After a bus reset it takes a ROM command: CC (skip: every sensor listens),
// 55 and eight ROM bytes (match: only that sensor listens), 33 (read ROM:
// the next eight reads are its ROM); a sensor not addressed stays silent
// (reads 0xFF) until the next reset. A listening sensor takes one function:
//   44  convert: the temperature is taken when the conversion ends, 94, 188,
//       375 or 750 ms later for 9..12 bits (the configuration byte); reads
//       meanwhile give 0x00, after it 0xFF. The alarm flag is set when the
//       whole degrees are at or above TH or at or below TL, else cleared.
//   BE  read the scratchpad: temperature LSB and MSB (1/16 °C, two's
//       complement, the bits below the resolution 0), TH, TL, the
//       configuration (0x1F | resolution bits), FF, 0C, 10 and a CRC-8 of
//       the eight before; reads past it give 0xFF
//   4E  write TH, TL and the configuration (the bytes that come)
//   48  copy TH, TL and the configuration to its EEPROM; B8 recalls them
//   B4  read the power supply: 0xFF (the sensor has its own supply)
// Another byte leaves it silent until the next reset. Until the first
// conversion the scratchpad holds the power-up value, 85 °C.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "BoardPins.h"

class Ds18b20 {
public:
    using Rom = std::array<uint8_t, 8>;
    static constexpr uint8_t kFamily = 0x28;

    Ds18b20(const Rom& rom, double celsius) : rom_(rom), celsius_(celsius) { powerUp(); }

    const Rom& rom() const { return rom_; }
    double celsius() const { return celsius_; }
    // The temperature the sensor feels from now on (a conversion due by now
    // has taken the old one).
    void setCelsius(double celsius, BoardClock::time_point now);

    // Back to the state after power-up (scratchpad 85 °C, TH, TL and the
    // configuration from the EEPROM).
    void powerUp();

    void busReset(BoardClock::time_point now);
    void write(uint8_t byte, BoardClock::time_point now);
    uint8_t read(BoardClock::time_point now);

    bool alarm(BoardClock::time_point now);
    // The scratchpad as the sensor holds it now.
    std::array<uint8_t, 9> scratchpad(BoardClock::time_point now);
    // The conversion time at the present resolution.
    int conversionMs() const;
    // Whether a conversion is under way now.
    bool converting(BoardClock::time_point now) {
        settle(now);
        return converting_;
    }

    // The Dallas/Maxim CRC-8 (polynomial x^8 + x^5 + x^4 + 1, reflected).
    static uint8_t crc8(const uint8_t* data, size_t count);
    // "28ff4c6e741603d0"
    static std::string romText(const Rom& rom);

private:
    enum class State { Silent, RomCommand, Match, ReadRom, Function, ReadScratchpad, WriteScratchpad, Converting, PowerSupply };

    // Ends a conversion due by now.
    void settle(BoardClock::time_point now);

    Rom rom_;
    double celsius_;
    State state_ = State::Silent;
    int index_ = 0;  // the byte within the ROM or the scratchpad
    Rom matched_{};
    int16_t raw_ = 0;  // the last temperature taken, in 1/16 °C
    uint8_t th_ = 0, tl_ = 0, config_ = 0;
    uint8_t eepromTh_ = 0x4B, eepromTl_ = 0x46, eepromConfig_ = 0x7F;
    bool alarm_ = false;
    bool converting_ = false;
    BoardClock::time_point conversionEnd_{};
};
