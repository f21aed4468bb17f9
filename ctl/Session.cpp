#include "Session.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <utility>

#include <firmata-client/ofCaptureWriter.h>
#include <firmata-client/ofI2CScan.h>
#include <firmata-client/ofNetworkLink.h>
#include <firmata-client/ofSerial.h>

#include "PinSurvey.h"
#include "Readiness.h"

namespace {

// Re-asks a query whose answer is missing this often (a board busy with a
// stream may take a while; one that dropped the question gets it again).
constexpr std::chrono::milliseconds QUERY_REASK_INTERVAL{1000};
// Analog readings kept per input between two looks: more than a pump can
// bring at the shortest sampling interval.
constexpr int ANALOG_READINGS_KEPT = 64;

std::string modeList(const std::vector<PinCapability>& modes) {
    std::string text;
    for (const PinCapability& c : modes) text += (text.empty() ? "" : ", ") + pinModeName(c.mode);
    return text;
}

std::string secondsText(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", s);
    return text;
}

bool serialOnly(const std::vector<PinCapability>& modes) {
    return std::all_of(modes.begin(), modes.end(), [](const PinCapability& c) { return c.mode == MODE_SERIAL; });
}

// Notes the pin state replies that arrive while it lives.
class StateReplies {
public:
    explicit StateReplies(ofQuorbel& board) : board_(board) {
        ofAddListener(board_.pinStateReceivedEvent, this, &StateReplies::onState);
    }
    ~StateReplies() { ofRemoveListener(board_.pinStateReceivedEvent, this, &StateReplies::onState); }
    StateReplies(const StateReplies&) = delete;
    StateReplies& operator=(const StateReplies&) = delete;

    bool has(int pin) const { return in_.count(pin) > 0; }

private:
    void onState(const void*, const int& pin) { in_.insert(pin); }

    ofQuorbel& board_;
    std::set<int> in_;
};

// The changes of input pins, in the order the parser took them: a pin that
// goes up and down within one pump shows both.
class PinChanges {
public:
    explicit PinChanges(ofQuorbel& board) : board_(board) {
        ofAddListener(board_.digitalPinChangedEvent, this, &PinChanges::onChange);
    }
    ~PinChanges() { ofRemoveListener(board_.digitalPinChangedEvent, this, &PinChanges::onChange); }
    PinChanges(const PinChanges&) = delete;
    PinChanges& operator=(const PinChanges&) = delete;

    // (pin, level) since the last take.
    std::vector<std::pair<int, int>> take() { return std::exchange(changes_, {}); }

private:
    void onChange(const void*, const int& pin) { changes_.emplace_back(pin, board_.readDigital(pin)); }

    ofQuorbel& board_;
    std::vector<std::pair<int, int>> changes_;
};

// Notes whether a reply from one I2C address arrived while it lives.
class I2CReplies {
public:
    I2CReplies(ofQuorbel& board, int address) : board_(board), address_(address) {
        ofAddListener(board_.i2cReplyEvent, this, &I2CReplies::onReply);
    }
    ~I2CReplies() { ofRemoveListener(board_.i2cReplyEvent, this, &I2CReplies::onReply); }
    I2CReplies(const I2CReplies&) = delete;
    I2CReplies& operator=(const I2CReplies&) = delete;

    bool in() const { return in_; }

private:
    void onReply(const void*, const ofI2CReply& reply) { in_ = in_ || reply.address == address_; }

    ofQuorbel& board_;
    int address_;
    bool in_ = false;
};

}  // namespace

Session::Session(const CtlOptions& options, Output& output, InterruptWatch& interrupts)
    : options_(options), output_(output), interrupts_(interrupts), pump_(board_, interrupts) {
    ofAddListener(board_.protocolVersionReceivedEvent, this, &Session::onVersion);
    ofAddListener(board_.firmwareReceivedEvent, this, &Session::onFirmware);
    board_.setUseSettleDelay(false);
    board_.setAnalogHistoryMax(ANALOG_READINGS_KEPT);
}

Session::~Session() {
    // What is still queued goes to the driver before the port closes (a
    // port that never opened has nothing, and would say so).
    if (board_.getLinkState() != ofLinkState::closed) board_.update();
    ofRemoveListener(board_.protocolVersionReceivedEvent, this, &Session::onVersion);
    ofRemoveListener(board_.firmwareReceivedEvent, this, &Session::onFirmware);
}

void Session::onVersion(const void*, const int&) { ++versionAnswers_; }
void Session::onFirmware(const void*, const int&) { firmwareKnown_ = true; }

std::string Session::devicePath() const {
    if (ofParseNetworkName(options_.device).kind != ofNetworkName::SERIAL) return options_.device;
    return ofSerialDevicePath(options_.device);
}

double Session::timeoutFor(const Command& c) const {
    return c.timeoutSeconds > 0 ? c.timeoutSeconds : options_.timeoutSeconds;
}

Outcome Session::waitFailed(PumpEnd end, const std::string& what) const {
    switch (end) {
    case PumpEnd::Done: return {};
    case PumpEnd::TimedOut: return {CTL_NO_ANSWER, "no answer from " + devicePath() + " to " + what};
    case PumpEnd::LinkLost:
        return {CTL_NO_DEVICE, "lost the line to " + devicePath() + " (unplugged, reset or closed by the other end)"};
    case PumpEnd::Interrupted: return {CTL_INTERRUPTED, "interrupted"};
    }
    return {};
}

Outcome Session::open() {
    if (!options_.record.empty()) {
        auto capture = std::make_unique<ofCaptureWriter>();
        std::string why;
        if (!capture->open(options_.record, why)) return {CTL_NO_DEVICE, why};
        board_.setLinkCapture(std::move(capture));
    }
    const bool opened = board_.connect(options_.device, options_.baud);
    const std::string path = devicePath();
    // The port's own line above says what went wrong with a network name.
    if (!opened && ofParseNetworkName(options_.device).kind != ofNetworkName::SERIAL)
        return {CTL_NO_DEVICE, "cannot open " + path + " (the line above says why)"};
    switch (board_.getLinkOpenProblem()) {
    case ofSerialOpenProblem::none: break;
    case ofSerialOpenProblem::missing: return {CTL_NO_DEVICE, "cannot open " + path + ": no such device"};
    case ofSerialOpenProblem::inUse: return {CTL_NO_DEVICE, path + " is in use by another program"};
    case ofSerialOpenProblem::notSerialPort: return {CTL_NO_DEVICE, path + " is not a serial port"};
    case ofSerialOpenProblem::refused:
        return {CTL_NO_DEVICE, "cannot open " + path + ": permission denied (join the group that owns it, often dialout)"};
    case ofSerialOpenProblem::speedRefused:
        return {CTL_NO_DEVICE, path + " cannot take " + std::to_string(options_.baud) + " baud (try another --baud)"};
    case ofSerialOpenProblem::unusableName:
        return {CTL_NO_DEVICE, "cannot use " + path + ": the line above names the problem"};
    }
    if (!opened) return {CTL_NO_DEVICE, "cannot open " + path};
    const PumpEnd end = awaitBoard(pump_, ctlAfter(options_.timeoutSeconds));
    if (end == PumpEnd::TimedOut)
        return {CTL_NO_ANSWER, "nothing answers on " + path + " within " + secondsText(options_.timeoutSeconds) +
                                   " s (wrong port or baud rate, or no Firmata on the board?)"};
    return waitFailed(end, "the version request");
}

Outcome Session::sync(double timeout) {
    const int before = versionAnswers_;
    board_.requestProtocolVersion();
    const PumpEnd end = pump_.until([&] { return versionAnswers_ > before; }, ctlAfter(timeout),
                                    [&] { board_.requestProtocolVersion(); }, QUERY_REASK_INTERVAL);
    return waitFailed(end, "the version request");
}

Outcome Session::learnPins(double timeout) {
    if (pinsKnown_) return {};
    PinSurvey survey(board_);
    const SurveyResult result = survey.run(ctlAfter(timeout), false);
    switch (result.outcome) {
    case SurveyOutcome::Complete: pinsKnown_ = true; return {};
    case SurveyOutcome::LinkLost: return waitFailed(PumpEnd::LinkLost, "");
    case SurveyOutcome::NoCapabilityReply:
    case SurveyOutcome::NoMappingReply:
    case SurveyOutcome::BadReply: break;
    }
    return {CTL_NO_ANSWER, devicePath() + ": " + result.message};
}

Outcome Session::checkPin(int pin, int mode) const {
    const int pins = board_.getCapabilityPinCount();
    if (pin >= pins)
        return {CTL_CANNOT, "the board has no pin " + std::to_string(pin) + " (its pins are 0 to " +
                                std::to_string(pins - 1) + ")"};
    const std::vector<PinCapability>& modes = board_.getSupportedModes(pin);
    if (mode < 0) return {};
    if (modes.empty())
        return {CTL_CANNOT, "pin " + std::to_string(pin) + " lists no mode: firmata-ctl sends it nothing"};
    if (serialOnly(modes))
        return {CTL_CANNOT, "pin " + std::to_string(pin) + " cannot be " + pinModeName(mode) + ": it lists " +
                                modeList(modes) + " only (a serial port pin, which may carry this very line)"};
    if (!board_.supportsMode(pin, mode))
        return {CTL_CANNOT, "pin " + std::to_string(pin) + " cannot be " + pinModeName(mode) + ": it lists " +
                                modeList(modes)};
    return {};
}

Outcome Session::checkAnalogInput(int input) const {
    if (board_.getPinForAnalogChannel(input) >= 0) return {};
    const int inputs = board_.getAnalogChannelCount();
    return {CTL_CANNOT, "the board has no analog input a" + std::to_string(input) +
                            (inputs > 0 ? " (its analog inputs are a0 to a" + std::to_string(inputs - 1) + ")"
                                        : " (it lists no analog input)")};
}

Outcome Session::queryStates(const std::vector<int>& pins, double timeout, std::map<int, PinStateAnswer>& states) {
    StateReplies replies(board_);
    const auto missing = [&] {
        std::vector<int> out;
        for (int pin : pins)
            if (!replies.has(pin)) out.push_back(pin);
        return out;
    };
    // Paced: the client asks again what is lost on the way; what it gave
    // up on is asked anew until the time-out.
    for (int pin : pins) board_.askPinState(pin);
    const PumpEnd end = pump_.until([&] { return missing().empty(); }, ctlAfter(timeout),
                                    [&] {
                                        if (board_.getQuestionsPending() > 0) return;
                                        for (int pin : missing()) board_.askPinState(pin);
                                    },
                                    QUERY_REASK_INTERVAL);
    if (end != PumpEnd::Done) {
        const std::vector<int> left = missing();
        return waitFailed(end, "the pin state query for pin " + std::to_string(left.empty() ? pins.front() : left.front()));
    }
    for (int pin : pins)
        states[pin] = {pin, board_.getReportedPinMode(pin), board_.getReportedPinState(pin)};
    return {};
}

Outcome Session::askStates(const std::vector<int>& pins, double timeout, std::map<int, PinStateAnswer>& states) {
    StateReplies replies(board_);
    // No more at once than the board's receive buffer holds, with the
    // version request behind them.
    const std::size_t chunk = std::size_t(std::max(1, (board_.getReceiveBufferBytes() - 1) / 4));
    for (std::size_t from = 0; from < pins.size(); from += chunk) {
        for (std::size_t i = from; i < std::min(pins.size(), from + chunk); ++i) board_.requestPinState(pins[i]);
        Outcome o = sync(timeout);
        if (!o.ok()) return o;
    }
    for (int pin : pins)
        if (replies.has(pin)) states[pin] = {pin, board_.getReportedPinMode(pin), board_.getReportedPinState(pin)};
    return {};
}

Outcome Session::run(const Command& c) {
    switch (c.kind) {
    case CommandKind::Info: return info(c);
    case CommandKind::Mode: return mode(c);
    case CommandKind::Set: return set(c);
    case CommandKind::Pwm:
    case CommandKind::Servo: return pwmOrServo(c);
    case CommandKind::Get: return get(c);
    case CommandKind::State: return state(c);
    case CommandKind::Watch: return watch(c);
    case CommandKind::Wait: return wait(c);
    case CommandKind::Sampling:
        board_.setSamplingInterval(c.samplingMs);
        output_.sampling(c.samplingMs);
        return {};
    case CommandKind::Reset:
        board_.resetBoard();
        output_.reset();
        return {};
    case CommandKind::String:
        board_.writeString(c.text);
        output_.string(c.text);
        return {};
    case CommandKind::I2cScan:
    case CommandKind::I2cGet:
    case CommandKind::I2cSet: return i2c(c);
    case CommandKind::Sleep: return waitFailed(pump_.sleepUntil(ctlAfter(c.sleepSeconds)), "");
    case CommandKind::Run:
    case CommandKind::Shell: break;
    }
    return {CTL_USAGE, "run and shell are not commands of a session"};
}

Outcome Session::info(const Command& c) {
    const double timeout = timeoutFor(c);
    if (!firmwareKnown_) {
        board_.requestFirmware();
        const PumpEnd end = pump_.until([&] { return firmwareKnown_; }, ctlAfter(timeout),
                                        [&] { board_.requestFirmware(); }, QUERY_REASK_INTERVAL);
        // A firmware that does not report itself is said so in the answer.
        if (end != PumpEnd::Done && end != PumpEnd::TimedOut) return waitFailed(end, "");
    }
    PinSurvey survey(board_);
    const SurveyResult result = survey.run(ctlAfter(timeout), true);
    if (result.outcome == SurveyOutcome::LinkLost) return waitFailed(PumpEnd::LinkLost, "");
    if (result.outcome != SurveyOutcome::Complete) return {CTL_NO_ANSWER, devicePath() + ": " + result.message};
    pinsKnown_ = true;
    BoardIdentity id;
    id.protocolKnown = versionAnswers_ > 0;
    id.protocolMajor = board_.getProtocolMajor();
    id.protocolMinor = board_.getProtocolMinor();
    id.firmwareKnown = firmwareKnown_;
    id.firmwareName = board_.getFirmwareName();
    id.firmwareMajor = board_.getFirmwareMajor();
    id.firmwareMinor = board_.getFirmwareMinor();
    output_.info(id, result.pins);
    return {};
}

Outcome Session::mode(const Command& c) {
    const int pin = c.pins.front();
    Outcome o = learnPins(timeoutFor(c));
    if (!o.ok()) return o;
    o = checkPin(pin, c.mode);
    if (!o.ok()) return o;
    board_.setPinMode(pin, c.mode);
    // The mode alone: an input does not go on reporting to nobody, nor does
    // an analog input the firmware switched on with its mode.
    if (c.mode == MODE_INPUT || c.mode == MODE_PULLUP) board_.setPinReporting(pin, REPORT_OFF);
    const int channel = board_.getAnalogChannel(pin);
    if (c.mode == MODE_ANALOG && channel >= 0 && channel < TOTAL_ANALOG_PINS)
        board_.setAnalogReporting(channel, REPORT_OFF);
    output_.modeSet(pin, c.mode);
    return {};
}

Outcome Session::set(const Command& c) {
    const double timeout = timeoutFor(c);
    std::set<int> ports;
    for (const PinValue& w : c.writes) ports.insert(w.pin / 8);
    // The levels of the ports' pins, which the port message carries. A pin
    // the board does not have gets no answer.
    std::vector<int> asked;
    for (int port : ports)
        for (int pin = port * 8; pin < port * 8 + 8; ++pin) asked.push_back(pin);
    std::map<int, PinStateAnswer> states;
    Outcome o = askStates(asked, timeout, states);
    if (!o.ok()) return o;
    // A pin that is an OUTPUT now can be one; any other is checked against
    // what the board says its pins can do.
    const bool allOutputs = std::all_of(c.writes.begin(), c.writes.end(), [&](const PinValue& w) {
        auto it = states.find(w.pin);
        return it != states.end() && it->second.mode == MODE_OUTPUT;
    });
    if (!allOutputs) {
        o = learnPins(timeout);
        if (!o.ok()) return o;
        for (const PinValue& w : c.writes) {
            o = checkPin(w.pin, MODE_OUTPUT);
            if (!o.ok()) return o;
        }
    }
    // Every message of the command in one write.
    ofQuorbel::OutputBatch batch(board_);
    for (const PinValue& w : c.writes)
        if (states[w.pin].mode != MODE_OUTPUT) board_.setPinMode(w.pin, MODE_OUTPUT);
    for (int port : ports) {
        int bits = 0;
        for (int i = 0; i < 8; ++i) {
            const int pin = port * 8 + i;
            auto it = states.find(pin);
            if (it != states.end() && it->second.mode == MODE_OUTPUT && it->second.value) bits |= 1 << i;
            for (const PinValue& w : c.writes)
                if (w.pin == pin) bits = w.value ? bits | (1 << i) : bits & ~(1 << i);
        }
        board_.writeDigitalPort(port, bits);
    }
    output_.written(c.writes);
    return {};
}

Outcome Session::pwmOrServo(const Command& c) {
    const int mode = c.kind == CommandKind::Pwm ? MODE_PWM : MODE_SERVO;
    Outcome o = learnPins(timeoutFor(c));
    if (!o.ok()) return o;
    for (const PinValue& w : c.writes) {
        o = checkPin(w.pin, mode);
        if (!o.ok()) return o;
        if (mode != MODE_PWM) continue;
        int bits = 0;
        for (const PinCapability& cap : board_.getSupportedModes(w.pin))
            if (cap.mode == MODE_PWM) bits = cap.resolution;
        const long largest = bits > 0 && bits < 31 ? (1L << bits) - 1 : 0;
        if (bits > 0 && bits < 31 && w.value > largest)
            return {CTL_CANNOT, "pin " + std::to_string(w.pin) + " takes PWM values 0 to " + std::to_string(largest) +
                                    " (" + std::to_string(bits) + " bits), not " + std::to_string(w.value)};
    }
    ofQuorbel::OutputBatch batch(board_);
    for (const PinValue& w : c.writes) {
        board_.setPinMode(w.pin, mode);
        // Forced: this client has not written the pin before, whatever its
        // table says; pins from 16 on go out as extended analog.
        board_.writeAnalog(w.pin, int(w.value), true);
    }
    output_.written(c.writes);
    return {};
}

Outcome Session::startReading(const std::vector<Item>& items, double timeout, std::map<std::string, long>& values) {
    Outcome o = learnPins(timeout);
    if (!o.ok()) return o;
    std::vector<int> pins;
    for (const Item& item : items) {
        if (item.analog) {
            o = checkAnalogInput(item.number);
            if (!o.ok()) return o;
            pins.push_back(board_.getPinForAnalogChannel(item.number));
        } else {
            o = checkPin(item.number, MODE_INPUT);
            if (!o.ok()) return o;
            pins.push_back(item.number);
        }
    }
    std::map<int, PinStateAnswer> states;
    o = queryStates(pins, timeout, states);
    if (!o.ok()) return o;
    std::map<int, std::uint64_t> readingsBefore;
    for (const Item& item : items) {
        if (item.analog) {
            const int pin = board_.getPinForAnalogChannel(item.number);
            if (states[pin].mode != MODE_ANALOG) {
                o = checkPin(pin, MODE_ANALOG);
                if (!o.ok()) return o;
                board_.setPinMode(pin, MODE_ANALOG);
            }
            readingsBefore[item.number] = board_.getAnalogReadingCount(item.number);
            board_.setAnalogReporting(item.number, REPORT_ON);
            continue;
        }
        // A pull-up input stays one; anything else becomes an input.
        const bool pullup = states[item.number].mode == MODE_PULLUP;
        // The client switches the port's reporting on with either mode.
        board_.setPinMode(item.number, pullup ? MODE_PULLUP : MODE_INPUT);
    }
    // The board sends a port and an analog input at once when their
    // reporting is switched on, before it answers what comes after.
    o = sync(timeout);
    if (!o.ok()) {
        stopReading(items);
        return o;
    }
    const auto haveAll = [&] {
        for (const Item& item : items) {
            if (item.analog ? board_.getAnalogReadingCount(item.number) <= readingsBefore[item.number]
                            : currentValue(item) < 0)
                return false;
        }
        return true;
    };
    // An analog input whose pin was just switched to ANALOG may first be
    // read at the next sampling interval.
    const PumpEnd end = pump_.until(haveAll, ctlAfter(timeout));
    if (end != PumpEnd::Done) {
        stopReading(items);
        std::string missing;
        for (const Item& item : items)
            if (currentValue(item) < 0) missing = item.name();
        return waitFailed(end, "reading " + (missing.empty() ? items.front().name() : missing));
    }
    for (const Item& item : items) values[item.name()] = currentValue(item);
    return {};
}

void Session::stopReading(const std::vector<Item>& items) {
    for (const Item& item : items) {
        if (item.analog) board_.setAnalogReporting(item.number, REPORT_OFF);
        else board_.setPinReporting(item.number, REPORT_OFF);
    }
    board_.update();
}

long Session::currentValue(const Item& item) const {
    return item.analog ? board_.readAnalog(item.number) : board_.readDigital(item.number);
}

Outcome Session::get(const Command& c) {
    std::map<std::string, long> values;
    Outcome o = startReading(c.items, timeoutFor(c), values);
    if (!o.ok()) return o;
    stopReading(c.items);
    std::vector<Reading> readings;
    for (const Item& item : c.items) readings.push_back({item, values[item.name()]});
    output_.readings(readings);
    return {};
}

Outcome Session::state(const Command& c) {
    const double timeout = timeoutFor(c);
    Outcome o = learnPins(timeout);
    if (!o.ok()) return o;
    for (int pin : c.pins) {
        o = checkPin(pin, -1);
        if (!o.ok()) return o;
    }
    std::map<int, PinStateAnswer> states;
    o = queryStates(c.pins, timeout, states);
    if (!o.ok()) return o;
    std::vector<PinStateAnswer> answers;
    for (int pin : c.pins) answers.push_back(states[pin]);
    output_.pinStates(answers);
    return {};
}

// Each item's readings as they come: every reading of an analog input (the
// client counts them), every change of a pin (its event).
Outcome Session::watch(const Command& c) {
    std::map<std::string, long> first;
    Outcome o = startReading(c.items, timeoutFor(c), first);
    if (!o.ok()) return o;
    const CtlClock::time_point start = CtlClock::now();
    const CtlClock::time_point end = c.forSeconds > 0 ? ctlAfter(c.forSeconds) : CtlClock::time_point::max();
    long lines = 0;
    const auto seconds = [&] { return std::chrono::duration<double>(CtlClock::now() - start).count(); };
    const auto show = [&](const Item& item, long value) {
        if (c.count > 0 && lines >= c.count) return;
        output_.watchReading(seconds(), {item, value});
        ++lines;
    };
    std::map<int, std::uint64_t> analogSeen;
    for (const Item& item : c.items) {
        if (item.analog) analogSeen[item.number] = board_.getAnalogReadingCount(item.number);
    }
    PinChanges changes(board_);
    // The first reading of each item, taken as the watch began.
    for (const Item& item : c.items) show(item, first[item.name()]);
    const auto look = [&] {
        for (const auto& [pin, level] : changes.take())
            for (const Item& item : c.items)
                if (!item.analog && item.number == pin) show(item, level);
        for (const Item& item : c.items) {
            if (!item.analog) continue;
            const std::uint64_t count = board_.getAnalogReadingCount(item.number);
            const std::uint64_t fresh = std::min<std::uint64_t>(count - analogSeen[item.number], ANALOG_READINGS_KEPT);
            analogSeen[item.number] = count;
            if (fresh == 0) continue;
            const std::list<int>& history = *board_.getAnalogHistory(item.number);
            std::vector<int> newest(history.begin(), std::next(history.begin(), long(std::min<std::uint64_t>(fresh, history.size()))));
            for (auto it = newest.rbegin(); it != newest.rend(); ++it) show(item, *it);
        }
        return (c.count > 0 && lines >= c.count) || !output_.ok();
    };
    const PumpEnd stop = look() ? PumpEnd::Done : pump_.until(look, end);
    stopReading(c.items);
    // The count, the time and Ctrl-C are the watch's three ends.
    if (stop == PumpEnd::Done || stop == PumpEnd::TimedOut || stop == PumpEnd::Interrupted) return {};
    return waitFailed(stop, "");
}

Outcome Session::wait(const Command& c) {
    std::vector<Item> items;
    for (const Condition& cond : c.conditions) {
        const bool known = std::any_of(items.begin(), items.end(), [&](const Item& i) {
            return i.analog == cond.item.analog && i.number == cond.item.number;
        });
        if (!known) items.push_back(cond.item);
    }
    const double timeout = timeoutFor(c);
    std::map<std::string, long> first;
    Outcome o = startReading(items, timeout, first);
    if (!o.ok()) return o;
    const CtlClock::time_point start = CtlClock::now();
    const auto allHold = [&] {
        return std::all_of(c.conditions.begin(), c.conditions.end(),
                           [&](const Condition& cond) { return cond.holds(currentValue(cond.item)); });
    };
    const PumpEnd end = allHold() ? PumpEnd::Done : pump_.until(allHold, ctlAfter(timeout));
    std::vector<Reading> readings;
    for (const Item& item : items) readings.push_back({item, currentValue(item)});
    stopReading(items);
    if (end == PumpEnd::TimedOut) {
        std::string failing;
        for (const Condition& cond : c.conditions)
            if (!cond.holds(currentValue(cond.item)))
                failing += (failing.empty() ? "" : ", ") + cond.text() + " (now " + std::to_string(currentValue(cond.item)) + ")";
        return {CTL_WAIT_TIMED_OUT, "timed out after " + secondsText(timeout) + " s: " + failing + " did not hold"};
    }
    if (end != PumpEnd::Done) return waitFailed(end, "");
    output_.waited(std::chrono::duration<double>(CtlClock::now() - start).count(), readings);
    return {};
}

Outcome Session::i2c(const Command& c) {
    const double timeout = timeoutFor(c);
    Outcome o = learnPins(timeout);
    if (!o.ok()) return o;
    bool bus = false;
    for (int pin = 0; pin < board_.getCapabilityPinCount(); ++pin) bus = bus || board_.supportsMode(pin, MODE_I2C);
    if (!bus) return {CTL_CANNOT, "the board lists no pin with I2C"};
    if (c.kind == CommandKind::I2cScan) {
        ofI2CScan scan(board_);
        scan.start();
        const PumpEnd end = pump_.until([&] { return !scan.update(); }, CtlClock::time_point::max());
        if (end != PumpEnd::Done) return waitFailed(end, "");
        if (scan.state() != ofI2CScan::State::Done) return {CTL_NO_ANSWER, devicePath() + ": " + scan.problem()};
        output_.i2cDevices(scan.found());
        return {};
    }
    // Turns the bus on; a delay set before stays as it is.
    board_.i2cConfig(0);
    if (c.kind == CommandKind::I2cSet) {
        std::vector<unsigned char> bytes{static_cast<unsigned char>(c.reg)};
        for (int b : c.bytes) bytes.push_back(static_cast<unsigned char>(b));
        board_.i2cWrite(c.address, bytes);
        output_.i2cWritten(c.address, c.reg, c.bytes);
        return {};
    }
    I2CReplies replies(board_, c.address);
    board_.i2cRead(c.address, c.reg, c.byteCount);
    const PumpEnd end = pump_.until([&] { return replies.in(); }, ctlAfter(timeout));
    if (end != PumpEnd::Done) return waitFailed(end, "the I2C read of " + ofI2CHex(c.address));
    const ofI2CReply reply = board_.getLastI2CReply(c.address);
    if (reply.data.empty()) return {CTL_NO_ANSWER, "no I2C device answers at " + ofI2CHex(c.address)};
    output_.i2cBytes(c.address, c.reg, reply.data);
    if (int(reply.data.size()) < c.byteCount)
        return {CTL_NO_ANSWER, ofI2CHex(c.address) + " gave " + std::to_string(reply.data.size()) + " of " +
                                   std::to_string(c.byteCount) + " bytes"};
    return {};
}
