#include "PinWrites.h"

#include <vector>

namespace {
constexpr unsigned char EXTENDED_ANALOG = 0x6F;
constexpr unsigned char SAMPLING_INTERVAL = 0x7A;
}  // namespace

void writePort(ofQuorbel& board, int port, int bits) {
    board.putByte(static_cast<unsigned char>(DIGITAL_MESSAGE | (port & 0x0F)));
    board.putTwo7bitBytes(bits & 0xFF);
}

void writePinValue(ofQuorbel& board, int pin, long value) {
    if (pin < 16 && value < (1L << 14)) {
        board.writeAnalog(pin, int(value), true);
        return;
    }
    std::vector<unsigned char> data{static_cast<unsigned char>(pin & 0x7F), static_cast<unsigned char>(value & 0x7F),
                                    static_cast<unsigned char>((value >> 7) & 0x7F)};
    if (value >= (1L << 14)) data.push_back(static_cast<unsigned char>((value >> 14) & 0x7F));
    board.writeSysEx(EXTENDED_ANALOG, data);
}

void writeSamplingInterval(ofQuorbel& board, int ms) {
    board.writeSysEx(SAMPLING_INTERVAL, {static_cast<unsigned char>(ms & 0x7F), static_cast<unsigned char>((ms >> 7) & 0x7F)});
}
