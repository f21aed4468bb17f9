#pragma once
// Probe: one run of firmata-probe on the board client ofQuorbel.
//
// The run, in order:
//   1. The client's connect() lists the serial ports present on standard
//      output and opens the device (settle delay off unless --settle).
//   2. If the device is not a serial port (a file, a directory, /dev/null),
//      is in use by another program or cannot be opened: a message on
//      standard error in the words every program uses (OpenFailure.h), and
//      what to try; PROBE_NO_PORT, at once.
//   3. The probe starts the client's handshake (ofQuorbel::startHandshake():
//      the protocol version and the firmware report asked at once and once a
//      second until the board answers), and pumps the client until both
//      answers arrived or the time-out passed, asking again once a second for
//      an answer still missing (the board's own announcement counts too).
//      The handshake stops with this step.
//   4. Nothing arrived: a message on standard error saying what that usually
//      means (wrong port, wrong baud rate, no Firmata on the board);
//      PROBE_NO_ANSWER.
//   5. Otherwise one line on standard output,
//        "protocol 2.5, firmware NAME 2.5"
//      where a part that did not arrive reads "protocol not reported" or
//      "firmware not reported"; PROBE_ANSWERED.
//   6. With --pins or --check-monitor: the pin survey (BoardSurvey.h), with
//      a fresh time-out. No answer: PROBE_NO_ANSWER; a reply it cannot use:
//      its own status (PROBE_CAPS_TRUNCATED, PROBE_CAPS_UNENDED,
//      PROBE_CAPS_TOO_MANY, PROBE_MAPPING_BAD); each with a message on
//      standard error. Then --pins prints the table of pins (PinTable.h),
//      and --check-monitor one line per part of the monitor's set-up that
//      cannot work and a summary line (MonitorCheck.h).
//   6a. With --i2c-scan: the bus scan (ofI2CScan.h), each answer within the
//      time-out. A board that lists no I2C pins: one line on standard error,
//      PROBE_NO_I2C; one that stops answering: PROBE_NO_ANSWER. Otherwise
//      the grid of the addresses (I2CGrid.h).
//   7. With --watch S: analog reporting on for inputs 0..7, then for S
//      seconds one line "analog I: V" for each input's first reading and for
//      every reading that differs from that input's previous one, in the
//      order they arrived; then reporting off again, so the board does not
//      go on streaming to a port nobody reads, confirmed (ofQuorbel::
//      confirm(), within --timeout) before the port closes: a board that
//      does not confirm it is PROBE_NO_ANSWER.
//   8. PROBE_MONITOR_CANNOT if the check found a part that cannot work,
//      else PROBE_ANSWERED.
// Every wait of the run is one BoardWait's (BoardWait.h): a lost line ends
// it with PROBE_LINK_LOST, and Ctrl-C or SIGTERM with PROBE_INTERRUPTED
// ("firmata-probe: interrupted." on standard error), within a few
// milliseconds, reporting switched off and the port closed as at any end.
// The client's destructor closes the port. Everything the run learns also
// goes into the report, with the exit status and a one-line error.

#include "ProbeOptions.h"
#include "ProbeReport.h"
#include "StopSignals.h"

// Runs the probe; returns a ProbeExit status (also in report.exitStatus).
int runProbe(const ProbeOptions& options, ProbeReport& report, StopSignals& stop);
