#pragma once
// OpenFailure: the one wording, in every program, for a device or network
// name that did not open: a function of what the serial port found
// (ofQuorbel::getLinkOpenProblem(), ofSerial.h), the device name and the
// speed. A program puts its own name in front ("firmata-ctl: ...") and may
// add advice of its own after it; the sentence itself is the same in the
// monitor, the panel, the probe and firmata-ctl.
//
//   missing        cannot open /dev/ttyACM0: no such device
//   inUse          /dev/ttyACM0 is in use by another program
//   notSerialPort  /etc/passwd is not a serial port
//   refused        cannot open /dev/ttyACM0: permission denied (join the
//                  group that owns it, often dialout)
//   speedRefused   /dev/ttyACM0 cannot take 57601 baud (try another --baud)
//   a network name that cannot be used (unusableName):
//                  cannot use tcp://board: no port (the name ends in
//                  :PORT, 1 to 65535)
//                  (or "...: the line above names the problem" when the
//                  problem came from the system: an unknown host, a port
//                  in use)
//   a network board not reached (nothing listens there):
//                  cannot open tcp://127.0.0.1:3030 (the line above says why)
//   anything else  cannot open /dev/ttyACM0
//
// A serial device is named by the path it leads to (ofSerialDevicePath():
// COM2 is /dev/COM2), a network name as given.
//
// openBoardLink() is the opening itself, as every console program does it:
// the capture file first (--record, so that it holds the whole session),
// then the client's connect() (the device listing, and the port's own log
// line when it fails), and the sentence above when it did not open.

#include <string>

#include <firmata-client/ofQuorbel.h>
#include <firmata-client/ofSerial.h>

#include "LinkOptions.h"

// One sentence, no capital, no full stop.
std::string openFailureText(ofSerialOpenProblem problem, const std::string& device, int baud);

// The name a program uses for `device` in its messages: the path of a
// serial device, a network name as it is.
std::string deviceShownAs(const std::string& device);

// What opening a board's link came to.
struct LinkOpening {
    bool opened = false;
    bool captureRefused = false;  // the capture file could not be made (nothing was opened)
    ofSerialOpenProblem problem = ofSerialOpenProblem::none;
    std::string why;  // when not opened: one sentence, no capital, no full stop
};

// Records to options.record (when given), then connects `board` to `device`
// at options.baud.
LinkOpening openBoardLink(ofQuorbel& board, const std::string& device, const LinkOptions& options);
