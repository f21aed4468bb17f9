#include "Probe.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <list>

#include "ofQuorbel.h"
#include "ofTime.h"

namespace {

using Clock = std::chrono::steady_clock;

// Pause between two pumps: short against the line's pace (a 57600-baud
// line delivers about 6 bytes per millisecond, the client's buffer takes
// thousands), long enough not to spin.
constexpr int PUMP_INTERVAL_MS = 5;
// Pause before the questions are asked again while an answer is missing.
constexpr auto REASK_INTERVAL = std::chrono::seconds(1);

Clock::time_point after(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void pumpOnce(ofQuorbel& board) {
    board.update();
    ofSleepMillis(PUMP_INTERVAL_MS);
}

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

    bool any() const { return protocol_ || firmware_; }
    bool both() const { return protocol_ && firmware_; }

    std::string describe() const {
        // With protocol 2.5 in and no firmware report this gives "protocol 2.5, firmware not
        // reported".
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
    explicit AnalogWatch(ofQuorbel& board) : board_(board) {
        ofAddListener(board_.analogPinChangedEvent, this, &AnalogWatch::onChanged);
    }
    ~AnalogWatch() { ofRemoveListener(board_.analogPinChangedEvent, this, &AnalogWatch::onChanged); }
    AnalogWatch(const AnalogWatch&) = delete;
    AnalogWatch& operator=(const AnalogWatch&) = delete;

    // Prints the first reading of inputs that have not been shown yet.
    void afterPump() {
        for (int pin = 0; pin < TOTAL_ANALOG_PINS; ++pin) {
            int value = board_.readAnalog(pin);
            if (!shown_[pin] && value >= 0) show(pin, value);
        }
    }

private:
    void onChanged(const void*, const int& pin) {
        if (pin < 0 || pin >= TOTAL_ANALOG_PINS) return;
        const std::list<int>& history = *board_.getAnalogHistory(pin);
        if (!shown_[pin] && history.size() >= 2) show(pin, *std::next(history.begin()));
        show(pin, history.front());
    }

    void show(int pin, int value) {
        shown_[pin] = true;
        std::printf("analog %d: %d\n", pin, value);
        std::fflush(stdout);
    }

    ofQuorbel& board_;
    std::array<bool, TOTAL_ANALOG_PINS> shown_{};
};

void setAllAnalogReporting(ofQuorbel& board, int value) {
    for (int pin = 0; pin < TOTAL_ANALOG_PINS; ++pin) board.setAnalogReporting(pin, value);
}

void explainLinkLost(const ProbeOptions& o) {
    std::cerr << "firmata-probe: lost the line to " << probeDevicePath(o.device) << ".\n"
              << "  The device hung up or went away: was the board unplugged or reset?\n";
}

// Returns false when the line was lost during the watch.
bool watch(ofQuorbel& board, double seconds) {
    std::printf("watching analog inputs 0..%d for %g s\n", TOTAL_ANALOG_PINS - 1, seconds);
    std::fflush(stdout);
    AnalogWatch analog(board);
    setAllAnalogReporting(board, REPORT_ON);
    const Clock::time_point end = after(seconds);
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
    std::cerr << "firmata-probe: cannot open " << probeDevicePath(o.device) << ".\n"
              << "  Is the board plugged in, and is this its device? The ports present are listed above.\n"
              << "  A name without \"/\" is looked up under /dev/: give a USB board the name COM2 with\n"
              << "  the udev rule shipped in share/firmata-monitor/, or pass its tty path (/dev/ttyACM0).\n"
              << "  Permission denied? Join the group that owns the device (often dialout).\n";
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

}  // namespace

std::string probeDevicePath(const std::string& device) {
    return device.find('/') == std::string::npos ? "/dev/" + device : device;
}

int runProbe(const ProbeOptions& o) {
    ofQuorbel board;
    board.setUseSettleDelay(o.settle);
    const bool opened = board.connect(o.device, o.baud);
    if (!opened) {
        explainNoPort(o);
        return PROBE_NO_PORT;
    }
    // The port's listing leaves its last entry without a line break (when
    // the open fails, the port's error line follows it on the same line).
    if (!ofSerialPortNames().empty()) std::printf("\n");
    std::printf("probing %s at %d baud\n", probeDevicePath(o.device).c_str(), o.baud);
    std::fflush(stdout);

    Answers answers(board);
    if (o.settle) {
        std::printf("waiting %g s for the board to settle\n", ofQuorbel::SETTLE_SECONDS);
        std::fflush(stdout);
        while (!board.isReady()) pumpOnce(board);
    }

    const Clock::time_point deadline = after(o.timeoutSeconds);
    Clock::time_point nextAsk = Clock::now();
    while (!answers.both() && Clock::now() < deadline) {
        if (Clock::now() >= nextAsk) {
            board.requestProtocolVersion();
            board.requestFirmware();
            nextAsk = Clock::now() + REASK_INTERVAL;
        }
        pumpOnce(board);
        if (board.isLinkLost()) {
            explainLinkLost(o);
            return PROBE_LINK_LOST;
        }
    }
    if (!answers.any()) {
        explainNoAnswer(o);
        return PROBE_NO_ANSWER;
    }
    std::printf("%s\n", answers.describe().c_str());
    std::fflush(stdout);

    if (o.watchSeconds > 0.0 && !watch(board, o.watchSeconds)) {
        explainLinkLost(o);
        return PROBE_LINK_LOST;
    }
    return PROBE_ANSWERED;
}
