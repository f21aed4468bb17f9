#pragma once
// ofPinTable: what is known of a board's pins, gathered from its replies to
// the pin queries (pinReplies.h), and the table of them that the probe's
// --pins and firmata-decode print, one line per pin under a header:
//
//   pin  modes                                     analog  mode    state
//     0  (none)                                    -       SERIAL  0
//    13  INPUT(1) OUTPUT(1) PWM(8) SERVO(14) ...   -       OUTPUT  1
//    54  INPUT(1) OUTPUT(1) ANALOG(10) ...         0       ANALOG  0
//
// Each mode with its resolution in bits (a SERIAL pin with its role on its
// port instead: RX1, TX1, ...; serialPinRole(), firmataProtocol.h); a mode without a name as its
// number; "-" for a pin that is no analog input, "?" for a pin whose state
// did not arrive, "(none)" for a pin that lists no mode. Columns are as wide
// as their widest entry.

#include <string>
#include <vector>

#include <firmata-client/pinReplies.h>

// What is known of one pin.
struct PinInfo {
    int pin = 0;
    std::vector<PinCapability> modes;  // from the capability reply, in its order
    int analogChannel = -1;            // from the analog mapping reply; -1: none
    bool stateKnown = false;           // a pin state reply arrived
    int mode = -1;                     // the mode it reported
    long long state = 0;               // its state

    // Whether `mode` is among `modes`.
    bool supports(int mode) const;
};

// The table, each line ended by a line break.
std::string formatPinTable(const std::vector<PinInfo>& pins);

// "SERVO(14)", "SERIAL(TX1)".
std::string capabilityText(const PinCapability& c);

// The modes' names in their order, without resolutions: "INPUT, OUTPUT,
// PWM" (pinModeName(), firmataProtocol.h); empty for no mode.
std::string pinModeList(const std::vector<PinCapability>& modes);
