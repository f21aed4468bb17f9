// poll: the board client inside a program's own poll() loop.
//
//   poll [DEVICE] [SECONDS]
//
// Opens the Firmata board on DEVICE (default /dev/ttyACM0) and, once it is
// ready, reports analog input 0 and pin 2 as a pull-up input. Then, for
// SECONDS (default 10), it sleeps in poll() on the board's descriptor and
// calls update() only when the line has something for it, printing each
// new value of analog input 0 and each state of pin 2 with the time it
// arrived, for instance
//   analog 0: 512 at 10.417 s
//   pin 2: 1 at 10.418 s
// Standard output carries the readings alone: the kit's own lines (the
// device listing, serial errors) go to standard error through a log sink.
// Exit status: 0 done, 1 DEVICE cannot be opened.
//
// Build it against the installed client (libfirmata-client-dev, or
// `cmake --install`):
//   cmake -S examples -B build-examples && cmake --build build-examples
// Try it on the simulated board: firmata-board-sim prints a pty path, and
//   build-examples/poll /dev/pts/N 12

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <poll.h>

#include <firmata-client/ofLog.h>
#include <firmata-client/ofQuorbel.h>
#include <firmata-client/ofTime.h>

namespace {

constexpr int ANALOG_INPUT = 0;
constexpr int BUTTON_PIN = 2;
// How long a wait in poll() may last when the descriptor cannot tell the
// client's state: before the settle time ends, and on a network name until
// a board is on the line.
constexpr int LOOK_MILLIS = 100;

// Waits in poll() until the board's line has something for the client, or
// `timeoutMs` passes, and then pumps it.
void waitAndUpdate(ofQuorbel& board, int timeoutMs) {
    pollfd line{board.getFileDescriptor(), POLLIN, 0};
    if (board.hasQueuedOutput()) line.events |= POLLOUT;
    // Bytes the last update() left unparsed wait in the client, not in the
    // descriptor: pump them at once.
    if (board.hasBufferedInput()) timeoutMs = 0;
    if (line.fd < 0) timeoutMs = timeoutMs < LOOK_MILLIS ? timeoutMs : LOOK_MILLIS;
    // A negative descriptor is skipped by poll(), which then only waits.
    if (::poll(&line, 1, timeoutMs) != 0 || board.getFileDescriptor() < 0) board.update();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string device = argc > 1 ? argv[1] : "/dev/ttyACM0";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10;

    ofSetLogSink([](ofLogLevel level, const std::string& line) {
        std::fprintf(stderr, "%s%s\n", ofLogPrefix(level), line.c_str());
    });

    ofQuorbel board;
    if (!board.connect(device, 57600)) {
        std::fprintf(stderr, "poll: cannot open %s\n", device.c_str());
        return 1;
    }
    // Announced (isInitialized()) or, for a board that does not announce
    // itself, the client's settle time over (isReady()).
    while (!board.isInitialized() && !board.isReady()) waitAndUpdate(board, LOOK_MILLIS);

    // A capturing lambda as a listener: registered while `onAnalog` lives.
    const ofEventListener onAnalog = ofAddListener(board.analogPinChangedEvent, [&board](const int& input) {
        if (input == ANALOG_INPUT)
            std::printf("analog %d: %d at %.3f s\n", input, board.readAnalog(input),
                        board.getAnalogReadingTime(input));
    });
    board.setAnalogReporting(ANALOG_INPUT, REPORT_ON);
    board.setPinMode(BUTTON_PIN, MODE_PULLUP);  // reports like an input

    const uint64_t end = ofGetElapsedTimeMillis() + uint64_t(seconds * 1000);
    double lastButton = -1;
    for (uint64_t now = ofGetElapsedTimeMillis(); now < end; now = ofGetElapsedTimeMillis()) {
        waitAndUpdate(board, int(end - now));
        // Every state report of the pin, changed or not, carries its time.
        const double at = board.getDigitalReadingTime(BUTTON_PIN);
        if (at != lastButton) {
            std::printf("pin %d: %d at %.3f s\n", BUTTON_PIN, board.readDigital(BUTTON_PIN), at);
            lastButton = at;
        }
        std::fflush(stdout);
    }

    board.setAnalogReporting(ANALOG_INPUT, REPORT_OFF);
    board.setPinReporting(BUTTON_PIN, REPORT_OFF);
    // Hand the last commands to the line before the client closes it.
    for (int i = 0; i < 100 && board.hasQueuedOutput(); ++i) waitAndUpdate(board, 10);
    return 0;
}
