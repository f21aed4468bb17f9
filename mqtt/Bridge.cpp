#include "Bridge.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofCaptureWriter.h>
#include <firmata-client/ofFormat.h>
#include <firmata-client/ofPinTable.h>
#include <firmata-client/ofTime.h>

#include "CommandCheck.h"
#include "OpenFailure.h"
#include "PinRefusal.h"

namespace {

bool has(const std::vector<int>& pins, int pin) { return std::find(pins.begin(), pins.end(), pin) != pins.end(); }

// Retained states go out at QoS 0: a new connection publishes them all again.
constexpr int STATE_QOS = 0;
constexpr int DESCRIPTION_QOS = 1;

}  // namespace

Bridge::Bridge(const MqttOptions& options, ofQuorbel& board, Publish publish, Log log)
    : options_(options), board_(board), publish_(std::move(publish)), log_(std::move(log)),
      topics_(options.prefix, options.name), link_(board_), survey_(board_, BoardSurvey::Scope::Tables) {
    listeners_.push_back(ofAddListener(board_.pinStateReceivedEvent, [this](const int& pin) { statesSeen_.insert(pin); }));
    listeners_.push_back(ofAddListener(board_.questionGivenUpEvent, [this](const ofQuestion&) { ++givenUp_; }));
    listeners_.push_back(ofAddListener(board_.analogPinChangedEvent, [this](const int& input) { onAnalog(input); }));
    listeners_.push_back(ofAddListener(board_.digitalPinChangedEvent, [this](const int& pin) { onDigital(pin); }));
}

double Bridge::now() const { return ofGetElapsedTimeMillis() / 1000.0; }

bool Bridge::open(std::string& why) {
    // The capture first, so that it holds the whole session, as every
    // program opens (openBoardLink()); the link itself through the watch,
    // which follows it from there.
    if (!options_.link.record.empty()) {
        auto capture = std::make_unique<ofCaptureWriter>();
        if (!capture->open(options_.link.record, why)) return false;
        board_.setLinkCapture(std::move(capture));
    }
    board_.setUseSettleDelay(false);
    if (!link_.open(options_.device, options_.link.baud)) {
        why = openFailureText(board_.getLinkOpenProblem(), options_.device, options_.link.baud);
        return false;
    }
    board_.startHandshake();
    // The handshake asks at once: a line where nothing answers is said.
    link_.expectAnswer(NOTHING_ANSWERS_SECONDS);
    setStatus("offline");
    return true;
}

bool Bridge::failed(std::string& message) const {
    message = fatal_;
    return !fatal_.empty();
}

void Bridge::setStatus(const std::string& status) {
    if (status == status_) return;
    status_ = status;
    publish_(topics_.status(), status, true, DESCRIPTION_QOS);
    log_("status " + status);
}

void Bridge::finish() {
    // Said again even when it is offline already: the last word on the
    // topic is this one.
    if (status_ != "offline") log_("status offline");
    status_ = "offline";
    publish_(topics_.status(), status_, true, DESCRIPTION_QOS);
}

void Bridge::tick() {
    followLink();
    switch (phase_) {
    case Phase::Waiting: break;
    case Phase::Asking: checkSurvey(); break;
    case Phase::Querying: askStates(); break;
    case Phase::Configuring: configure(); break;
    case Phase::Ready: flushAnalog(); break;
    }
}

void Bridge::followLink() {
    for (const LinkWatch::News news : link_.update()) {
        // Before the first set-up a restart changes nothing (and the
        // board's announcement crossing the handshake's first question
        // looks like one to the client).
        if (news == LinkWatch::News::Restarted && !everReady_) continue;
        const std::string line = link_.text(news);
        if (!line.empty()) log_(line);
        switch (news) {
        case LinkWatch::News::Gone:
            setStatus("offline");
            phase_ = Phase::Waiting;
            break;
        case LinkWatch::News::Silent:
            setStatus("silent");
            phase_ = Phase::Waiting;
            break;
        case LinkWatch::News::Restarted:
            // It forgot its set-up: set up again at once.
            phase_ = Phase::Waiting;
            waitUntil_ = 0;
            break;
        default: break;
        }
    }
    // A board that answers and is waited for is set up (again): at the
    // start, when it is back or answers again, after a restart.
    if (phase_ == Phase::Waiting && link_.phase() == LinkWatch::Phase::Open &&
        board_.getLinkState() == ofLinkState::answering && now() >= waitUntil_ && fatal_.empty())
        startSurvey();
}

void Bridge::startSurvey() {
    phase_ = Phase::Asking;
    survey_.start();
}

std::string Bridge::pinsProblem() const {
    const int pins = board_.getCapabilityPinCount();
    struct Role {
        const std::vector<int>* pins;
        int mode;
    };
    const Role roles[] = {{&options_.roles.outputs, MODE_OUTPUT},
                          {&options_.roles.inputs, MODE_INPUT},
                          {&options_.roles.pwm, MODE_PWM},
                          {&options_.roles.servos, MODE_SERVO}};
    for (const Role& role : roles)
        for (int pin : *role.pins) {
            if (pin >= pins)
                return "the board has no pin " + ofToString(pin) + " (its pins are 0 to " + ofToString(pins - 1) + ")";
            const std::vector<PinCapability>& modes = board_.getSupportedModes(pin);
            if (modes.empty()) return "pin " + ofToString(pin) + " lists no mode: firmata-mqtt sends it nothing";
            if (board_.isPinOffLimits(pin)) return pinCannotBe(pin, role.mode, modes, true);
            if (!board_.supportsMode(pin, role.mode)) return pinCannotBe(pin, role.mode, modes, false);
        }
    for (int input : options_.roles.analog)
        if (board_.getPinForAnalogChannel(input) < 0) {
            const int inputs = board_.getAnalogChannelCount();
            return "the board has no analog input " + ofToString(input) +
                   (inputs > 0 ? " (its analog inputs are 0 to " + ofToString(inputs - 1) + ")"
                               : " (it lists no analog input)");
        }
    return "";
}

void Bridge::checkSurvey() {
    if (survey_.update()) return;
    if (survey_.state() != BoardSurvey::State::Done) {
        surveyAgainLater(survey_.problem());
        return;
    }
    const std::string problem = pinsProblem();
    if (!problem.empty()) {
        if (!everReady_) {
            fatal_ = problem;
            return;
        }
        log_("the board that answers now cannot take the pins' roles: " + problem);
        setStatus("offline");
        phase_ = Phase::Waiting;
        waitUntil_ = now() + 5.0;
        return;
    }
    // The pins whose states decide the first levels: every pin of an
    // output's port (a digital message writes the whole port), and the PWM
    // and servo pins.
    std::set<int> pins;
    for (int pin : options_.roles.outputs)
        for (int p = pin & ~7; p < (pin & ~7) + 8 && p < board_.getCapabilityPinCount(); ++p)
            if (!board_.isPinOffLimits(p)) pins.insert(p);
    for (int pin : options_.roles.pwm) pins.insert(pin);
    for (int pin : options_.roles.servos) pins.insert(pin);
    statePins_.assign(pins.begin(), pins.end());
    statesSeen_.clear();
    givenUpMark_ = givenUp_;
    phase_ = Phase::Querying;
    // The client paces them: never more in flight than the board's
    // receive buffer holds.
    for (int pin : statePins_) board_.askPinState(pin);
    askStates();
}

void Bridge::askStates() {
    for (int pin : statePins_)
        if (!statesSeen_.count(pin)) {
            if (givenUp_ != givenUpMark_) surveyAgainLater("the board does not answer the pin state queries");
            return;
        }
    setUp();
}

void Bridge::surveyAgainLater(const std::string& why) {
    log_(why + ": asking again in " + ofToString(int(SURVEY_AGAIN_SECONDS)) + " s");
    phase_ = Phase::Waiting;
    waitUntil_ = now() + SURVEY_AGAIN_SECONDS;
}

int Bridge::pwmMaximum(int pin) const {
    for (const PinCapability& c : board_.getSupportedModes(pin))
        if (c.mode == MODE_PWM && c.resolution > 0 && c.resolution < 31) return (1 << c.resolution) - 1;
    return 255;
}

void Bridge::setUp() {
    // The first time, the levels the board holds; after that, what was
    // last commanded (or held from the first time).
    for (int pin : options_.roles.outputs)
        if (!held_.count(pin)) {
            const int mode = board_.getReportedPinMode(pin);
            const long long state = board_.getReportedPinState(pin);
            held_[pin] = (mode == MODE_OUTPUT || mode == MODE_INPUT || mode == MODE_PULLUP) && state >= 0 ? int(state & 1) : 0;
        }
    for (int pin : options_.roles.pwm)
        if (!held_.count(pin)) {
            const long long state = board_.getReportedPinState(pin);
            held_[pin] = board_.getReportedPinMode(pin) == MODE_PWM && state >= 0
                             ? int(std::min<long long>(state, pwmMaximum(pin)))
                             : 0;
        }
    for (int pin : options_.roles.servos)
        if (!held_.count(pin)) {
            const long long state = board_.getReportedPinState(pin);
            if (board_.getReportedPinMode(pin) == MODE_SERVO && state >= 0 && state <= SERVO_ANGLE_MAX)
                held_[pin] = int(state);
        }
    // The set-up, one step per pin, sent STEPS_AT_ONCE at a time, each group
    // followed by a pin state query whose answer says the board has read
    // it, so that the board never has more to read at once than its
    // receive buffer holds.
    steps_.clear();
    nextStep_ = 0;
    if (options_.samplingMs > 0) steps_.push_back([this] { board_.setSamplingInterval(options_.samplingMs); });
    for (int pin : options_.roles.inputs) steps_.push_back([this, pin] { board_.setPinMode(pin, MODE_INPUT); });
    for (int pin : options_.roles.outputs) steps_.push_back([this, pin] { board_.setPinMode(pin, MODE_OUTPUT); });
    // One digital message per port: the bridge's outputs at their held
    // levels, the port's other outputs at the levels the board reported.
    std::set<int> ports;
    for (int pin : options_.roles.outputs) ports.insert(pin >> 3);
    for (int port : ports) {
        int levels = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const int pin = port * 8 + bit;
            int level = 0;
            if (has(options_.roles.outputs, pin))
                level = held_[pin];
            else if (board_.getReportedPinMode(pin) == MODE_OUTPUT && board_.getReportedPinState(pin) > 0)
                level = int(board_.getReportedPinState(pin) & 1);
            levels |= level << bit;
        }
        steps_.push_back([this, port, levels] { board_.writeDigitalPort(port, levels); });
    }
    for (int pin : options_.roles.pwm)
        steps_.push_back([this, pin] {
            board_.setPinMode(pin, MODE_PWM);
            board_.writeAnalog(pin, held_[pin], true);
        });
    for (int pin : options_.roles.servos)
        steps_.push_back([this, pin] {
            board_.setPinMode(pin, MODE_SERVO);
            if (held_.count(pin)) board_.writeAnalog(pin, held_[pin], true);
        });
    // Last, so that the board streams only once everything else is in.
    for (int input : options_.roles.analog)
        steps_.push_back([this, input] {
            board_.setPinMode(board_.getPinForAnalogChannel(input), MODE_ANALOG);
            board_.setAnalogReporting(input, REPORT_ON);
        });
    // The pin whose state query confirms each group: one of the bridge's own.
    confirmPin_ = -1;
    for (const std::vector<int>* pins : {&options_.roles.outputs, &options_.roles.inputs, &options_.roles.pwm,
                                         &options_.roles.servos})
        if (confirmPin_ < 0 && !pins->empty()) confirmPin_ = pins->front();
    if (confirmPin_ < 0 && !options_.roles.analog.empty())
        confirmPin_ = board_.getPinForAnalogChannel(options_.roles.analog.front());
    confirming_ = false;
    phase_ = Phase::Configuring;
    configure();
}

void Bridge::configure() {
    if (confirming_) {
        // The pin state query behind the group is answered in order, after
        // the board has read the whole group.
        if (statesSeen_.count(confirmPin_)) {
            confirming_ = false;
        } else {
            if (givenUp_ != givenUpMark_) surveyAgainLater("the board did not answer after its set-up");
            return;
        }
    }
    if (nextStep_ == steps_.size()) {
        setUpDone();
        return;
    }
    {
        ofQuorbel::OutputBatch batch(board_);
        for (int n = 0; n < STEPS_AT_ONCE && nextStep_ < steps_.size(); ++n) steps_[nextStep_++]();
    }
    if (confirmPin_ < 0) return;
    statesSeen_.erase(confirmPin_);
    givenUpMark_ = givenUp_;
    confirming_ = board_.askPinState(confirmPin_);
}

void Bridge::setUpDone() {
    steps_.clear();
    phase_ = Phase::Ready;
    const bool first = !everReady_;
    everReady_ = true;
    digitalPublished_.clear();
    for (auto& entry : analog_) entry.second = Analog{};
    log_(first ? "the board answers: " + board_.getFirmwareName() + " " + ofToString(board_.getFirmwareMajor()) + "." +
                     ofToString(board_.getFirmwareMinor()) + ", pins set up"
               : "pins set up again");
    setStatus("online");
    publish_(topics_.board(), boardJson(identity(), options_.roles), true, DESCRIPTION_QOS);
    if (first) publishDiscovery();
    publishStates();
}

BoardIdentity Bridge::identity() const {
    BoardIdentity b;
    b.device = options_.device;
    b.firmwareName = board_.getFirmwareName();
    b.firmwareMajor = board_.getFirmwareMajor();
    b.firmwareMinor = board_.getFirmwareMinor();
    b.protocolMajor = board_.getProtocolMajor();
    b.protocolMinor = board_.getProtocolMinor();
    b.pinCount = board_.getCapabilityPinCount();
    return b;
}

void Bridge::publishDigital(int pin, int value) {
    digitalPublished_[pin] = value;
    publish_(topics_.digital(pin), ofToString(value), true, STATE_QOS);
}

void Bridge::publishAnalog(int input, int value) {
    Analog& a = analog_[input];
    a.published = value;
    a.publishedAt = now();
    a.pending = false;
    publish_(topics_.analog(input), ofToString(value), true, STATE_QOS);
}

void Bridge::publishStates() {
    if (phase_ != Phase::Ready) return;
    for (int pin : options_.roles.outputs) publishDigital(pin, held_[pin]);
    for (int pin : options_.roles.inputs) {
        const int value = board_.readDigital(pin);
        if (value >= 0) publishDigital(pin, value);
    }
    for (int pin : options_.roles.pwm) publish_(topics_.pwm(pin), ofToString(held_[pin]), true, STATE_QOS);
    for (int pin : options_.roles.servos)
        if (held_.count(pin)) publish_(topics_.servo(pin), ofToString(held_[pin]), true, STATE_QOS);
    for (int input : options_.roles.analog) {
        const int value = board_.readAnalog(input);
        if (value >= 0) publishAnalog(input, value);
    }
}

void Bridge::onDigital(int pin) {
    if (phase_ != Phase::Ready || !has(options_.roles.inputs, pin)) return;
    const int value = board_.readDigital(pin);
    if (value >= 0) publishDigital(pin, value);
}

void Bridge::onAnalog(int input) {
    if (phase_ != Phase::Ready || !has(options_.roles.analog, input)) return;
    const int value = board_.readAnalog(input);
    Analog& a = analog_[input];
    if (a.published >= 0 && std::abs(value - a.published) < options_.deadband) return;
    if (now() - a.publishedAt >= options_.minIntervalMs / 1000.0)
        publishAnalog(input, value);
    else
        a.pending = true;
}

void Bridge::flushAnalog() {
    for (int input : options_.roles.analog) {
        Analog& a = analog_[input];
        const int value = board_.readAnalog(input);
        if (value < 0) continue;
        // The first reading raises no event: it is published here.
        if (a.published < 0 || (a.pending && now() - a.publishedAt >= options_.minIntervalMs / 1000.0)) {
            if (a.published < 0 || std::abs(value - a.published) >= options_.deadband)
                publishAnalog(input, value);
            else
                a.pending = false;
        }
    }
    for (int pin : options_.roles.inputs)
        if (!digitalPublished_.count(pin) && board_.readDigital(pin) >= 0) publishDigital(pin, board_.readDigital(pin));
}

void Bridge::publishAll() {
    if (!status_.empty()) publish_(topics_.status(), status_, true, DESCRIPTION_QOS);
    if (!everReady_) return;
    publish_(topics_.board(), boardJson(identity(), options_.roles), true, DESCRIPTION_QOS);
    publishDiscovery();
    publishStates();
}

void Bridge::publishDiscovery() {
    if (!options_.discovery || !everReady_) return;
    std::vector<std::pair<int, int>> maxima;
    for (int pin : options_.roles.pwm) maxima.emplace_back(pin, pwmMaximum(pin));
    for (const RetainedMessage& m :
         discoveryConfigs(options_.discoveryPrefix, options_.name, topics_, identity(), options_.roles, maxima))
        publish_(m.topic, m.payload, true, DESCRIPTION_QOS);
}

void Bridge::heardConfig(const std::string& topic, const std::string& payload, bool retained) {
    if (!options_.discovery || !retained || payload.empty()) return;
    const std::vector<std::string> mine = discoveryTopics(options_.discoveryPrefix, options_.name, options_.roles);
    if (std::find(mine.begin(), mine.end(), topic) != mine.end()) return;
    publish_(topic, "", true, DESCRIPTION_QOS);
    log_("removed the discovery config " + topic + ": no pin of this bridge has that role now");
}

void Bridge::refuse(const std::string& topic, const std::string& payload, const std::string& why) {
    // The payload as received, cut short and with control characters
    // shown as '?', so the line stays one line.
    std::string shown = payload.substr(0, 64);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    if (payload.size() > 64) shown += "...";
    const std::string line = topic + " \"" + shown + "\": refused: " + why;
    publish_(topics_.error(), line, false, STATE_QOS);
    log_(line);
}

void Bridge::command(const std::string& topic, const std::string& payload) {
    Topics::Command parsed;
    std::string why;
    if (!topics_.parseCommand(topic, parsed, why)) {
        refuse(topic, payload, why);
        return;
    }
    const CheckedCommand checked =
        checkCommand(parsed, payload, options_.roles, [this](int pin) { return pwmMaximum(pin); });
    if (!checked.ok) {
        refuse(topic, payload, checked.why);
        return;
    }
    if (phase_ != Phase::Ready) {
        refuse(topic, payload, "the board is not online (" + (status_.empty() ? std::string("offline") : status_) + ")");
        return;
    }
    // Forced: a command always reaches the line, also one that repeats the
    // last value (the board may have been changed by hand since).
    const bool sent = parsed.kind == Topics::Kind::Digital ? board_.writeDigital(parsed.pin, checked.value, true)
                                                           : board_.writeAnalog(parsed.pin, checked.value, true);
    if (!sent) {
        // The line took nothing (stalled, or lost this very moment): the
        // state stays what it was.
        refuse(topic, payload, "the board's line did not take it");
        return;
    }
    held_[parsed.pin] = checked.value;
    switch (parsed.kind) {
    case Topics::Kind::Digital: publishDigital(parsed.pin, checked.value); break;
    case Topics::Kind::Pwm: publish_(topics_.pwm(parsed.pin), ofToString(checked.value), true, STATE_QOS); break;
    case Topics::Kind::Servo: publish_(topics_.servo(parsed.pin), ofToString(checked.value), true, STATE_QOS); break;
    }
}
