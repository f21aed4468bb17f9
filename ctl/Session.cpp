#include "Session.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include <firmata-client/ofI2CScan.h>
#include <firmata-client/ofPinTable.h>

#include "BoardSurvey.h"
#include "OpenFailure.h"
#include "PinRefusal.h"

namespace {

// Re-asks a query whose answer is missing this often (a board busy with a
// stream may take a while; one that dropped the question gets it again).
constexpr double QUERY_REASK_SECONDS = 1.0;
// Analog readings kept per input between two looks: more than a pump can
// bring at the shortest sampling interval.
constexpr int ANALOG_READINGS_KEPT = 64;

// Notes the pin state replies that arrive while it lives.
class StateReplies {
public:
    explicit StateReplies(ofQuorbel& board)
        : listener_(ofAddListener(board.pinStateReceivedEvent, [this](const int& pin) { in_.insert(pin); })) {}

    bool has(int pin) const { return in_.count(pin) > 0; }

private:
    std::set<int> in_;
    ofEventListener listener_;
};

// The changes of input pins, in the order the parser took them: a pin that
// goes up and down within one pump shows both.
class PinChanges {
public:
    explicit PinChanges(ofQuorbel& board)
        : listener_(ofAddListener(board.digitalPinChangedEvent,
                                  [this, &board](const int& pin) { changes_.emplace_back(pin, board.readDigital(pin)); })) {}

    // (pin, level) since the last take.
    std::vector<std::pair<int, int>> take() { return std::exchange(changes_, {}); }

private:
    std::vector<std::pair<int, int>> changes_;
    ofEventListener listener_;
};

// Notes whether a reply from one I2C address arrived while it lives.
class I2CReplies {
public:
    I2CReplies(ofQuorbel& board, int address)
        : listener_(ofAddListener(board.i2cReplyEvent,
                                  [this, address](const ofI2CReply& reply) { in_ = in_ || reply.address == address; })) {}

    bool in() const { return in_; }

private:
    bool in_ = false;
    ofEventListener listener_;
};

}  // namespace

Session::Session(const CtlOptions& options, Output& output, StopSignals& stop)
    : options_(options), output_(output), wait_(board_, stop), answers_(board_) {
    board_.setUseSettleDelay(false);
    board_.setAnalogHistoryMax(ANALOG_READINGS_KEPT);
}

Session::~Session() {
    // What is still queued goes to the driver before the port closes (a
    // port that never opened has nothing, and would say so).
    if (board_.getLinkState() != ofLinkState::closed) board_.update();
}

std::string Session::devicePath() const { return deviceShownAs(options_.device); }

double Session::timeoutFor(const Command& c) const {
    return c.timeoutSeconds > 0 ? c.timeoutSeconds : options_.timeoutSeconds;
}

Outcome Session::waitFailed(WaitEnd end, const std::string& what) const {
    switch (end) {
    case WaitEnd::Done: return {};
    case WaitEnd::TimedOut: return {CTL_NO_ANSWER, "no answer from " + devicePath() + " to " + what};
    case WaitEnd::LinkLost:
        return {CTL_NO_DEVICE, "lost the line to " + devicePath() + " (unplugged, reset or closed by the other end)"};
    case WaitEnd::Stopped: return {CTL_INTERRUPTED, "interrupted"};
    }
    return {};
}

Outcome Session::open() {
    const LinkOpening opening = openBoardLink(board_, options_.device, options_);
    if (!opening.opened) return {CTL_NO_DEVICE, opening.why};
    const WaitEnd end = wait_.untilAnswering(waitAfter(options_.timeoutSeconds));
    if (end == WaitEnd::TimedOut)
        return {CTL_NO_ANSWER, "nothing answers on " + devicePath() + " within " + secondsText(options_.timeoutSeconds) +
                                   " s (wrong port or baud rate, or no Firmata on the board?)"};
    return waitFailed(end, "the version request");
}

Outcome Session::sync(double timeout) {
    const std::uint64_t before = answers_.versionAnswers();
    board_.requestProtocolVersion();
    const WaitEnd end = wait_.until([&] { return answers_.versionAnswers() > before; }, waitAfter(timeout),
                                    [&] { board_.requestProtocolVersion(); }, QUERY_REASK_SECONDS);
    return waitFailed(end, "the version request");
}

Outcome Session::survey(bool withStates, double timeout, std::vector<PinInfo>* pins) {
    BoardSurvey survey(board_, withStates ? BoardSurvey::Scope::TablesAndStates : BoardSurvey::Scope::Tables,
                       timeout);
    survey.start();
    // The survey keeps its own time-out.
    const WaitEnd end = wait_.until([&] { return !survey.update(); }, WAIT_FOREVER);
    if (end != WaitEnd::Done) return waitFailed(end, "");
    if (survey.state() != BoardSurvey::State::Done) return {CTL_NO_ANSWER, devicePath() + ": " + survey.problem()};
    pinsKnown_ = true;
    if (pins) *pins = survey.pins();
    return {};
}

Outcome Session::learnPins(double timeout) {
    if (pinsKnown_) return {};
    return survey(false, timeout, nullptr);
}

Outcome Session::checkPin(int pin, int mode) const {
    const int pins = board_.getCapabilityPinCount();
    if (pin >= pins)
        return {CTL_CANNOT, "the board has no pin " + std::to_string(pin) + " (its pins are 0 to " +
                                std::to_string(pins - 1) + ")"};
    const std::vector<PinCapability>& modes = board_.getSupportedModes(pin);
    if (mode < 0) return {};
    // The client sends such a pin nothing.
    if (board_.isPinOffLimits(pin)) {
        if (modes.empty())
            return {CTL_CANNOT, "pin " + std::to_string(pin) + " lists no mode: firmata-ctl sends it nothing"};
        return {CTL_CANNOT, pinCannotBe(pin, mode, modes, true)};
    }
    if (!board_.supportsMode(pin, mode))
        return {CTL_CANNOT, pinCannotBe(pin, mode, modes, false)};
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
    const WaitEnd end = wait_.until([&] { return missing().empty(); }, waitAfter(timeout),
                                    [&] {
                                        if (board_.getQuestionsPending() > 0) return;
                                        for (int pin : missing()) board_.askPinState(pin);
                                    },
                                    QUERY_REASK_SECONDS);
    if (end != WaitEnd::Done) {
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

Outcome Session::run(const Command& c, const std::string& line) {
    // What the command sends must have reached the board before its answer
    // is written; a watch (of pins, of an encoder, of a serial port)
    // streams, and confirms when it ends.
    const bool streams =
        c.kind == CommandKind::Watch || c.kind == CommandKind::EncoderWatch || c.kind == CommandKind::SerialRead;
    if (!streams) output_.hold();
    dirty_ = false;
    const Outcome o = dispatch(c);
    // A command that only asked sent nothing to confirm, and a board that
    // did not answer or a line that is gone will not confirm.
    if (dirty_ && o.status != CTL_NO_ANSWER && o.status != CTL_NO_DEVICE) {
        const Outcome confirmed = confirmSent(line, timeoutFor(c));
        if (!confirmed.ok() && (o.ok() || o.status == CTL_INTERRUPTED)) {
            output_.drop();
            return confirmed;
        }
    }
    output_.release();
    return o;
}

Outcome Session::confirmSent(const std::string& line, double timeout) {
    if (board_.confirm(timeout)) return {};
    if (board_.isLinkLost()) return waitFailed(WaitEnd::LinkLost, "");
    return {CTL_NO_ANSWER, "no answer from " + devicePath() + " confirming \"" + line + "\" within " +
                               secondsText(timeout) + " s: what it sent may not have reached the board"};
}

Outcome Session::dispatch(const Command& c) {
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
        dirty_ = true;
        board_.setSamplingInterval(c.samplingMs);
        output_.sampling(c.samplingMs);
        return {};
    case CommandKind::Reset:
        dirty_ = true;
        board_.resetBoard();
        output_.reset();
        return {};
    case CommandKind::String:
        dirty_ = true;
        board_.writeString(c.text);
        output_.string(c.text);
        return {};
    case CommandKind::I2cScan:
    case CommandKind::I2cGet:
    case CommandKind::I2cSet: return i2c(c);
    case CommandKind::OneWireSearch: return oneWireSearch(c);
    case CommandKind::OneWireTemp: return oneWireTemp(c);
    case CommandKind::Dht: return dht(c);
    case CommandKind::StepperMove:
    case CommandKind::StepperTo:
    case CommandKind::StepperStop: return stepper(c);
    case CommandKind::EncoderWatch: return encoderWatch(c);
    case CommandKind::SerialWrite: return serialWrite(c);
    case CommandKind::SerialRead: return serialRead(c);
    case CommandKind::I2cDump: return i2cDump(c);
    case CommandKind::I2cStop: return i2cStop(c);
    case CommandKind::Report: return report(c);
    case CommandKind::Sleep: return waitFailed(wait_.sleepUntil(waitAfter(c.sleepSeconds)), "");
    case CommandKind::Run:
    case CommandKind::Shell: break;
    }
    return {CTL_USAGE, "run and shell are not commands of a session"};
}

Outcome Session::info(const Command& c) {
    const double timeout = timeoutFor(c);
    if (!answers_.firmware()) {
        board_.requestFirmware();
        const WaitEnd end = wait_.until([&] { return answers_.firmware(); }, waitAfter(timeout),
                                        [&] { board_.requestFirmware(); }, QUERY_REASK_SECONDS);
        // A firmware that does not report itself is said so in the answer.
        if (end != WaitEnd::Done && end != WaitEnd::TimedOut) return waitFailed(end, "");
    }
    std::vector<PinInfo> pins;
    const Outcome o = survey(true, timeout, &pins);
    if (!o.ok()) return o;
    output_.info(answers_.identity(), board_.getFeatures(), pins);
    return {};
}

Outcome Session::mode(const Command& c) {
    const int pin = c.pins.front();
    Outcome o = learnPins(timeoutFor(c));
    if (!o.ok()) return o;
    o = checkPin(pin, c.mode);
    if (!o.ok()) return o;
    dirty_ = true;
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
    dirty_ = true;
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
    dirty_ = true;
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
    dirty_ = true;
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
    const WaitEnd end = wait_.until(haveAll, waitAfter(timeout));
    if (end != WaitEnd::Done) {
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
    dirty_ = true;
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
    const double timeout = timeoutFor(c);
    Outcome o = learnPins(timeout);
    if (!o.ok()) return o;
    // A pin that drives something is read with the pin state query and
    // keeps its mode; the others are made inputs and read.
    std::vector<int> digital;
    for (const Item& item : c.items) {
        if (item.analog) continue;
        o = checkPin(item.number, -1);
        if (!o.ok()) return o;
        digital.push_back(item.number);
    }
    std::map<int, PinStateAnswer> states;
    if (!digital.empty()) {
        o = queryStates(digital, timeout, states);
        if (!o.ok()) return o;
    }
    const auto driven = [&](const Item& item) {
        if (item.analog) return false;
        const int mode = states[item.number].mode;
        return mode == MODE_OUTPUT || mode == MODE_PWM || mode == MODE_SERVO;
    };
    std::vector<Item> inputs;
    std::map<std::string, long> values;
    for (const Item& item : c.items) {
        if (driven(item)) values[item.name()] = long(states[item.number].value);
        else inputs.push_back(item);
    }
    if (!inputs.empty()) {
        o = startReading(inputs, timeout, values);
        if (!o.ok()) return o;
        stopReading(inputs);
    }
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
    const WaitTime start = waitNow();
    const WaitTime end = c.forSeconds > 0 ? waitAfter(c.forSeconds) : WAIT_FOREVER;
    long lines = 0;
    const auto seconds = [&] { return waitSecondsSince(start); };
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
    // The handshake asks a board that sends nothing of its own (digital
    // inputs report only their changes), so a board that stops answering
    // goes silent whatever is watched.
    const bool handshaking = board_.isHandshaking();
    board_.startHandshake();
    silentSaid_ = false;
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
        followLiveness();
        return (c.count > 0 && lines >= c.count) || !output_.ok();
    };
    const WaitEnd stop = look() ? WaitEnd::Done : wait_.until(look, end);
    if (!handshaking) board_.stopHandshake();
    stopReading(c.items);
    // The count, the time and Ctrl-C are the watch's three ends.
    if (stop == WaitEnd::Done || stop == WaitEnd::TimedOut || stop == WaitEnd::Stopped) return {};
    return waitFailed(stop, "");
}

void Session::followLiveness() {
    const ofLinkState state = board_.getLinkState();
    if (state == ofLinkState::silent && !silentSaid_) {
        std::fprintf(stderr, "firmata-ctl: silent: nothing from %s for %g s\n", devicePath().c_str(),
                     board_.getSilenceSeconds());
        silentSaid_ = true;
    } else if (state == ofLinkState::answering && silentSaid_) {
        std::fprintf(stderr, "firmata-ctl: back: %s answers again\n", devicePath().c_str());
        silentSaid_ = false;
    }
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
    const WaitTime start = waitNow();
    const auto allHold = [&] {
        return std::all_of(c.conditions.begin(), c.conditions.end(),
                           [&](const Condition& cond) { return cond.holds(currentValue(cond.item)); });
    };
    const WaitEnd end = allHold() ? WaitEnd::Done : wait_.until(allHold, waitAfter(timeout));
    std::vector<Reading> readings;
    for (const Item& item : items) readings.push_back({item, currentValue(item)});
    stopReading(items);
    if (end == WaitEnd::TimedOut) {
        std::string failing;
        for (const Condition& cond : c.conditions)
            if (!cond.holds(currentValue(cond.item)))
                failing += (failing.empty() ? "" : ", ") + cond.text() + " (now " + std::to_string(currentValue(cond.item)) + ")";
        return {CTL_WAIT_TIMED_OUT, "timed out after " + secondsText(timeout) + " s: " + failing + " did not hold"};
    }
    if (end != WaitEnd::Done) return waitFailed(end, "");
    output_.waited(waitSecondsSince(start), readings);
    return {};
}

std::string Session::secondsText(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", s);
    return text;
}

Outcome Session::learnI2CBus(double timeout) {
    Outcome o = learnPins(timeout);
    if (!o.ok()) return o;
    bool bus = false;
    for (int pin = 0; pin < board_.getCapabilityPinCount(); ++pin) bus = bus || board_.supportsMode(pin, MODE_I2C);
    if (!bus) return {CTL_CANNOT, "the board lists no pin with I2C"};
    return {};
}

Outcome Session::i2c(const Command& c) {
    const double timeout = timeoutFor(c);
    Outcome o = learnI2CBus(timeout);
    if (!o.ok()) return o;
    if (c.kind == CommandKind::I2cScan) {
        ofI2CScan scan(board_);
        dirty_ = true;
        scan.start();
        const WaitEnd end = wait_.until([&] { return !scan.update(); }, WAIT_FOREVER);
        if (end != WaitEnd::Done) return waitFailed(end, "");
        if (scan.state() != ofI2CScan::State::Done) return {CTL_NO_ANSWER, devicePath() + ": " + scan.problem()};
        output_.i2cDevices(scan.found());
        return {};
    }
    // Turns the bus on; a delay set before stays as it is.
    dirty_ = true;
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
    const WaitEnd end = wait_.until([&] { return replies.in(); }, waitAfter(timeout));
    if (end != WaitEnd::Done) return waitFailed(end, "the I2C read of " + ofI2CHex(c.address));
    const ofI2CReply reply = board_.getLastI2CReply(c.address);
    if (reply.data.empty()) return {CTL_NO_ANSWER, "no I2C device answers at " + ofI2CHex(c.address)};
    output_.i2cBytes(c.address, c.reg, reply.data);
    if (int(reply.data.size()) < c.byteCount)
        return {CTL_NO_ANSWER, ofI2CHex(c.address) + " gave " + std::to_string(reply.data.size()) + " of " +
                                   std::to_string(c.byteCount) + " bytes"};
    return {};
}

Outcome Session::report(const Command& c) {
    Outcome o = learnPins(timeoutFor(c));
    if (!o.ok()) return o;
    std::vector<Item> items = c.items;
    for (const Item& item : items) {
        o = item.analog ? checkAnalogInput(item.number) : checkPin(item.number, -1);
        if (!o.ok()) return o;
    }
    dirty_ = true;
    ofQuorbel::OutputBatch batch(board_);
    if (c.all) {
        for (int pin = 0; pin < board_.getCapabilityPinCount(); ++pin) {
            const int channel = board_.getAnalogChannel(pin);
            if (channel >= 0 && channel < TOTAL_ANALOG_PINS) board_.setAnalogReporting(channel, REPORT_OFF);
        }
        for (int port = 0; port * 8 < board_.getCapabilityPinCount() && port < TOTAL_PORTS; ++port)
            board_.setPortReporting(port, REPORT_OFF);
    }
    // A pin's reporting is its port's: the protocol switches ports.
    for (const Item& item : items) {
        if (item.analog) board_.setAnalogReporting(item.number, REPORT_OFF);
        else board_.setPortReporting(item.number / 8, REPORT_OFF);
    }
    output_.reportedOff(items, c.all);
    return {};
}

Outcome Session::i2cStop(const Command& c) {
    const double timeout = timeoutFor(c);
    Outcome o = learnPins(timeout);
    if (!o.ok()) return o;
    dirty_ = true;
    if (!c.all) {
        board_.i2cStopReading(c.address);
        output_.i2cStopped({c.address});
        return {};
    }
    // Every address the board answers on: a continuous read sends once
    // each sampling interval. A stop for each, until none answers any more
    // (or the firmware's eight reads have each had one: a stop for an
    // address none reads ends the first read of the list).
    const double listen = std::min(timeout, std::max(0.5, 2.0 * board_.getSamplingInterval() / 1000.0));
    std::set<int> heard;
    const ofEventListener replies =
        ofAddListener(board_.i2cReplyEvent, [&heard](const ofI2CReply& reply) { heard.insert(reply.address); });
    std::vector<int> stopped;
    for (int round = 0; round < I2C_CONTINUOUS_READS_MAX; ++round) {
        heard.clear();
        const WaitEnd end = wait_.sleepUntil(waitAfter(listen));
        if (end != WaitEnd::Done) return waitFailed(end, "");
        if (heard.empty()) break;
        ofQuorbel::OutputBatch batch(board_);
        for (int address : heard) {
            board_.i2cStopReading(address);
            if (std::find(stopped.begin(), stopped.end(), address) == stopped.end()) stopped.push_back(address);
        }
    }
    output_.i2cStopped(stopped);
    return {};
}

Outcome Session::i2cDump(const Command& c) {
    const double timeout = timeoutFor(c);
    Outcome o = learnI2CBus(timeout);
    if (!o.ok()) return o;
    dirty_ = true;
    board_.i2cConfig(0);
    std::vector<unsigned char> data;
    // Reads of at most I2C_READ_MAX registers, each asked when the one
    // before has come.
    for (int reg = c.reg; reg < c.reg + c.byteCount;) {
        const int count = std::min(I2C_READ_MAX, c.reg + c.byteCount - reg);
        std::vector<unsigned char> got;
        bool in = false;
        const ofEventListener replies = ofAddListener(board_.i2cReplyEvent, [&](const ofI2CReply& r) {
            if (r.address != c.address || r.reg != reg) return;
            got = r.data;
            in = true;
        });
        board_.askI2CRead(c.address, reg, count);
        const WaitEnd end = wait_.until([&] { return in; }, waitAfter(timeout));
        if (end != WaitEnd::Done) return waitFailed(end, "the I2C read of " + ofI2CHex(c.address) + " at " + ofI2CHex(reg));
        if (got.empty()) return {CTL_NO_ANSWER, "no I2C device answers at " + ofI2CHex(c.address)};
        if (int(got.size()) < count)
            return {CTL_NO_ANSWER, ofI2CHex(c.address) + " gave " + std::to_string(got.size()) + " of " +
                                       std::to_string(count) + " bytes from register " + ofI2CHex(reg)};
        data.insert(data.end(), got.begin(), got.end());
        reg += count;
    }
    output_.i2cDump(c.address, c.reg, data);
    return {};
}
