/*
 * Compares a fixed list of pins and analog inputs with what the board reported, and words a reason
 * for each one that will not work. checkMonitor() runs checkDigital() over the table and
 * checkAnalog() over the input numbers, and returns one MonitorPart for each, working or not. The
 * digital check uses the pin number as an index, so pins must hold pin n at position n; the analog
 * check searches by channel instead.
 */
#include "MonitorCheck.h"

#include <firmata-client/firmataProtocol.h>

namespace {

// The monitor's configuration (the one-time set-up of its first ready frame).
struct DigitalPart {
    // Must not be negative, as the check tests just the upper end before indexing with it.
    int pin;
    int mode;
    const char* use;  // what of the monitor stays dead without it
};
constexpr DigitalPart kDigitalParts[] = {
    {48, MODE_OUTPUT, "the on-screen toggle drives nothing"},
    {8, MODE_INPUT, "the input square shows nothing"},
    {0, MODE_SERVO, "the monitor's servo sweep moves nothing"},
};
constexpr int kAnalogInputs = 8;

std::string modeList(const PinInfo& p) {
    std::string out;
    for (const PinCapability& c : p.modes) {
        if (!out.empty()) out += ", ";
        out += pinModeName(c.mode);
    }
    return out;
}

// Why pin p cannot be `mode`.
std::string lacking(const PinInfo& p, int mode) {
    const std::string pin = "pin " + std::to_string(p.pin);
    // Handled apart because modeList() would give an empty string and leave a hole in the sentence
    // below.
    if (p.modes.empty()) return "the board lists no mode at all for " + pin;
    std::string why = "the board lists " + pin + " as " + modeList(p) + ", not " + pinModeName(mode);
    if (p.modes.size() == 1 && p.modes.front().mode == MODE_SERIAL)
        why += " (it is a serial port pin, which may carry this very line)";
    return why;
}

MonitorPart checkDigital(const std::vector<PinInfo>& pins, const DigitalPart& want) {
    MonitorPart part;
    part.name = "pin " + std::to_string(want.pin) + " " + pinModeName(want.mode);
    part.pin = want.pin;
    part.mode = want.mode;
    // This test has to come before the indexing in the next branch. With 20 pins listed, pin 48
    // ends here, with "it lists pins 0 to 19" in the reason.
    if (want.pin >= int(pins.size())) {
        part.why = "the board has no pin " + std::to_string(want.pin) + " (it lists pins 0 to " +
                   std::to_string(int(pins.size()) - 1) + ")";
    } else if (!pins[want.pin].supports(want.mode)) {
        part.why = lacking(pins[want.pin], want.mode);
    } else {
        part.ok = true;
        return part;
    }
    // Reached by the two failing branches, so the consequence is added to either reason.
    part.why += ", so " + std::string(want.use);
    return part;
}

MonitorPart checkAnalog(const std::vector<PinInfo>& pins, int input) {
    MonitorPart part;
    part.name = "analog input " + std::to_string(input);
    part.mode = MODE_ANALOG;
    part.analogInput = input;
    for (const PinInfo& p : pins) {
        // The first pin with this channel decides the result; a later pin with the same channel is
        // not looked at.
        if (p.analogChannel != input) continue;
        part.pin = p.pin;
        if (p.supports(MODE_ANALOG)) {
            part.ok = true;
            return part;
        }
        part.why = "pin " + std::to_string(p.pin) + " is analog channel " + std::to_string(input) +
                   " but the board lists no ANALOG mode for it";
        break;
    }
    // part.pin is still -1 just when no pin matched, so the reason set in the loop is not
    // overwritten.
    if (part.pin < 0) part.why = "no pin of the board is analog channel " + std::to_string(input);
    part.why += ", so row " + std::to_string(input) + " of the analog column stays empty";
    return part;
}

}  // namespace

std::vector<MonitorPart> checkMonitor(const std::vector<PinInfo>& pins) {
    std::vector<MonitorPart> parts;
    for (const DigitalPart& want : kDigitalParts) parts.push_back(checkDigital(pins, want));
    for (int input = 0; input < kAnalogInputs; ++input) parts.push_back(checkAnalog(pins, input));
    return parts;
}
