#pragma once
// The exit statuses of firmata-ctl, the same for every command, so that a
// script or a test rig can tell the cases apart (written in --help too).

enum CtlExit {
    CTL_DONE = 0,          // the command (every command of a script) was done
    CTL_WAIT_TIMED_OUT = 1,  // wait: --timeout passed before the conditions held
    CTL_NO_DEVICE = 2,     // the device cannot be opened (missing, in use, not a
                           // serial port), the capture file cannot be made, or
                           // the link was lost
    CTL_NO_ANSWER = 3,     // nothing answers: the board did not answer the
                           // version request or a query within --timeout
    CTL_CANNOT = 4,        // the board cannot do it: no such pin or analog
                           // input, or the pin lacks the mode
    CTL_USAGE = 64,        // bad usage: unknown command, bad PIN=VALUE, bad
                           // script line (EX_USAGE)
    CTL_INTERRUPTED = 130, // Ctrl-C (SIGINT) or SIGTERM ended a command other
                           // than watch, as the shell reports a process the
                           // signal ended (128 + 2)
};
