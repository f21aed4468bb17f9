#include "Probe.h"

#include <array>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <list>
#include <memory>

#include "I2CGrid.h"
#include "MonitorCheck.h"
#include "PinSurvey.h"
#include <firmata-client/ofPinTable.h>
#include "ProbePacing.h"
#include <firmata-client/ofCaptureWriter.h>
#include <firmata-client/ofI2CScan.h>
#include <firmata-client/ofNetworkLink.h>
#include <firmata-client/ofQuorbel.h>

namespace {
// --watch shows analog inputs 0..7, as the monitor does by default.
constexpr int WATCHED_ANALOG_INPUTS = 8;

using Clock = ProbeClock;

// Notes which answers the board gave. Listens on the client's events for its
// own lifetime.
class Answers {
public:
    explicit Answers(ofQuorbel& board) : board_(board) {
        ofAddListener(board_.protocolVersionReceivedEvent, this, &Answers::onProtocol);
        ofAddListener(board_.firmwareReceivedEvent, this, &Answers::onFirmware);
    }
    ~Answers() {
        ofRemoveListener(board_.protocolVersionReceivedEvent, this, &Answers::onProtocol);
        ofRemoveListener(board_.firmwareReceivedEvent, this, &Answers::onFirmware);
    }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;

    bool protocol() const { return protocol_; }
    bool firmware() const { return firmware_; }
    bool any() const { return protocol_ || firmware_; }
    bool both() const { return protocol_ && firmware_; }

    // The answers into the report.
    void record(ProbeReport& report) const {
        report.protocolKnown = protocol_;
        report.protocolMajor = board_.getProtocolMajor();
        report.protocolMinor = board_.getProtocolMinor();
        report.firmwareKnown = firmware_;
        report.firmwareName = board_.getFirmwareName();
        report.firmwareMajor = board_.getFirmwareMajor();
        report.firmwareMinor = board_.getFirmwareMinor();
    }

    std::string describe() const {
        std::string text = "protocol ";
        text += protocol_ ? std::to_string(board_.getProtocolMajor()) + "." + std::to_string(board_.getProtocolMinor())
                          : "not reported";
        text += ", firmware ";
        text += firmware_ ? board_.getFirmwareName() + " " + std::to_string(board_.getFirmwareMajor()) + "." +
                                std::to_string(board_.getFirmwareMinor())
                          : "not reported";
        return text;
    }

private:
    void onProtocol(const void*, const int&) { protocol_ = true; }
    void onFirmware(const void*, const int&) { firmware_ = true; }

    ofQuorbel& board_;
    bool protocol_ = false;
    bool firmware_ = false;
};

// Prints analog readings as they change. The client raises
// analogPinChangedEvent only for a reading that differs from the previous
// one, so an input's first reading is printed from its history after the
// pump; if that first reading was already followed by a different one within
// the same pump, the event prints the older one first, so no change is lost
// and the order stays that of arrival.
class AnalogWatch {
public:
    // Each reading shown is also appended to `shown`.
    AnalogWatch(ofQuorbel& board, std::vector<std::pair<int, int>>& shown) : board_(board), log_(shown) {
        ofAddListener(board_.analogPinChangedEvent, this, &AnalogWatch::onChanged);
    }
    ~AnalogWatch() { ofRemoveListener(board_.analogPinChangedEvent, this, &AnalogWatch::onChanged); }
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
    void onChanged(const void*, const int& pin) {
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
};

void setAllAnalogReporting(ofQuorbel& board, int value) {
    for (int pin = 0; pin < WATCHED_ANALOG_INPUTS; ++pin) board.setAnalogReporting(pin, value);
}

bool isNetworkName(const std::string& device) { return ofParseNetworkName(device).kind != ofNetworkName::SERIAL; }

void explainLinkLost(const ProbeOptions& o) {
    std::cerr << "firmata-probe: lost the line to " << probeDevicePath(o.device) << ".\n";
    if (isNetworkName(o.device))
        std::cerr << "  The connection failed or was closed (the line above says how): is the board, or the\n"
                  << "  serial server in front of it, running and listening at that address and port?\n";
    else
        std::cerr << "  The device hung up or went away: was the board unplugged or reset?\n";
}

// Returns false when the line was lost during the watch.
bool watch(ofQuorbel& board, double seconds, std::vector<std::pair<int, int>>& readings) {
    std::printf("watching analog inputs 0..%d for %g s\n", WATCHED_ANALOG_INPUTS - 1, seconds);
    std::fflush(stdout);
    AnalogWatch analog(board, readings);
    setAllAnalogReporting(board, REPORT_ON);
    const Clock::time_point end = probeAfter(seconds);
    while (Clock::now() < end) {
        board.update();
        if (board.isLinkLost()) return false;
        analog.afterPump();
        ofSleepMillis(PUMP_INTERVAL_MS);
    }
    setAllAnalogReporting(board, REPORT_OFF);
    return true;
}

void explainNoPort(const ProbeOptions& o) {
    if (isNetworkName(o.device)) {
        std::cerr << "firmata-probe: cannot open " << o.device << ": the line above names the problem.\n"
                  << "  Network names are tcp://HOST:PORT (a board that listens) and\n"
                  << "  tcp-listen://[ADDR]:PORT (a board that connects out); PORT is 1 to 65535.\n";
        return;
    }
    std::cerr << "firmata-probe: cannot open " << probeDevicePath(o.device) << ".\n"
              << "  Is the board plugged in, and is this its device? The ports present are listed above.\n"
              << "  A name without \"/\" is looked up under /dev/: give a USB board the name COM2 with\n"
              << "  the udev rule shipped in share/firmata-monitor/, or pass its tty path (/dev/ttyACM0).\n"
              << "  Permission denied? Join the group that owns the device (often dialout).\n";
}

void explainNotSerialPort(const ProbeOptions& o) {
    std::cerr << "firmata-probe: " << probeDevicePath(o.device) << " is not a serial port.\n"
              << "  A board is reached through a terminal device such as /dev/ttyACM0 or /dev/ttyUSB0;\n"
              << "  the ports present are listed above.\n";
}

void explainInUse(const ProbeOptions& o) {
    std::cerr << "firmata-probe: " << probeDevicePath(o.device) << " is in use by another program.\n"
              << "  One program at a time talks to a board (a monitor or another probe has it open):\n"
              << "  close that one first.\n";
}

void explainNoAnswer(const ProbeOptions& o) {
    std::cerr << "firmata-probe: no answer from " << probeDevicePath(o.device) << " within " << o.timeoutSeconds
              << " s.\n"
              << "  The port opened, but nothing answered the protocol version and firmware requests.\n"
              << "  This usually means one of:\n"
              << "    - wrong port: the board is on another device (see the list above);\n"
              << "    - wrong baud rate: the firmware talks at another speed than " << o.baud
              << " (try --baud);\n"
              << "    - no Firmata on the board: load a Firmata firmware onto it;\n"
              << "    - the board is still starting: try a longer --timeout, or --settle.\n";
}

// The pin survey failed: says why on standard error; returns the exit status.
int explainSurvey(const ProbeOptions& o, const SurveyResult& s) {
    const std::string device = probeDevicePath(o.device);
    std::cerr << "firmata-probe: " << device << ": " << s.message << ".\n";
    switch (s.outcome) {
    case SurveyOutcome::NoCapabilityReply:
    case SurveyOutcome::NoMappingReply:
        std::cerr << "  The board answered the version requests but not this query within " << o.timeoutSeconds
                  << " s.\n"
                  << "  Its firmware may be built without the pin queries, or still busy: try a longer --timeout.\n";
        return PROBE_NO_ANSWER;
    case SurveyOutcome::LinkLost: explainLinkLost(o); return PROBE_LINK_LOST;
    case SurveyOutcome::BadReply: break;
    case SurveyOutcome::Complete: return PROBE_ANSWERED;
    }
    switch (s.problem) {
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

// --i2c-scan: the scan, pumped until it ends, then the grid. Returns the
// exit status (PROBE_ANSWERED to go on).
int scanI2C(ofQuorbel& board, const ProbeOptions& o, ProbeReport& report) {
    report.i2cAsked = true;
    const std::string device = probeDevicePath(o.device);
    const auto fail = [&report](int status, const std::string& error) {
        report.exitStatus = status;
        report.error = error;
        return status;
    };
    ofI2CScan scan(board, I2C_SCAN_FIRST, I2C_SCAN_LAST, o.timeoutSeconds);
    scan.start();
    while (scan.update()) {
        pumpOnce(board);
        if (board.isLinkLost()) {
            explainLinkLost(o);
            return fail(PROBE_LINK_LOST, "lost the line to " + device);
        }
    }
    report.i2cFound = scan.found();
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

std::string probeDevicePath(const std::string& device) {
    return device.find('/') == std::string::npos ? "/dev/" + device : device;
}

int runProbe(const ProbeOptions& o, ProbeReport& report) {
    report.device = probeDevicePath(o.device);
    auto fail = [&report](int status, const std::string& error) {
        report.exitStatus = status;
        report.error = error;
        return status;
    };
    ofQuorbel board;
    if (!o.record.empty()) {
        auto capture = std::make_unique<ofCaptureWriter>();
        std::string error;
        if (!capture->open(o.record, error)) {
            std::fprintf(stderr, "firmata-probe: %s\n", error.c_str());
            return fail(PROBE_NO_CAPTURE, error);
        }
        board.setLinkCapture(std::move(capture));
    }
    board.setUseSettleDelay(o.settle);
    const bool opened = board.connect(o.device, o.baud);
    // A file or /dev/null may open, but nothing there will ever answer.
    if (board.getLinkOpenProblem() == ofSerialOpenProblem::notSerialPort) {
        explainNotSerialPort(o);
        return fail(PROBE_NO_PORT, report.device + " is not a serial port");
    }
    if (!opened && board.getLinkOpenProblem() == ofSerialOpenProblem::inUse) {
        explainInUse(o);
        return fail(PROBE_NO_PORT, report.device + " is in use by another program");
    }
    if (!opened) {
        explainNoPort(o);
        return fail(PROBE_NO_PORT, "cannot open " + report.device);
    }
    // The baud rate does not apply to a board on the network.
    if (ofParseNetworkName(report.device).kind == ofNetworkName::SERIAL)
        std::printf("probing %s at %d baud\n", report.device.c_str(), o.baud);
    else
        std::printf("probing %s\n", report.device.c_str());
    std::fflush(stdout);

    Answers answers(board);
    // Listening from the start: a reply that comes early counts too.
    const bool survey = o.pins || o.checkMonitor;
    std::unique_ptr<PinSurvey> pins;
    if (survey) pins = std::make_unique<PinSurvey>(board);
    if (o.settle) {
        std::printf("waiting %g s for the board to settle\n", ofQuorbel::SETTLE_SECONDS);
        std::fflush(stdout);
        while (!board.isReady()) pumpOnce(board);
    }

    const Clock::time_point deadline = probeAfter(o.timeoutSeconds);
    // The client's handshake asks for both at once, and again once a second
    // until the board answers; an answer still missing after that is asked
    // for again at the same pace.
    board.startHandshake();
    Clock::time_point nextAsk = Clock::now() + REASK_INTERVAL;
    while (!answers.both() && Clock::now() < deadline) {
        pumpOnce(board);
        if (board.isLinkLost()) {
            explainLinkLost(o);
            return fail(PROBE_LINK_LOST, "lost the line to " + report.device);
        }
        if (board.getLinkState() != ofLinkState::answering) {
            nextAsk = Clock::now() + REASK_INTERVAL;
        } else if (Clock::now() >= nextAsk && !answers.both()) {
            const ofQuorbel::OutputBatch whole(board);
            if (!answers.protocol()) board.requestProtocolVersion();
            if (!answers.firmware()) board.requestFirmware();
            nextAsk = Clock::now() + REASK_INTERVAL;
        }
    }
    // What follows (the survey, the watch) asks for itself.
    board.stopHandshake();
    if (!answers.any()) {
        explainNoAnswer(o);
        return fail(PROBE_NO_ANSWER, "no answer from " + report.device);
    }
    answers.record(report);
    std::printf("%s\n", answers.describe().c_str());
    std::fflush(stdout);

    bool monitorCan = true;
    if (survey) {
        SurveyResult s = pins->run(probeAfter(o.timeoutSeconds), o.pins);
        if (s.outcome != SurveyOutcome::Complete) return fail(explainSurvey(o, s), s.message);
        report.surveyed = true;
        report.withStates = o.pins;
        report.pins = s.pins;
        if (o.pins) {
            std::fputs(formatPinTable(s.pins).c_str(), stdout);
            std::fflush(stdout);
            if (!s.missingStates.empty()) {
                std::cerr << "firmata-probe: no state reply for " << s.missingStates.size() << " of " << s.pins.size()
                          << " pins (shown as ?), first pin " << s.missingStates.front() << ".\n";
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
        const int status = scanI2C(board, o, report);
        if (status != PROBE_ANSWERED) return status;
    }

    if (o.watchSeconds > 0.0) {
        report.watched = true;
        if (!watch(board, o.watchSeconds, report.watch)) {
            explainLinkLost(o);
            return fail(PROBE_LINK_LOST, "lost the line to " + report.device);
        }
    }
    if (!monitorCan) return fail(PROBE_MONITOR_CANNOT, "a part of the monitor's set-up cannot work on this board");
    return PROBE_ANSWERED;
}
