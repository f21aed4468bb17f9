/*
 * Plays the sensor's side of a OneWire bus as a state machine. An exchange starts with busReset();
 * write() then takes a ROM command and a function command, and read() answers according to the
 * state these led to. No timer runs: the methods that are given the time first call settle(),
 * which finishes a conversion whose end has passed. index_ counts the bytes within the current
 * phase.
 */
#include "Ds18b20.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr uint8_t kSkipRom = 0xCC;
constexpr uint8_t kMatchRom = 0x55;
constexpr uint8_t kReadRom = 0x33;
constexpr uint8_t kConvert = 0x44;
constexpr uint8_t kReadScratchpad = 0xBE;
constexpr uint8_t kWriteScratchpad = 0x4E;
constexpr uint8_t kCopyScratchpad = 0x48;
constexpr uint8_t kRecall = 0xB8;
constexpr uint8_t kReadPowerSupply = 0xB4;
// 85 °C in 1/16 °C: what the scratchpad holds until the first conversion.
constexpr int16_t kPowerUpRaw = 85 * 16;
// The configuration byte: the resolution in bits 5-6, the others read 1
// (bit 7 0).
constexpr uint8_t kConfigFixed = 0x1F;
constexpr uint8_t kConfigResolution = 0x60;
constexpr int kResolutionShift = 5;
}  // namespace

// The thresholds and the configuration come back from the EEPROM copies, so values written but not
// copied are lost.
void Ds18b20::powerUp() {
    raw_ = kPowerUpRaw;
    th_ = eepromTh_;
    tl_ = eepromTl_;
    config_ = eepromConfig_;
    alarm_ = false;
    converting_ = false;
    state_ = State::Silent;
}

void Ds18b20::setCelsius(double celsius, BoardClock::time_point now) {
    // A conversion that has already ended must still get the old temperature; one still running
    // will get the new one.
    settle(now);
    celsius_ = celsius;
}

int Ds18b20::conversionMs() const {
    // 93.75 ms at 9 bits, doubling with each bit.
    static const int ms[] = {94, 188, 375, 750};
    // The two resolution bits are the index: 0x60 shifted by 5 is 3, which gives 750 ms for 12
    // bits.
    return ms[(config_ & kConfigResolution) >> kResolutionShift];
}

void Ds18b20::settle(BoardClock::time_point now) {
    if (!converting_ || now < conversionEnd_) return;
    converting_ = false;
    const int bits = 9 + ((config_ & kConfigResolution) >> kResolutionShift);
    // The bits below the resolution read 0.
    const int step = 1 << (12 - bits);
    long sixteenths = std::lround(celsius_ * 16.0);
    // Floor rounds downwards for negative values too, as clearing the low bits would. At 9 bits
    // the step is 8: 25.3 °C is 405 sixteenths, cut to 400, which is 25.0 °C.
    sixteenths = long(std::floor(double(sixteenths) / step)) * step;
    if (sixteenths > 125 * 16) sixteenths = 125 * 16;
    if (sixteenths < -55 * 16) sixteenths = -55 * 16;
    raw_ = int16_t(sixteenths);
    const int whole = int(std::floor(raw_ / 16.0));
    // The thresholds are signed whole degrees and reaching one is enough. The flag changes only
    // when a conversion ends, not when new thresholds are written.
    alarm_ = whole >= int8_t(th_) || whole <= int8_t(tl_);
}

void Ds18b20::busReset(BoardClock::time_point now) {
    settle(now);
    // A running conversion goes on across the reset; only the exchange starts over.
    state_ = State::RomCommand;
    index_ = 0;
}

void Ds18b20::write(uint8_t byte, BoardClock::time_point now) {
    settle(now);
    switch (state_) {
    case State::RomCommand:
        index_ = 0;
        if (byte == kSkipRom) state_ = State::Function;
        else if (byte == kMatchRom) state_ = State::Match;
        else if (byte == kReadRom) state_ = State::ReadRom;
        else state_ = State::Silent;
        return;
    case State::Match:
        matched_[size_t(index_++)] = byte;
        // Another sensor's address silences this one until the next bus reset.
        if (index_ == 8) state_ = matched_ == rom_ ? State::Function : State::Silent;
        return;
    case State::Function:
        index_ = 0;
        switch (byte) {
        case kConvert:
            converting_ = true;
            conversionEnd_ = now + std::chrono::milliseconds(conversionMs());
            state_ = State::Converting;
            return;
        case kReadScratchpad: state_ = State::ReadScratchpad; return;
        case kWriteScratchpad: state_ = State::WriteScratchpad; return;
        case kCopyScratchpad:
            eepromTh_ = th_;
            eepromTl_ = tl_;
            eepromConfig_ = config_;
            state_ = State::Silent;
            return;
        case kRecall:
            th_ = eepromTh_;
            tl_ = eepromTl_;
            config_ = eepromConfig_;
            state_ = State::Silent;
            return;
        case kReadPowerSupply: state_ = State::PowerSupply; return;
        default: state_ = State::Silent; return;
        }
    case State::WriteScratchpad:
        // Bytes come as high threshold, low threshold, configuration; further ones are ignored.
        // Only the resolution bits of the last are taken, so 0x00 is kept as 0x1F.
        if (index_ == 0) th_ = byte;
        else if (index_ == 1) tl_ = byte;
        else if (index_ == 2) config_ = uint8_t((byte & kConfigResolution) | kConfigFixed);
        ++index_;
        return;
    default:
        // A byte written while the sensor is reading out, converting or
        // silent: the sensor does not listen.
        return;
    }
}

uint8_t Ds18b20::read(BoardClock::time_point now) {
    settle(now);
    switch (state_) {
    case State::ReadRom: return index_ < 8 ? rom_[size_t(index_++)] : 0xFF;
    case State::ReadScratchpad: {
        if (index_ >= 9) return 0xFF;
        return scratchpad(now)[size_t(index_++)];
    }
    // Zeros until the conversion ends, so the reader can poll for its end.
    case State::Converting: return converting_ ? 0x00 : 0xFF;
    // The power supply query is answered here as well: ones mean external power.
    default: return 0xFF;
    }
}

bool Ds18b20::alarm(BoardClock::time_point now) {
    settle(now);
    return alarm_;
}

std::array<uint8_t, 9> Ds18b20::scratchpad(BoardClock::time_point now) {
    settle(now);
    const uint16_t raw = uint16_t(raw_);
    // The temperature goes low byte first: 85 °C is 1360, or 0x0550, sent as 50 05. The last byte
    // is filled in once the eight before it are known.
    std::array<uint8_t, 9> pad{uint8_t(raw & 0xFF), uint8_t(raw >> 8), th_, tl_, config_, 0xFF, 0x0C, 0x10, 0};
    pad[8] = crc8(pad.data(), 8);
    return pad;
}

// The OneWire CRC, worked from the lowest bit up, with 0x8C as the bit-reversed polynomial. Run
// over data and its CRC together, it gives 0.
uint8_t Ds18b20::crc8(const uint8_t* data, size_t count) {
    uint8_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        uint8_t byte = data[i];
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = (crc ^ byte) & 0x01;
            crc >>= 1;
            if (mix) crc ^= 0x8C;
            byte >>= 1;
        }
    }
    return crc;
}

std::string Ds18b20::romText(const Rom& rom) {
    std::string text;
    char hex[3];
    for (uint8_t b : rom) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        text += hex;
    }
    return text;
}
