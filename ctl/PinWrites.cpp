#include "PinWrites.h"

void writePort(ofQuorbel& board, int port, int bits) {
    // One write: the message never leaves half-written.
    ofQuorbel::OutputBatch whole(board);
    board.putByte(static_cast<unsigned char>(DIGITAL_MESSAGE | (port & 0x0F)));
    board.putTwo7bitBytes(bits & 0xFF);
}
