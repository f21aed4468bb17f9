// pins: what each pin of a board can do, asked of the board itself.
//
//   pins [DEVICE] [SECONDS]
//
// Opens the Firmata board on DEVICE (default /dev/ttyACM0), waits until it
// is ready, sends the capability and analog mapping queries and, once both
// replies are in, the pin state query for every pin; then prints one line
// per pin: its modes with their resolutions in bits, its analog channel and
// its current mode and state, for instance
//   pin 54  INPUT(1) OUTPUT(1) ANALOG(10) SERVO(14) PULLUP(1)  analog 0  now ANALOG 0
// ("(none)" for a pin that lists no mode, as the serial port's pins 0 and 1).
// It waits at most SECONDS (default 10) for the replies. Exit status: 0 the
// pins are printed, 1 DEVICE cannot be opened, 2 the board did not answer.
//
// Build it against the installed client (libfirmata-client-dev, or
// `cmake --install`):
//   cmake -S examples -B build-examples && cmake --build build-examples
// Try it on the simulated board: firmata-board-sim prints a pty path, and
//   build-examples/pins /dev/pts/N

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <firmata-client/ofQuorbel.h>
#include <firmata-client/ofTime.h>

namespace {

constexpr uint64_t FRAME_MILLIS = 10;     // how often the received bytes are parsed
constexpr uint64_t REASK_MILLIS = 1000;   // a query whose reply is missing goes out again

// The client raises an event once a reply has entered its tables.
struct Replies {
    bool capabilities = false, mapping = false;
    int states = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string device = argc > 1 ? argv[1] : "/dev/ttyACM0";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10;

    ofQuorbel board;
    const bool opened = board.connect(device, 57600);
    if (!opened) {
        std::fprintf(stderr, "pins: cannot open %s\n", device.c_str());
        return 1;
    }
    // A board that announces itself is ready at once, any other after the
    // client's settle time.
    while (!board.isInitialized() && !board.isReady()) {
        board.update();
        ofSleepMillis(FRAME_MILLIS);
    }

    // Each listener stays registered while its handle lives.
    Replies replies;
    const ofEventListener onCapabilities =
        ofAddListener(board.capabilitiesReceivedEvent, [&replies](const int&) { replies.capabilities = true; });
    const ofEventListener onMapping =
        ofAddListener(board.analogMappingReceivedEvent, [&replies](const int&) { replies.mapping = true; });
    const ofEventListener onPinState = ofAddListener(board.pinStateReceivedEvent, [&replies](const int&) { ++replies.states; });

    const uint64_t deadline = ofGetElapsedTimeMillis() + uint64_t(seconds * 1000);
    uint64_t nextAsk = 0;
    bool statesAsked = false;
    while (ofGetElapsedTimeMillis() < deadline) {
        const bool tables = replies.capabilities && replies.mapping;
        if (tables && replies.states >= board.getCapabilityPinCount()) break;
        if (ofGetElapsedTimeMillis() >= nextAsk) {
            if (!replies.capabilities) board.requestCapabilities();
            if (!replies.mapping) board.requestAnalogMapping();
            // The states once the pins are known, all of them once: paced,
            // so the board's receive buffer never holds more than it can
            // take, and asked again by the client when an answer is lost.
            if (tables && !statesAsked) {
                for (int pin = 0; pin < board.getCapabilityPinCount(); ++pin) board.askPinState(pin);
                statesAsked = true;
            }
            nextAsk = ofGetElapsedTimeMillis() + REASK_MILLIS;
        }
        board.update();  // parses what arrived; raises the events above
        ofSleepMillis(FRAME_MILLIS);
    }

    if (!replies.capabilities || !replies.mapping) {
        std::fprintf(stderr, "pins: %s did not answer the %s query within %g s\n", device.c_str(),
                     replies.capabilities ? "analog mapping" : "capability", seconds);
        return 2;
    }
    std::printf("%d pins, %d analog channels\n", board.getCapabilityPinCount(), board.getAnalogChannelCount());
    for (int pin = 0; pin < board.getCapabilityPinCount(); ++pin) {
        std::string line = "pin " + std::to_string(pin) + " ";
        for (const PinCapability& c : board.getSupportedModes(pin))
            line += " " + pinModeName(c.mode) + "(" + std::to_string(c.resolution) + ")";
        // The serial port's pins 0 and 1 list no mode on the firmware.
        if (board.getSupportedModes(pin).empty()) line += " (none)";
        if (board.getAnalogChannel(pin) >= 0) line += "  analog " + std::to_string(board.getAnalogChannel(pin));
        if (board.getReportedPinMode(pin) >= 0)
            line += "  now " + pinModeName(board.getReportedPinMode(pin)) + " " +
                    std::to_string(board.getReportedPinState(pin));
        std::printf("%s\n", line.c_str());
    }
    return 0;
}
