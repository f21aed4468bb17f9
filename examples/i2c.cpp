// i2c: the devices on a board's I2C bus, and the first registers of one.
//
//   i2c [DEVICE] [ADDRESS]
//
// Opens the Firmata board on DEVICE (default /dev/ttyACM0), waits until it
// is ready, scans its I2C bus (one read of one byte from each address 0x08
// to 0x77) and prints the addresses that answered; then reads 8 registers
// from register 0 of ADDRESS (hex, default the first address found) and
// prints them. On the simulated board:
//   found 0x48 0x50
//   0x48: 19 80 00 00 00 00 00 00
// Exit status: 0 done, 1 DEVICE cannot be opened, 2 the board lists no I2C
// pins or does not answer, 3 no device at the address.
//
// Build it against the installed client (libfirmata-client-dev, or
// `cmake --install`):
//   cmake -S examples -B build-examples && cmake --build build-examples
// Try it on the simulated board: firmata-board-sim prints a pty path, and
//   build-examples/i2c /dev/pts/N

#include <cstdio>
#include <cstdlib>
#include <string>

#include <firmata-client/ofI2CScan.h>
#include <firmata-client/ofQuorbel.h>
#include <firmata-client/ofTime.h>

namespace {

constexpr int FRAME_MILLIS = 10;  // how often the received bytes are parsed
constexpr int REGISTERS = 8;
constexpr int ANSWER_MILLIS = 2000;

// Takes the reply of one device.
struct Reply {
    int address = -1;
    bool in = false;
    ofI2CReply reply;
    void take(const ofI2CReply& r) {
        if (r.address != address) return;
        reply = r;
        in = true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string device = argc > 1 ? argv[1] : "/dev/ttyACM0";
    ofQuorbel board;
    if (!board.connect(device, 57600)) {
        std::fprintf(stderr, "i2c: cannot open %s\n", device.c_str());
        return 1;
    }
    // A board that announces itself is ready at once, any other after the
    // client's settle time.
    while (!board.isInitialized() && !board.isReady()) {
        board.update();
        ofSleepMillis(FRAME_MILLIS);
    }

    // The scan never waits: it asks the next address as each reply is
    // parsed, so the loop only pumps.
    ofI2CScan scan(board);
    scan.start();
    while (scan.update()) {
        board.update();
        ofSleepMillis(FRAME_MILLIS);
    }
    if (scan.state() != ofI2CScan::State::Done) {
        std::fprintf(stderr, "i2c: %s\n", scan.problem().c_str());
        return 2;
    }
    std::printf("found");
    for (int address : scan.found()) std::printf(" 0x%02X", address);
    std::printf("%s\n", scan.found().empty() ? " nothing" : "");

    Reply reply;
    reply.address = argc > 2 ? int(std::strtol(argv[2], nullptr, 16)) : scan.found().empty() ? -1 : scan.found()[0];
    if (reply.address < 0) return 3;
    // Listening while the handle lives.
    ofEventListener listening = ofAddListener(board.i2cReplyEvent, [&reply](const ofI2CReply& r) { reply.take(r); });
    // An address outside 0..127 is refused by the client, with a line.
    board.i2cRead(reply.address, 0, REGISTERS);
    const uint64_t deadline = ofGetElapsedTimeMillis() + ANSWER_MILLIS;
    while (!reply.in && ofGetElapsedTimeMillis() < deadline) {
        board.update();
        ofSleepMillis(FRAME_MILLIS);
    }
    listening.reset();
    if (!reply.in || reply.reply.data.empty()) {
        std::fprintf(stderr, "i2c: no device answers at 0x%02X\n", unsigned(reply.address));
        return 3;
    }
    std::printf("0x%02X:", unsigned(reply.address));
    for (unsigned char b : reply.reply.data) std::printf(" %02X", b);
    std::printf("\n");
    return 0;
}
