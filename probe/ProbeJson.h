#pragma once
// ProbeJson: the probe's report as one JSON document (--json), e.g.
//
//   {"device": "/dev/COM2", "protocol": "2.5",
//    "firmware": {"name": "NAME", "version": "2.5"},
//    "pins": [{"pin": 0, "modes": [], "analog_channel": null, "mode": "SERIAL", "state": 0},
//             {"pin": 18, "modes": [..., {"mode": "SERIAL", "resolution": 3, "role": "TX1"}, ...],
//              "analog_channel": null, "mode": "OUTPUT", "state": 0}, ...],
//    "features": ["SERVO", "I2C", ...],
//    "monitor_check": [{"part": "pin 0 SERVO", "pin": 0, "mode": "SERVO",
//                       "ok": false, "why": "..."}, ...],
//    "exit_status": 5, "error": null}
//
// "protocol" and "firmware" are null when not reported; "pins" and
// "features" (the modes beyond plain pins that some pin lists) are there
// after a pin survey; a SERIAL mode has its "role" on its port (RX1, TX1,
// ...: its resolution); "monitor_check" after --check-monitor, "watch" (a list
// of {"input", "value"}) after --watch, "i2c" after --i2c-scan: {"found":
// the addresses with a device, as numbers, "scanned": [first, last], or
// null when the board has no I2C pins to scan}. Mode names as pinModeName() gives
// them (firmataProtocol.h); a mode without a name is its number. A pin's "mode" and "state" are null
// when its state did not arrive or was not asked for; "analog_channel" and
// a part's "pin" are null when there is none.

#include <string>

#include "ProbeReport.h"

// The document, indented, with a final line break.
std::string probeJson(const ProbeReport& report);
