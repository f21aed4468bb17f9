// poll: the board client inside a program's own poll() loop.
//
//   poll [DEVICE] [SECONDS]
//
// Opens the Firmata board on DEVICE (default /dev/ttyACM0) and, once it is
// ready, reports analog input 0 and pin 2 as a pull-up input. Then, for
// SECONDS (default 10), it sleeps in poll() on the board's descriptor, for
// no longer than the client's own timeout (getNextUpdateTimeoutMs()), and
// calls update() when the line has something for it or the time is up,
// printing each new value of analog input 0 and each state of pin 2 with
// the time it arrived, for instance
//   analog 0: 512 at 10.417 s
//   pin 2: 1 at 10.418 s
// When the board goes away (unplugged, the line hung up) the descriptor is
// -1 and the client needs nothing: the program sleeps, looks for the device
// twice a second, and sets the board up again once it is back (and after a
// board restarted under the link, boardRestartedEvent). Standard output
// carries the readings alone: the kit's own lines (the device listing,
// serial errors) go to standard error through a log sink, with the device
// they are about, and so do the program's own words on the board coming and
// going.
// Exit status: 0 done, 1 DEVICE cannot be opened.
//
// Build it against the installed client (libfirmata-client-dev, or
// `cmake --install`):
//   cmake -S examples -B build-examples && cmake --build build-examples
// or with pkg-config:
//   c++ -std=c++17 poll.cpp -o poll $(pkg-config --cflags --libs firmata-client)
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
// How often a board that went away is looked for.
constexpr int LOOK_MILLIS = 500;

// Waits in poll() until the board's line has something for the client, the
// client's own timeout passes or `timeoutMs` does, and then pumps it.
void waitAndUpdate(ofQuorbel& board, int timeoutMs) {
    pollfd line{board.getFileDescriptor(), POLLIN, 0};
    if (board.hasQueuedOutput()) line.events |= POLLOUT;
    // Bytes the last update() left unparsed make this 0; the handshake, the
    // settle delay and the silence check make it their time.
    const int clientMs = board.getNextUpdateTimeoutMs();
    if (clientMs >= 0 && clientMs < timeoutMs) timeoutMs = clientMs;
    // A negative descriptor is skipped by poll(), which then only waits.
    ::poll(&line, 1, timeoutMs);
    board.update();
}

// Analog input 0 and the pull-up pin report: after the start, and again
// on a board that came back or restarted, which reports nothing until told.
void setUp(ofQuorbel& board) {
    const ofQuorbel::OutputBatch whole(board);
    board.setAnalogReporting(ANALOG_INPUT, REPORT_ON);
    board.setPinMode(BUTTON_PIN, MODE_PULLUP);  // reports like an input
}

bool lineDown(const ofQuorbel& board) {
    return board.getLinkState() == ofLinkState::lost || board.getLinkState() == ofLinkState::closed;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string device = argc > 1 ? argv[1] : "/dev/ttyACM0";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10;

    ofSetLogSink([](ofLogLevel level, const std::string& line, const std::string& about) {
        if (about.empty()) std::fprintf(stderr, "%s%s\n", ofLogPrefix(level), line.c_str());
        else std::fprintf(stderr, "%s%s (%s)\n", ofLogPrefix(level), line.c_str(), about.c_str());
    });

    ofQuorbel board;
    if (!board.connect(device, 57600)) {
        std::fprintf(stderr, "poll: cannot open %s\n", device.c_str());
        return 1;
    }

    // A capturing lambda as a listener: registered while `onAnalog` lives.
    const ofEventListener onAnalog = ofAddListener(board.analogPinChangedEvent, [&board](const int& input) {
        if (input == ANALOG_INPUT)
            std::printf("analog %d: %d at %.3f s\n", input, board.readAnalog(input),
                        board.getAnalogReadingTime(input));
    });
    bool setUpNeeded = true;
    const ofEventListener onRestart =
        ofAddListener(board.boardRestartedEvent, [&setUpNeeded](const int&) { setUpNeeded = true; });

    // The run's time starts with the first set-up.
    uint64_t end = 0;
    double lastButton = -1;
    for (uint64_t now = ofGetElapsedTimeMillis(); end == 0 || now < end; now = ofGetElapsedTimeMillis()) {
        const int left = end == 0 ? LOOK_MILLIS : int(end - now);
        if (lineDown(board)) {
            // Nothing to poll and nothing for the client to do: sleep, then
            // look for the device.
            ::poll(nullptr, 0, left < LOOK_MILLIS ? left : LOOK_MILLIS);
            if (board.reconnect(device, 57600)) {
                std::fprintf(stderr, "poll: %s is there again\n", device.c_str());
                setUpNeeded = true;
            }
            continue;
        }
        waitAndUpdate(board, left);
        if (lineDown(board)) {
            std::fprintf(stderr, "poll: the board on %s is gone; looking for it\n", device.c_str());
            continue;
        }
        // Announced (isInitialized()) or, for a board that does not announce
        // itself, the client's settle time over (isReady()).
        if (setUpNeeded && (board.isInitialized() || board.isReady())) {
            setUp(board);
            setUpNeeded = false;
            if (end == 0) end = ofGetElapsedTimeMillis() + uint64_t(seconds * 1000);
        }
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
