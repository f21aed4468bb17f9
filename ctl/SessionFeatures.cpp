// Session: the commands of the configurable firmware's features (onewire,
// dht, stepper, encoder, serial). Each checks first that the board has the
// feature (some pin lists its mode) and that the pins it names list it:
// CTL_CANNOT otherwise, naming what the board has, and nothing is sent.

#include "Session.h"

#include <algorithm>
#include <cstdio>

#include <firmata-client/ofDS18B20.h>

namespace {

// How often a DHT request is sent again while no reading comes: the
// sensor is read on request only, and a DHT22 takes a reading every 2 s.
constexpr double DHT_REASK_SECONDS = 2.5;
// How long serial write waits for the board to say its largest sysex
// (the standard firmware does not answer the question at all).
constexpr double SYSEX_SIZE_WAIT_SECONDS = 1.0;
// How long a stepper stopped after a time-out may take to say where.
constexpr double STOP_REPORT_SECONDS = 1.0;

// Joins the mode names with single spaces for the parenthesis in checkFeature()'s message; an
// empty list gets a phrase instead, so the message never shows an empty pair of brackets.
std::string featureList(const std::vector<int>& features) {
    if (features.empty()) return "none beyond plain pins";
    std::string text;
    for (int mode : features) text += (text.empty() ? "" : " ") + pinModeName(mode);
    return text;
}

// The serial ports whose two roles some pin lists.
std::vector<int> serialPorts(const ofQuorbel& board) {
    // For a pin in SERIAL mode the resolution is no bit count but the role: twice the port for one
    // line, one more for the other. Port 1 thus needs a 2 and a 3. The two flags gather over all
    // pins, since the roles sit on different pins, and a port with only one of them is left out.
    std::vector<int> ports;
    for (int port = 0; port <= SERIAL_HARDWARE_PORT_LAST; ++port) {
        bool rx = false, tx = false;
        for (int pin = 0; pin < board.getCapabilityPinCount(); ++pin)
            for (const PinCapability& c : board.getSupportedModes(pin)) {
                if (c.mode != MODE_SERIAL) continue;
                rx = rx || c.resolution == 2 * port;
                tx = tx || c.resolution == 2 * port + 1;
            }
        if (rx && tx) ports.push_back(port);
    }
    return ports;
}

}  // namespace

// Learns the pins first, because both the feature test and the list in the message rest on the
// board's replies. If learning fails, that outcome goes back as it is, so a board that did not
// answer is not reported as one without the feature.
Outcome Session::checkFeature(int mode, double timeout) {
    Outcome o = learnPins(timeout);
    if (!o.ok()) return o;
    if (board_.hasFeature(mode)) return {};
    return {CTL_CANNOT, "the board lists no pin with " + pinModeName(mode) + " (its features: " +
                            featureList(board_.getFeatures()) + ")"};
}

Outcome Session::oneWireSearch(const Command& c) {
    const double timeout = timeoutFor(c);
    const int pin = c.pins.front();
    Outcome o = checkFeature(MODE_ONEWIRE, timeout);
    if (o.ok()) o = checkPin(pin, MODE_ONEWIRE);
    if (!o.ok()) return o;
    // Declared before the listener, whose callback writes to it by reference, so it is destroyed
    // after the listener.
    std::optional<ofOneWireSearch> found;
    const ofEventListener listener = ofAddListener(board_.oneWireSearchEvent, [&](const ofOneWireSearch& s) {
        // Replies for other pins and replies to an alarm search do not end this wait.
        if (s.pin == pin && !s.alarms) found = s;
    });
    // Set before the first send, so the flag already holds when a wait below ends early and the
    // command returns a failure.
    dirty_ = true;
    board_.oneWireConfig(pin);
    board_.oneWireSearch(pin);
    const WaitEnd end = wait_.until([&] { return found.has_value(); }, waitAfter(timeout));
    if (end != WaitEnd::Done) return waitFailed(end, "the OneWire search on pin " + std::to_string(pin));
    output_.oneWireRoms(pin, found->roms);
    return {};
}

Outcome Session::oneWireTemp(const Command& c) {
    const double timeout = timeoutFor(c);
    const int pin = c.pins.front();
    Outcome o = checkFeature(MODE_ONEWIRE, timeout);
    if (o.ok()) o = checkPin(pin, MODE_ONEWIRE);
    if (!o.ok()) return o;
    dirty_ = true;
    // The run gets the time-out itself, so the wait further down needs no limit of its own.
    ofDS18B20 run(board_, pin, timeout);
    // Without a ROM the run may bring results for several sensors; with one, it is started for
    // that sensor alone.
    if (c.rom.empty()) {
        run.start();
    } else {
        ofOneWireRom rom{};
        ofParseOneWireRom(c.rom, rom);
        run.start(rom);
    }
    // The condition does the work: each test calls update(), which moves the run on, and the wait
    // ends when it returns false. That covers success and failure alike, so the state is looked at
    // afterwards.
    const WaitEnd end = wait_.until([&] { return !run.update(); }, WAIT_FOREVER);
    if (end != WaitEnd::Done) return waitFailed(end, "");
    if (run.state() != ofDS18B20::State::Done) return {CTL_NO_ANSWER, devicePath() + ": " + run.problem()};
    if (run.results().empty()) return {CTL_NO_ANSWER, "no DS18B20 answers on pin " + std::to_string(pin)};
    // All results go to the output before any is judged, so one failed sensor does not hold back
    // the readings of the others. The first failed one then decides the message and the exit
    // status.
    output_.temperatures(run.results());
    for (const ofDS18B20::Result& r : run.results())
        if (!r.ok) return {CTL_NO_ANSWER, "the DS18B20 " + ofOneWireRomText(r.rom) + " on pin " + std::to_string(pin) + ": " + r.problem};
    return {};
}

Outcome Session::dht(const Command& c) {
    const double timeout = timeoutFor(c);
    const int pin = c.pins.front();
    Outcome o = checkFeature(MODE_DHT, timeout);
    if (o.ok()) o = checkPin(pin, MODE_DHT);
    if (!o.ok()) return o;
    const int type = c.dhtType == 11 ? DHT_TYPE_DHT11 : DHT_TYPE_DHT22;
    std::optional<ofDHTReading> reading;
    const ofEventListener listener = ofAddListener(board_.dhtReadingEvent, [&](const ofDHTReading& r) {
        if (r.pin == pin) reading = r;
    });
    dirty_ = true;
    board_.requestDHTReading(pin, type);
    // The repeat is sent only while no reading has come. With a time-out of 6 s, requests go out
    // at about 0, 2.5 and 5 s; with one under 2.5 s the first request is the only one.
    const WaitEnd end = wait_.until([&] { return reading.has_value(); }, waitAfter(timeout),
                                    [&] { board_.requestDHTReading(pin, type); }, DHT_REASK_SECONDS);
    if (end != WaitEnd::Done) return waitFailed(end, "the DHT request on pin " + std::to_string(pin));
    // A failed reading ends the wait like a good one, so it is reported at once and not asked for
    // again.
    if (reading->failed)
        return {CTL_NO_ANSWER, "the " + ofDHTTypeName(type) + " on pin " + std::to_string(pin) +
                                   " gave no reading (0 and 0: the sensor did not answer the board)"};
    output_.dhtReading(pin, reading->celsius, reading->humidity);
    return {};
}

// Handles stop, relative move and move to a position. Two events can tell where the motor is: the
// end of a move and the answer to a position request. They are kept apart because only the first
// proves that a running move is over.
Outcome Session::stepper(const Command& c) {
    const double timeout = timeoutFor(c);
    const int motor = c.device;
    Outcome o = checkFeature(MODE_STEPPER, timeout);
    if (!o.ok()) return o;
    std::optional<std::int32_t> ended, reported;
    const ofEventListener onEnd = ofAddListener(board_.stepperMoveCompleteEvent, [&](const ofStepperPosition& p) {
        if (p.device == motor) ended = p.position;
    });
    const ofEventListener onPosition = ofAddListener(board_.stepperPositionEvent, [&](const ofStepperPosition& p) {
        if (p.device == motor) reported = p.position;
    });
    // The end of a move takes precedence over a position report when both have come.
    const auto stoppedAt = [&] { return ended ? ended : reported; };
    dirty_ = true;
    // A stop names no pins and needs no configuration, so it is finished here, before the checks
    // and the setup that a move goes through. Either event will do as its answer.
    if (c.kind == CommandKind::StepperStop) {
        board_.stepperStop(motor);
        const WaitEnd end = wait_.until([&] { return stoppedAt().has_value(); }, waitAfter(timeout));
        if (end == WaitEnd::TimedOut)
            return {CTL_NO_ANSWER, "motor " + std::to_string(motor) +
                                       " did not say where it stopped within " + secondsText(timeout) +
                                       " s (is it configured on the board?)"};
        if (end != WaitEnd::Done) return waitFailed(end, "");
        output_.stepperPosition(motor, *stoppedAt());
        return {};
    }
    for (int pin : {c.stepPin, c.dirPin}) {
        o = checkPin(pin, MODE_STEPPER);
        if (!o.ok()) return o;
    }
    // A negative number means no enable pin; 0 is a real pin. The pin may list STEPPER or plain
    // OUTPUT, and when it lists neither, the check fails on OUTPUT.
    if (c.enablePin >= 0) {
        o = checkPin(c.enablePin, board_.supportsMode(c.enablePin, MODE_STEPPER) ? MODE_STEPPER : MODE_OUTPUT);
        if (!o.ok()) return o;
    }
    ofStepperConfig config;
    config.pins = {c.stepPin, c.dirPin};
    config.enablePin = c.enablePin;
    {
        // The batch lives only in this block, so it ends before the wait for the answer starts.
        // Inside it the order matters: the motor is configured first, then enabled and given its
        // speed and acceleration, and the move comes last so that it runs with all of them.
        const ofQuorbel::OutputBatch together(board_);
        board_.stepperConfig(motor, config);
        if (c.enablePin >= 0) board_.stepperEnable(motor, true);
        // A speed of 0 is not sent, while an acceleration of 0 is: only a negative acceleration
        // counts as not given.
        if (c.speed > 0) board_.stepperSetSpeed(motor, c.speed);
        if (c.acceleration >= 0) board_.stepperSetAcceleration(motor, c.acceleration);
        // A move of no steps does not run, so it never ends: its position
        // is asked instead.
        if (c.kind == CommandKind::StepperMove && c.steps == 0) board_.requestStepperPosition(motor);
        else if (c.kind == CommandKind::StepperMove) board_.stepperMove(motor, std::int32_t(c.steps));
        else board_.stepperTo(motor, std::int32_t(c.steps));
    }
    // A position report ends the wait only for a move of 0 steps. For a move of 200 steps a report
    // on the way is noted, but the wait goes on until the move is complete.
    const auto done = [&] { return ended.has_value() || (c.kind == CommandKind::StepperMove && c.steps == 0 && reported); };
    const WaitEnd end = wait_.until(done, waitAfter(timeout));
    if (end == WaitEnd::TimedOut) {
        // A motor this program gave up on does not go on running.
        board_.stepperStop(motor);
        // The result of this wait is ignored on purpose: the command has timed out either way, and
        // the position is added to the message only if it came.
        wait_.until([&] { return stoppedAt().has_value(); }, waitAfter(STOP_REPORT_SECONDS));
        return {CTL_WAIT_TIMED_OUT, "timed out after " + secondsText(timeout) + " s: motor " + std::to_string(motor) +
                                        " stopped" + (stoppedAt() ? " at " + std::to_string(*stoppedAt()) : std::string())};
    }
    if (end != WaitEnd::Done) return waitFailed(end, "");
    // Dereferencing is valid here because the wait ends as done only once one of the two positions
    // is set.
    output_.stepperPosition(motor, *stoppedAt());
    return {};
}

Outcome Session::encoderWatch(const Command& c) {
    const double timeout = timeoutFor(c);
    const int encoder = c.device;
    Outcome o = checkFeature(MODE_ENCODER, timeout);
    // Once one pin fails, the later ones are skipped, so the message is about the first bad pin.
    for (int pin : c.pins)
        if (o.ok()) o = checkPin(pin, MODE_ENCODER);
    if (!o.ok()) return o;
    std::vector<std::int32_t> positions;
    const ofEventListener listener = ofAddListener(board_.encoderPositionEvent, [&](const ofEncoderPosition& p) {
        // The callback only queues; look() does the writing, so the count and the time stamps are
        // handled in one place.
        if (p.encoder == encoder) positions.push_back(p.position);
    });
    dirty_ = true;
    {
        const ofQuorbel::OutputBatch together(board_);
        // The board's own start: a report whenever a position changed.
        board_.setEncoderAutoReport(ENCODER_AUTO_ON_CHANGE);
        board_.encoderAttach(encoder, c.pins[0], c.pins[1]);
    }
    // The first position must come within the time-out, which shows that the encoder is attached.
    // The watch's own clock starts after it, so the time spent attaching is not taken from the
    // requested duration.
    WaitEnd end = wait_.until([&] { return !positions.empty(); }, waitAfter(timeout));
    if (end != WaitEnd::Done) return waitFailed(end, "the position of encoder " + std::to_string(encoder));
    const WaitTime start = waitNow();
    const WaitTime until = c.forSeconds > 0 ? waitAfter(c.forSeconds) : WAIT_FOREVER;
    long lines = 0;
    std::optional<std::int32_t> shown;
    const auto look = [&] {
        for (std::int32_t p : std::exchange(positions, {})) {
            if (shown == p || (c.count > 0 && lines >= c.count)) continue;
            output_.encoderPosition(waitSecondsSince(start), encoder, p);
            shown = p;
            ++lines;
        }
        return (c.count > 0 && lines >= c.count) || !output_.ok();
    };
    // The first position is already queued, so it is shown before waiting; a count of 1 is met
    // here without any further wait.
    end = look() ? WaitEnd::Done : wait_.until(look, until);
    // The count, the time and Ctrl-C are the watch's three ends.
    if (end == WaitEnd::Done || end == WaitEnd::TimedOut || end == WaitEnd::Stopped) return {};
    return waitFailed(end, "");
}

// The feature test only proves that some pin lists SERIAL. The port must also be among those with
// both roles, and otherwise the message names the two missing roles and the ports that are there.
Outcome Session::checkSerialPort(int port, double timeout) {
    Outcome o = checkFeature(MODE_SERIAL, timeout);
    if (!o.ok()) return o;
    const std::vector<int> ports = serialPorts(board_);
    if (std::find(ports.begin(), ports.end(), port) != ports.end()) return {};
    std::string names;
    for (int p : ports) names += (names.empty() ? "" : ", ") + ofSerialPortName(p);
    return {CTL_CANNOT, "the board has no " + ofSerialPortName(port) + ": no pins list SERIAL " + serialPinRole(2 * port) +
                            " and " + serialPinRole(2 * port + 1) + " (its serial ports: " +
                            (names.empty() ? std::string("none") : names) + ")"};
}

Outcome Session::serialWrite(const Command& c) {
    const double timeout = timeoutFor(c);
    Outcome o = checkSerialPort(c.device, timeout);
    if (!o.ok()) return o;
    // A board that says how long a message it takes may take longer pieces.
    if (int(c.data.size()) > board_.getSerialWriteMax() && !board_.getSystemVariable(SYSVAR_MAX_SYSEX_SIZE)) {
        // Asked only when the data does not fit in one piece and the board has not told its limit
        // before.
        board_.requestSystemVariable(SYSVAR_MAX_SYSEX_SIZE);
        const WaitEnd end = wait_.until([&] { return board_.getSystemVariable(SYSVAR_MAX_SYSEX_SIZE).has_value(); },
                                        waitAfter(std::min(timeout, SYSEX_SIZE_WAIT_SECONDS)));
        // Running out of time is accepted here: the write then goes on with the piece size the
        // client already has.
        if (end != WaitEnd::Done && end != WaitEnd::TimedOut) return waitFailed(end, "");
    }
    dirty_ = true;
    board_.serialOpen(c.device, c.baud);
    // Read only after the question above, so that an answer to it counts.
    const std::size_t piece = std::size_t(board_.getSerialWriteMax());
    // With pieces of 50 bytes, 120 bytes go as 50, 50 and 20. Empty data sends no piece: the port
    // is opened and 0 bytes are reported.
    for (std::size_t from = 0; from < c.data.size(); from += piece) {
        const std::size_t n = std::min(piece, c.data.size() - from);
        board_.serialWrite(c.device, std::vector<unsigned char>(c.data.begin() + long(from), c.data.begin() + long(from + n)));
        // The board has read the piece when it answers; the next waits
        // until the port has sent this one (ten bits a byte), so that the
        // board's transmit buffer never holds it up while more arrive.
        o = sync(timeout);
        if (!o.ok()) return o;
        if (from + n < c.data.size()) {
            // For 50 bytes at 9600 baud this is 500 / 9600, about 0.05 s. The last piece has
            // nothing behind it and is not waited for.
            const WaitEnd end = wait_.sleepUntil(waitAfter(double(n) * 10.0 / c.baud));
            if (end != WaitEnd::Done) return waitFailed(end, "");
        }
    }
    output_.serialWritten(c.device, c.baud, c.data.size());
    return {};
}

Outcome Session::serialRead(const Command& c) {
    const double timeout = timeoutFor(c);
    Outcome o = checkSerialPort(c.device, timeout);
    if (!o.ok()) return o;
    std::vector<std::vector<unsigned char>> received;
    const ofEventListener listener = ofAddListener(board_.serialDataEvent, [&](const ofSerialData& d) {
        if (d.port == c.device) received.push_back(d.bytes);
    });
    dirty_ = true;
    {
        const ofQuorbel::OutputBatch together(board_);
        board_.serialOpen(c.device, c.baud);
        board_.serialStartReading(c.device);
    }
    // The clock below starts only when the board has answered for the open and the start of
    // reading, so a slow board does not shorten the requested time. If it does not answer, reading
    // is switched off again before the failure is returned.
    o = sync(timeout);
    if (!o.ok()) {
        board_.serialStopReading(c.device);
        return o;
    }
    const WaitTime start = waitNow();
    // True only when the output can no longer be written; otherwise the read goes on until its
    // time is up, it is stopped or the link fails.
    const auto look = [&] {
        for (const std::vector<unsigned char>& bytes : std::exchange(received, {}))
            output_.serialData(waitSecondsSince(start), c.device, bytes, c.hex);
        return !output_.ok();
    };
    const WaitEnd end = wait_.until(look, c.forSeconds > 0 ? waitAfter(c.forSeconds) : WAIT_FOREVER);
    // Writes what came in after the wait's last test, which would be lost otherwise.
    look();
    // Done before the end is judged, so a read that failed switches the reporting off as well.
    board_.serialStopReading(c.device);
    board_.update();
    // The time and Ctrl-C are the read's ends.
    if (end == WaitEnd::Done || end == WaitEnd::TimedOut || end == WaitEnd::Stopped) return {};
    return waitFailed(end, "");
}
