#include "Probe.h"

#include <array>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <list>
#include <memory>

#include <firmata-client/ofI2CScan.h>
#include <firmata-client/ofNetworkLink.h>
#include <firmata-client/ofPinTable.h>
#include <firmata-client/ofQuorbel.h>

#include "BoardAnswers.h"
#include "BoardSurvey.h"
#include "BoardWait.h"
#include "I2CGrid.h"
#include "MonitorCheck.h"
#include "OpenFailure.h"

namespace {
// --watch shows analog inputs 0..7, as the monitor does by default.
constexpr int WATCHED_ANALOG_INPUTS = 8;
// Pause between two pumps: short against the line's pace (a 57600-baud
// line delivers about 6 bytes per millisecond, the client's buffer takes
// thousands), long enough not to spin.
constexpr int PUMP_PAUSE_MS = 5;
// Pause before a question is asked again while its answer is missing.
constexpr double REASK_SECONDS = 1.0;

// "protocol 2.5, firmware NAME 2.5", a part that did not arrive "not
// reported".
std::string describe(const BoardIdentity& id) {
    std::string text = "protocol ";
    text += id.protocolKnown ? std::to_string(id.protocolMajor) + "." + std::to_string(id.protocolMinor)
                             : "not reported";
    text += ", firmware ";
    text += id.firmwareKnown ? id.firmwareName + " " + std::to_string(id.firmwareMajor) + "." +
                                   std::to_string(id.firmwareMinor)
                             : "not reported";
    return text;
}

// "features SERVO I2C ONEWIRE ...", or "features none".
std::string describeFeatures(const std::vector<int>& features) {
    std::string text = "features";
    for (int mode : features) text += " " + pinModeName(mode);
    return features.empty() ? text + " none" : text;
}

// Prints analog readings as they change. The client raises
// analogPinChangedEvent only for a reading that differs from the previous
// one, so an input's first reading is printed from its history after the
// pump; if that first reading was already followed by a different one within
// the same pump, the event prints the older one first, so no change is lost
// and the order stays that of arrival.
class AnalogWatch {
public:
    // Each reading shown is also appended to `shown`.
    AnalogWatch(ofQuorbel& board, std::vector<std::pair<int, int>>& shown)
        : board_(board),
          log_(shown),
          listener_(ofAddListener(board.analogPinChangedEvent, [this](const int& pin) { onChanged(pin); })) {}
    AnalogWatch(const AnalogWatch&) = delete;
    AnalogWatch& operator=(const AnalogWatch&) = delete;

    // Prints the first reading of inputs that have not been shown yet.
    void afterPump() {
        for (int pin = 0; pin < WATCHED_ANALOG_INPUTS; ++pin) {
            int value = board_.readAnalog(pin);
            if (!shown_[pin] && value >= 0) show(pin, value);
        }
    }

private:
    void onChanged(int pin) {
        if (pin < 0 || pin >= WATCHED_ANALOG_INPUTS) return;
        const std::list<int>& history = *board_.getAnalogHistory(pin);
        if (!shown_[pin] && history.size() >= 2) show(pin, *std::next(history.begin()));
        show(pin, history.front());
    }

    void show(int pin, int value) {
        shown_[pin] = true;
        log_.emplace_back(pin, value);
        std::printf("analog %d: %d\n", pin, value);
        std::fflush(stdout);
    }

    ofQuorbel& board_;
    std::vector<std::pair<int, int>>& log_;
    std::array<bool, WATCHED_ANALOG_INPUTS> shown_{};
    ofEventListener listener_;
};

void setAllAnalogReporting(ofQuorbel& board, int value) {
    for (int pin = 0; pin < WATCHED_ANALOG_INPUTS; ++pin) board.setAnalogReporting(pin, value);
}

bool isNetworkName(const std::string& device) { return ofParseNetworkName(device).kind != ofNetworkName::SERIAL; }

void explainLinkLost(const ProbeOptions& o) {
    std::cerr << "firmata-probe: lost the line to " << deviceShownAs(o.device) << ".\n";
    if (isNetworkName(o.device))
        std::cerr << "  The connection failed or was closed (the line above says how): is the board, or the\n"
                  << "  serial server in front of it, running and listening at that address and port?\n";
    else
        std::cerr << "  The device hung up or went away: was the board unplugged or reset?\n";
}

// Until the time is up, or why the watch ended earlier.
WaitEnd watch(BoardWait& wait, double seconds, std::vector<std::pair<int, int>>& readings) {
    ofQuorbel& board = wait.board();
    std::printf("watching analog inputs 0..%d for %g s\n", WATCHED_ANALOG_INPUTS - 1, seconds);
    std::fflush(stdout);
    AnalogWatch analog(board, readings);
    setAllAnalogReporting(board, REPORT_ON);
    const WaitEnd end = wait.sleepUntil(waitAfter(seconds), [&] { analog.afterPump(); });
    if (end != WaitEnd::LinkLost) setAllAnalogReporting(board, REPORT_OFF);
    return end;
}

// The device did not open: the words every program uses, then what to try.
void explainNoPort(const ProbeOptions& o, ofSerialOpenProblem problem, const std::string& why) {
    std::cerr << "firmata-probe: " << why << ".\n";
    if (ofParseNetworkName(o.device).kind != ofNetworkName::SERIAL) {
        std::cerr << "  Network names are tcp://HOST:PORT (a board that listens) and\n"
                  << "  tcp-listen://[ADDR]:PORT (a board that connects out); PORT is 1 to 65535.\n";
        return;
    }
    switch (problem) {
    case ofSerialOpenProblem::notSerialPort:
        std::cerr << "  A board is reached through a terminal device such as /dev/ttyACM0 or /dev/ttyUSB0;\n"
                  << "  the ports present are listed above.\n";
        return;
    case ofSerialOpenProblem::inUse:
        std::cerr << "  One program at a time talks to a board (a monitor or another probe has it open):\n"
                  << "  close that one first.\n";
        return;
    case ofSerialOpenProblem::speedRefused:
        std::cerr << "  The firmware's usual speed is 57600 baud.\n";
        return;
    default: break;
    }
    std::cerr << "  Is the board plugged in, and is this its device? The ports present are listed above.\n"
              << "  A name without \"/\" is looked up under /dev/: give a USB board the name COM2 with\n"
              << "  the udev rule shipped in share/firmata-monitor/, or pass its tty path (/dev/ttyACM0).\n"
              << "  Permission denied? Join the group that owns the device (often dialout).\n";
}

void explainNoAnswer(const ProbeOptions& o) {
    std::cerr << "firmata-probe: no answer from " << deviceShownAs(o.device) << " within " << o.timeoutSeconds
              << " s.\n"
              << "  The port opened, but nothing answered the protocol version and firmware requests.\n"
              << "  This usually means one of:\n"
              << "    - wrong port: the board is on another device (see the list above);\n"
              << "    - wrong baud rate: the firmware talks at another speed than " << o.baud
              << " (try --baud);\n"
              << "    - no Firmata on the board: load a Firmata firmware onto it;\n"
              << "    - the board is still starting: try a longer --timeout, or --settle.\n";
}

// The pin survey ended without its answers: says why on standard error;
// returns the exit status.
int explainSurvey(const ProbeOptions& o, const BoardSurvey& survey) {
    std::cerr << "firmata-probe: " << deviceShownAs(o.device) << ": " << survey.problem() << ".\n";
    if (survey.state() == BoardSurvey::State::NoAnswer) {
        std::cerr << "  The board answered the version requests but not this query within " << o.timeoutSeconds
                  << " s.\n"
                  << "  Its firmware may be built without the pin queries, or still busy: try a longer --timeout.\n";
        return PROBE_NO_ANSWER;
    }
    switch (survey.replyProblem()) {
    case ReplyProblem::TooManyPins:
        std::cerr << "  The probe, like the monitor, keeps tables for " << TOTAL_PINS
                  << " pins; this board cannot be described.\n";
        return PROBE_CAPS_TOO_MANY;
    case ReplyProblem::NoTerminators:
        std::cerr << "  Each pin's list of modes must end with 7F: the firmware does not speak this query as\n"
                  << "  expected.\n";
        return PROBE_CAPS_UNENDED;
    case ReplyProblem::BadMapping:
        std::cerr << "  The firmware's two replies disagree, or the line garbled one: try again.\n";
        return PROBE_MAPPING_BAD;
    case ReplyProblem::Truncated:
    case ReplyProblem::BadPinState:  // a pin state is never a survey problem
    case ReplyProblem::None: break;
    }
    std::cerr << "  The reply was damaged on its way (a noisy line, or a board that restarted while\n"
              << "  answering): try again.\n";
    return PROBE_CAPS_TRUNCATED;
}

// Prints the check's findings; returns whether every part can work.
bool printMonitorCheck(const std::vector<MonitorPart>& parts) {
    size_t cannot = 0;
    for (const MonitorPart& part : parts) {
        if (part.ok) continue;
        ++cannot;
        std::printf("monitor check: %s cannot work: %s\n", part.name.c_str(), part.why.c_str());
    }
    if (cannot == 0)
        std::printf("monitor check: all %zu parts of the monitor's set-up can work on this board\n", parts.size());
    else
        std::printf("monitor check: %zu of %zu parts of the monitor's set-up cannot work on this board\n", cannot,
                    parts.size());
    std::fflush(stdout);
    return cannot == 0;
}

// How a run ends when a wait ended for a reason other than its own: the
// line lost or a stop signal. Says so on standard error; returns the exit
// status.
int explainWaitEnd(const ProbeOptions& o, WaitEnd end, ProbeReport& report) {
    report.exitStatus = end == WaitEnd::Stopped ? PROBE_INTERRUPTED : PROBE_LINK_LOST;
    if (end == WaitEnd::Stopped) {
        std::cerr << "firmata-probe: interrupted.\n";
        report.error = "interrupted";
    } else {
        explainLinkLost(o);
        report.error = "lost the line to " + report.device;
    }
    return report.exitStatus;
}

// --i2c-scan: the scan, pumped until it ends, then the grid. Returns the
// exit status (PROBE_ANSWERED to go on).
int scanI2C(BoardWait& wait, const ProbeOptions& o, ProbeReport& report) {
    report.i2cAsked = true;
    const std::string& device = report.device;
    const auto fail = [&report](int status, const std::string& error) {
        report.exitStatus = status;
        report.error = error;
        return status;
    };
    ofI2CScan scan(wait.board(), I2C_SCAN_FIRST, I2C_SCAN_LAST, o.timeoutSeconds);
    scan.start();
    const WaitEnd end = wait.until([&] { return !scan.update(); }, WAIT_FOREVER);
    report.i2cFound = scan.found();
    if (end != WaitEnd::Done) return explainWaitEnd(o, end, report);
    if (scan.state() == ofI2CScan::State::NoI2CPins) {
        std::cerr << "firmata-probe: " << device << ": the board lists no I2C pins, so there is no I2C bus to scan.\n";
        return fail(PROBE_NO_I2C, "the board lists no I2C pins");
    }
    if (scan.answered() > 0) {
        report.i2cScanned = true;
        report.i2cFirst = scan.first();
        report.i2cLast = scan.first() + scan.answered() - 1;
    }
    if (scan.state() == ofI2CScan::State::NoAnswer) {
        std::cerr << "firmata-probe: " << device << ": " << scan.problem() << " within " << o.timeoutSeconds
                  << " s.\n";
        return fail(PROBE_NO_ANSWER, scan.problem());
    }
    std::fputs(formatI2CGrid(scan.first(), scan.last(), scan.found()).c_str(), stdout);
    std::fflush(stdout);
    return PROBE_ANSWERED;
}

}  // namespace

int runProbe(const ProbeOptions& o, ProbeReport& report, StopSignals& stop) {
    report.device = deviceShownAs(o.device);
    auto fail = [&report](int status, const std::string& error) {
        report.exitStatus = status;
        report.error = error;
        return status;
    };
    ofQuorbel board;
    board.setUseSettleDelay(o.settle);
    // What is no serial port at all (a file, /dev/null) does not open: nothing
    // there would ever answer.
    const LinkOpening opening = openBoardLink(board, o.device, o);
    if (opening.captureRefused) {
        std::fprintf(stderr, "firmata-probe: %s\n", opening.why.c_str());
        return fail(PROBE_NO_CAPTURE, opening.why);
    }
    if (!opening.opened) {
        explainNoPort(o, opening.problem, opening.why);
        return fail(PROBE_NO_PORT, opening.why);
    }
    // The baud rate does not apply to a board on the network.
    if (ofParseNetworkName(report.device).kind == ofNetworkName::SERIAL)
        std::printf("probing %s at %d baud\n", report.device.c_str(), o.baud);
    else
        std::printf("probing %s\n", report.device.c_str());
    std::fflush(stdout);

    BoardWait wait(board, stop, PUMP_PAUSE_MS);
    BoardAnswers answers(board);
    // Listening from the start: a reply that comes early counts too.
    const bool surveyed = o.pins || o.checkMonitor;
    std::unique_ptr<BoardSurvey> survey;
    if (surveyed)
        survey = std::make_unique<BoardSurvey>(
            board, o.pins ? BoardSurvey::Scope::TablesAndStates : BoardSurvey::Scope::Tables, o.timeoutSeconds);
    if (o.settle) {
        std::printf("waiting %g s for the board to settle\n", ofQuorbel::SETTLE_SECONDS);
        std::fflush(stdout);
        const WaitEnd end = wait.until([&] { return board.isReady(); }, WAIT_FOREVER);
        if (end != WaitEnd::Done) return explainWaitEnd(o, end, report);
    }

    // The client's handshake asks for both at once, and again once a second
    // until the board answers; an answer still missing after that is asked
    // for again at the same pace, a second after the board began answering.
    board.startHandshake();
    WaitTime nextAsk = waitAfter(REASK_SECONDS);
    const auto answered = [&] {
        if (answers.both()) return true;
        if (board.getLinkState() != ofLinkState::answering) {
            nextAsk = waitAfter(REASK_SECONDS);
        } else if (waitNow() >= nextAsk) {
            const ofQuorbel::OutputBatch whole(board);
            if (!answers.protocol()) board.requestProtocolVersion();
            if (!answers.firmware()) board.requestFirmware();
            nextAsk = waitAfter(REASK_SECONDS);
        }
        return false;
    };
    const WaitEnd asked = wait.until(answered, waitAfter(o.timeoutSeconds));
    // What follows (the survey, the watch) asks for itself.
    board.stopHandshake();
    if (asked == WaitEnd::LinkLost || asked == WaitEnd::Stopped) return explainWaitEnd(o, asked, report);
    if (!answers.any()) {
        explainNoAnswer(o);
        return fail(PROBE_NO_ANSWER, "no answer from " + report.device);
    }
    report.identity = answers.identity();
    std::printf("%s\n", describe(report.identity).c_str());
    std::fflush(stdout);

    bool monitorCan = true;
    if (surveyed) {
        survey->start();
        // The survey keeps its own time-out.
        const WaitEnd end = wait.until([&] { return !survey->update(); }, WAIT_FOREVER);
        if (end != WaitEnd::Done) return explainWaitEnd(o, end, report);
        if (survey->state() != BoardSurvey::State::Done) return fail(explainSurvey(o, *survey), survey->problem());
        report.surveyed = true;
        report.withStates = o.pins;
        report.pins = survey->pins();
        report.features = board.getFeatures();
        std::printf("%s\n", describeFeatures(report.features).c_str());
        std::fflush(stdout);
        if (o.pins) {
            std::fputs(formatPinTable(report.pins).c_str(), stdout);
            std::fflush(stdout);
            const std::vector<int> missing = survey->missingStates();
            if (!missing.empty()) {
                std::cerr << "firmata-probe: no state reply for " << missing.size() << " of " << report.pins.size()
                          << " pins (shown as ?), first pin " << missing.front() << ".\n";
            }
        }
        if (o.checkMonitor) {
            report.checked = true;
            // The monitor's set-up as its pin options give it (by default
            // the one it has without options).
            report.monitorCheck = checkMonitorSetup(o.monitorSetup, board);
            monitorCan = printMonitorCheck(report.monitorCheck);
        }
    }

    if (o.i2cScan) {
        const int status = scanI2C(wait, o, report);
        if (status != PROBE_ANSWERED) return status;
    }

    if (o.watchSeconds > 0.0) {
        report.watched = true;
        const WaitEnd end = watch(wait, o.watchSeconds, report.watch);
        // The reports switched off must reach the board before the port
        // closes, or it streams on into the next program's session.
        const bool confirmed = end == WaitEnd::LinkLost || board.confirm(o.timeoutSeconds);
        if (end != WaitEnd::Done) return explainWaitEnd(o, end, report);
        if (!confirmed) {
            std::cerr << "firmata-probe: " << report.device << " did not confirm within " << o.timeoutSeconds
                      << " s that its analog reports were switched off.\n";
            return fail(PROBE_NO_ANSWER, "no confirmation from " + report.device + " that its reports are off");
        }
    }
    if (!monitorCan) return fail(PROBE_MONITOR_CANNOT, "a part of the monitor's set-up cannot work on this board");
    return PROBE_ANSWERED;
}
