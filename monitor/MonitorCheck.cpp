/*
 * Builds the list of monitor parts and gives each a verdict, with or without a board. Both public
 * functions go through partsOf(), which takes the board as a pointer: null means nothing is looked
 * up and each part comes back ok. With a board, digital parts are judged by pin and mode, analog
 * ones by the pin their channel maps to. A failing part's reason is joined from two halves, what
 * the board lacks and then the effect on the monitor.
 */
#include "MonitorCheck.h"

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofPinTable.h>

namespace {

// A pin part: what of the monitor stays dead without it.
struct DigitalPart {
    int pin;
    int mode;
    // Completes the sentence after ", so " in checkDigital(), hence no capital and no full stop.
    const char* use;
};

std::vector<DigitalPart> digitalParts(const MonitorSetup& setup) {
    std::vector<DigitalPart> parts = {
        {setup.outputPin, MODE_OUTPUT, "the on-screen toggle drives nothing"},
        {setup.inputPin, MODE_INPUT, "the input square shows nothing"},
    };
    if (setup.hasServo()) parts.push_back({setup.servoPin, MODE_SERVO, "the monitor's servo sweep moves nothing"});
    return parts;
}

// Why `pin`, which the board lists, cannot be `mode`.
std::string lacking(const ofQuorbel& board, int pin, int mode) {
    const std::string name = "pin " + std::to_string(pin);
    const std::vector<PinCapability>& modes = board.getSupportedModes(pin);
    // Listed with no mode or SERIAL alone: the client keeps off it
    // (ofQuorbel.h). The firmware lists nothing for its serial port's pins.
    const std::string offLimits = board.isPinOffLimits(pin) ? " (it is a serial port pin, which may carry this very line)" : "";
    // An empty list would leave pinModeList() nothing to name, so it gets its own wording.
    if (modes.empty()) return "the board lists no modes for " + name + offLimits;
    return "the board lists " + name + " as " + pinModeList(modes) + ", not " + pinModeName(mode) + offLimits;
}

// The part, checked against `board` unless that is null.
MonitorPart checkDigital(const ofQuorbel* board, const DigitalPart& want) {
    MonitorPart part;
    part.name = "pin " + std::to_string(want.pin) + " " + pinModeName(want.mode);
    part.pin = want.pin;
    part.mode = want.mode;
    part.ok = !board;
    if (part.ok) return part;
    const int pins = board->getCapabilityPinCount();
    // Pins count from 0: with 20 listed, pin 20 is the first refused and the text says "0 to 19".
    // Testing this first keeps lacking() for pins the board does list.
    if (want.pin >= pins) {
        part.why = "the board has no pin " + std::to_string(want.pin) + " (it lists pins 0 to " +
                   std::to_string(pins - 1) + ")";
    } else if (!board->supportsMode(want.pin, want.mode)) {
        part.why = lacking(*board, want.pin, want.mode);
    } else {
        part.ok = true;
        return part;
    }
    // Only failures get here, so an ok part keeps an empty reason.
    part.why += ", so " + std::string(want.use);
    return part;
}

MonitorPart checkAnalog(const ofQuorbel* board, int input) {
    MonitorPart part;
    part.name = "analog input " + std::to_string(input);
    part.mode = MODE_ANALOG;
    part.analogInput = input;
    // Without a board the part is ok while its pin stays -1, so ok alone does not mean the pin is
    // known.
    part.ok = !board;
    if (part.ok) return part;
    part.pin = board->getPinForAnalogChannel(input);
    if (part.pin < 0) {
        part.why = "no pin of the board is analog channel " + std::to_string(input);
    } else if (board->supportsMode(part.pin, MODE_ANALOG)) {
        part.ok = true;
        return part;
    } else {
        // The pin stays filled in here, although the part fails.
        part.why = "pin " + std::to_string(part.pin) + " is analog channel " + std::to_string(input) +
                   " but the board lists no ANALOG mode for it";
    }
    part.why += ", so the monitor keeps showing Analog " + std::to_string(input) + " -1";
    return part;
}

std::vector<MonitorPart> partsOf(const MonitorSetup& setup, const ofQuorbel* board) {
    std::vector<MonitorPart> parts;
    for (const DigitalPart& want : digitalParts(setup)) parts.push_back(checkDigital(board, want));
    // With analogInputs at 0 no analog part is added.
    for (int input = 0; input < setup.analogInputs; ++input) parts.push_back(checkAnalog(board, input));
    return parts;
}

}  // namespace

std::vector<MonitorPart> monitorParts(const MonitorSetup& setup) { return partsOf(setup, nullptr); }

std::vector<MonitorPart> checkMonitorSetup(const MonitorSetup& setup, const ofQuorbel& board) {
    return partsOf(setup, &board);
}
