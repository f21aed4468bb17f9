#pragma once
// The configurable firmware's numbers, as the simulated board needs them
// when it plays that firmware (--firmware configurable): its identity and
// the sizes of its buffers. Its modes and sysex commands are the
// protocol's (firmataProtocol.h).

#include "ReceiveBuffer.h"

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
// system variables 1 and 2 answer): the serial line's receive buffer, the
// same as the standard firmware's, through which the simulator reads for
// either firmware.
constexpr int kMaxSysexSize = 64;
constexpr int kInputBufferSize = int(ReceiveBuffer::kCapacity);

}  // namespace configurable
