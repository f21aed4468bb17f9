// blink: the board client in a console program.
//
//   blink [DEVICE] [SECONDS]
//
// Opens the Firmata board on DEVICE (default /dev/ttyACM0), waits until it
// is ready, then blinks the LED on pin 13 twice a second and prints analog
// input 0 whenever it changes, for SECONDS (default: until interrupted).
//
// Build it against the installed client (libfirmata-client-dev, or
// `cmake --install`):
//   cmake -S examples -B build-examples && cmake --build build-examples
// Try it on the simulated board: firmata-board-sim prints a pty path, and
//   build-examples/blink /dev/pts/N 5

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <firmata-client/ofQuorbel.h>
#include <firmata-client/ofTime.h>

namespace {

constexpr int LED_PIN = 13;
constexpr int ANALOG_INPUT = 0;
constexpr uint64_t BLINK_MILLIS = 250;   // on 250 ms, off 250 ms
constexpr uint64_t FRAME_MILLIS = 10;    // how often the received bytes are parsed

}  // namespace

int main(int argc, char** argv) {
    const std::string device = argc > 1 ? argv[1] : "/dev/ttyACM0";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 0;

    ofQuorbel board;
    const bool opened = board.connect(device, 57600);
    if (!opened) {
        std::fprintf(stderr, "blink: cannot open %s\n", device.c_str());
        return 1;
    }

    // Many boards restart when the line opens: they announce themselves
    // (isInitialized()) once their firmware runs. A board that does not is
    // taken as ready after the client's settle time (isReady()).
    while (!board.isInitialized() && !board.isReady()) {
        board.update();
        ofSleepMillis(FRAME_MILLIS);
    }
    if (board.isInitialized())
        std::printf("board ready: firmware %s %d.%d, protocol %d.%d\n", board.getFirmwareName().c_str(),
                    board.getFirmwareMajor(), board.getFirmwareMinor(), board.getProtocolMajor(),
                    board.getProtocolMinor());
    else
        std::printf("board ready (it did not announce itself)\n");

    // A listener gets the payload: here the analog input whose newest
    // reading differs from the one before. It stays registered while its
    // handle lives, so nothing has to remove it.
    const ofEventListener printer = ofAddListener(board.analogPinChangedEvent, [&board](const int& input) {
        if (input == ANALOG_INPUT) std::printf("analog %d: %d\n", input, board.readAnalog(input));
    });
    board.setPinMode(LED_PIN, MODE_OUTPUT);
    board.setAnalogReporting(ANALOG_INPUT, REPORT_ON);

    const uint64_t start = ofGetElapsedTimeMillis();
    uint64_t nextBlink = start;
    int led = 0;
    while (seconds <= 0 || ofGetElapsedTimeMillis() - start < uint64_t(seconds * 1000)) {
        if (ofGetElapsedTimeMillis() >= nextBlink) {
            led = 1 - led;
            board.writeDigital(LED_PIN, led);
            nextBlink += BLINK_MILLIS;
        }
        board.update();  // parses what arrived; raises analogPinChangedEvent
        ofSleepMillis(FRAME_MILLIS);
    }

    // Leave the board quiet: reporting off, the LED off.
    board.setAnalogReporting(ANALOG_INPUT, REPORT_OFF);
    board.writeDigital(LED_PIN, 0);
    return 0;
}
