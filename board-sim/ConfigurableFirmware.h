#pragma once
// The configurable firmware's numbers, as the simulated board needs them
// when it plays that firmware (--firmware configurable): its identity, the
// modes and sysex commands of its features, and the sizes of its buffers.

#include <string>

#include <firmata-client/firmataProtocol.h>

namespace configurable {

constexpr int kProtocolMajor = 2;
constexpr int kProtocolMinor = 8;
constexpr int kFirmwareMajor = 3;
constexpr int kFirmwareMinor = 4;
constexpr const char* kFirmwareName = "ConfigurableFirmata";
// The text it sends about 2 s after a reset, and when.
constexpr const char* kBootText = "Booting device. Stand by...";
constexpr int kBootTextMs = 2000;

// The largest sysex message it takes, and its input buffer (what the
// system variables 1 and 2 answer).
constexpr int kMaxSysexSize = 64;
constexpr int kInputBufferSize = 64;

// Modes beyond the standard firmware's names.
constexpr int kModeSpi = 0x0C;
constexpr int kModeDht = 0x0F;
constexpr int kModeFrequency = 0x10;

// Sysex commands of its features.
constexpr int kSerialData = 0x60;
constexpr int kEncoderData = 0x61;
constexpr int kStepperData = 0x62;
constexpr int kSystemVariable = 0x66;
constexpr int kOneWireData = 0x73;
constexpr int kDhtData = 0x74;

// A mode's name, the configurable firmware's modes included.
inline std::string modeName(int mode) {
    switch (mode) {
    case kModeSpi: return "SPI";
    case kModeDht: return "DHT";
    case kModeFrequency: return "FREQUENCY";
    default: return pinModeName(mode);
    }
}

}  // namespace configurable
