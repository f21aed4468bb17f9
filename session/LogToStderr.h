#pragma once
// LogToStderr: while it lives, the kit's and the board client's lines (the
// serial port listing among them) go to standard error instead of standard
// output, so that standard output holds a console program's answers alone.
// The listing's lines (notices) keep no level prefix, as on standard output;
// every other line keeps its "OF_ERROR: "-style prefix. Gone, the default
// sink is back.
//
//     int main() {
//         LogToStderr logToStderr;   // before the client prints anything
//         ofQuorbel board;
//         ...
//     }
//
// --quiet (quietKit(), LinkOptions.h) silences these lines whatever the sink.

class LogToStderr {
public:
    LogToStderr();
    ~LogToStderr();
    LogToStderr(const LogToStderr&) = delete;
    LogToStderr& operator=(const LogToStderr&) = delete;
};
