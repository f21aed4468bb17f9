#include "Simulator.h"

#include <algorithm>
#include <cstdio>

#include <poll.h>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofI2C.h>
#include <firmata-client/ofMessageText.h>
#include <firmata-client/ofSevenBit.h>

namespace {
// The toggling input of the live mode.
constexpr int kTogglePin = 8;
constexpr int kTogglePort = kTogglePin / 8;

// The firmware's transmit buffer: while more than this waits to be sent,
// the firmware is blocked in its write and does nothing else (it reads none
// of its input). A new analog round is queued only while less than this
// waits, so a sampling interval shorter than the line can carry drops
// rounds instead of building an ever longer (and ever staler) queue.
constexpr size_t kTransmitBuffer = 64;

// Poll at least this often, so the connection state is seen promptly.
constexpr int kMaxWaitMs = 20;

}  // namespace

Simulator::Simulator(const Options& options, BoardLink& link, const Console& console, std::vector<ScriptStep> script,
                     HostExpectation* expect, std::vector<ScriptStep> liveScript)
    : options_(options),
      link_(link),
      console_(console),
      scripted_(!options.script.empty() || !options.replay.empty()),
      expect_(expect),
      script_(std::move(script)),
      liveScript_(std::move(liveScript)),
      board_(*findBoardLayout(options.board), options.configurable ? Firmware::Configurable : Firmware::Standard),
      waves_(options.seed) {
    board_.setLegacyServo(options.legacyServo);
    board_.i2c().setDevices(options.i2cDevices);
    for (const OneWireSensorOption& s : options.oneWireSensors)
        board_.features().oneWire().addSensor(s.pin, Ds18b20(s.rom, s.celsius));
    for (const DhtSensorOption& s : options.dhtSensors) board_.features().dht().addSensor(s.pin, {s.celsius, s.humidity});
    if (options.configurable) serialLines_ = std::make_unique<SerialLines>(options.serialLoops);
    if (!options.control.empty()) control_ = std::make_unique<ControlInput>(options.control);
}

int Simulator::run(StopSignals& signals) {
    std::string devices;
    for (const I2CDeviceOption& d : options_.i2cDevices)
        devices += (devices.empty() ? "" : ", ") + d.kind + " at " + ofI2CHex(d.address);
    console_.line("I2C bus: " + devices);
    if (board_.firmware() == Firmware::Configurable) {
        console_.line(std::string("firmware: ") + board_.identity().firmwareName);
        for (const std::string& line : board_.features().oneWire().describe()) console_.line(line);
        for (const std::string& line : board_.features().dht().describe()) console_.line(line);
        for (const std::string& line : serialLines_->describe()) console_.line(line);
    }
    console_.line("waiting for a host");
    for (;;) {
        Clock::time_point now = Clock::now();
        bool connected = link_.hostConnected();
        if (connected && !connected_) beginSession(now);
        if (connected_) receive();  // also what a host wrote just before hanging up
        if (!connected && connected_) {
            endSession();
            if (expect_) return verdict();
            if (options_.once) {
                console_.line("host hung up, exiting (--once)");
                return 0;
            }
            console_.line("host hung up, waiting for a new connection");
        }
        if (serialLines_) serialLines_->shuttle(board_.features().serial(), now, console_);
        if (control_) takeControl(now);
        if (connected_) {
            produce(now);
            sender_.pump(now, link_);
        }
        if (serialLines_) serialLines_->shuttle(board_.features().serial(), Clock::now(), console_);

        // While nobody holds the slave the master reports POLLHUP without
        // end, so it is left out of the poll set then and checked by timeout.
        std::vector<pollfd> fds = {{signals.fd(), POLLIN, 0}};
        if (connected_) fds.push_back({link_.fd(), POLLIN, 0});
        if (serialLines_) serialLines_->addPollFds(fds);
        if (control_) fds.push_back({control_->fd(), POLLIN, 0});
        ::poll(fds.data(), nfds_t(fds.size()), waitMs(Clock::now()));
        if (signals.stopped()) {
            console_.line("stopping on " + signals.signalName());
            return expect_ ? verdict() : 0;
        }
    }
}

void Simulator::beginSession(Clock::time_point now) {
    connected_ = true;
    console_.line("host connected");
    // A new host is a power-up, unless the board was already running: that
    // one keeps what earlier hosts set.
    if (!options_.running || !hadSession_) powerUp();
    hadSession_ = true;
    decoder_.reset();
    sender_.clear();
    input_.clear();
    firmwareTime_ = now;
    intervalMs_ = board_.samplingInterval();
    overloadTold_ = false;
    sessionStart_ = now;
    nextSample_ = now + std::chrono::milliseconds(intervalMs_);
    nextToggle_ = now + std::chrono::milliseconds(options_.toggleMs);
    if (expect_) expect_->restart();
    liveScript_.restart(now);
    if (scripted_) {
        script_.restart(now);
        return;
    }
    if (options_.running) return;
    if (options_.bootMs > 0) {
        bootEnd_ = now + std::chrono::milliseconds(options_.bootMs);
        console_.line("booting for " + std::to_string(options_.bootMs) + " ms");
        return;
    }
    announce();
}

void Simulator::powerUp() {
    board_.setSamplingInterval(options_.intervalMs);
    board_.powerUp(Clock::now());
    board_.i2c().powerUp();
}

void Simulator::announce() {
    sender_.queue(board_.versionReport());
    sender_.queue(board_.firmwareReport());
    const BoardModel::Identity& id = board_.identity();
    console_.line("sent version " + std::to_string(id.protocolMajor) + "." + std::to_string(id.protocolMinor) +
                  " and firmware " + id.firmwareName + " " + std::to_string(id.firmwareMajor) + "." +
                  std::to_string(id.firmwareMinor));
}

void Simulator::endSession() {
    // The line goes with the host (a network bridge resets the connection):
    // what the board had not read by now never reaches it.
    if (input_.unread() > 0)
        console_.line("host hung up: " + std::to_string(input_.unread()) + " bytes it sent never reached the board");
    connected_ = false;
    bootEnd_ = {};
    sender_.clear();
    input_.clear();
    decoder_.reset();
    link_.discardUnread();
}

void Simulator::receive() {
    std::vector<uint8_t> bytes;
    link_.readAvailable(bytes);
    const Clock::time_point now = Clock::now();
    // A board in its boot loader hears nothing of the protocol.
    if (booting(now)) {
        if (!bytes.empty()) console_.line("booting: dropped " + std::to_string(bytes.size()) + " bytes");
        return;
    }
    // What the host sent, whatever the board makes of it.
    if (expect_) check(bytes);
    input_.arrive(bytes, now);
    readInput(now);
}

Simulator::Clock::time_point Simulator::freeToRead() const {
    // A write blocks while more than the transmit buffer waits to leave.
    return std::max(firmwareTime_, sender_.lineFreeAt() - sender_.byteTime() * long(kTransmitBuffer));
}

void Simulator::readInput(Clock::time_point now) {
    // The firmware's time runs ahead byte by byte: each is read when it has
    // come and the firmware is not blocked in a write, its answer queued
    // then; what comes while the firmware cannot read waits in the buffer,
    // or is lost when that is full. So a late turn of the simulator's loop
    // reads as the firmware would have, no more and no less.
    std::vector<ofFirmataMessage> messages;
    for (;;) {
        const Clock::time_point t = freeToRead();
        if (t > now) break;
        input_.settle(t);
        const int b = input_.take(t);
        if (b < 0) {
            // Nothing to read: the rest of the firmware's loop, the round
            // when it is due; then it reads again.
            if (sampling() && nextSample_ <= t) {
                sampleRound(t);
                firmwareTime_ = t;
                continue;
            }
            const Clock::time_point next = std::min(input_.nextArrival(), sampling() ? nextSample_ : Clock::time_point::max());
            firmwareTime_ = next > now ? now : next;
            if (next > now) break;
            continue;
        }
        firmwareTime_ = t;
        decoder_.feed(uint8_t(b), messages);
        for (const ofFirmataMessage& m : messages) handle(m, t);
        messages.clear();
    }
    // Blocked: what comes meanwhile waits in the buffer.
    input_.settle(now);
    const std::string loss = input_.takeLossReport();
    if (!loss.empty()) console_.line(loss);
}

// A sysex with a status byte inside: two messages merged where bytes were
// lost on the way. The firmware takes its bytes as they are; only the pin
// state query is answered here as it answers it: for the pin its first byte
// names, the rest unread; for a "pin" that is a status byte (the query cut
// short by the next one's F0), that byte written back with no mode or
// state, F0 6E F0 F7. Any other is left alone.
BoardModel::Outcome Simulator::garbled(const ofFirmataMessage& m, Clock::time_point at) {
    const std::vector<uint8_t>& d = m.data;
    if (d.size() >= 2 && d[0] == PIN_STATE_QUERY && d[1] < 0x80) {
        ofFirmataMessage first = m;
        first.data = {d[0], d[1]};
        first.problem.clear();
        BoardModel::Outcome o = board_.apply(first, at);
        o.text += " (garbled: " + m.problem + ")";
        return o;
    }
    if (d.size() >= 2 && d[0] == PIN_STATE_QUERY)
        return {"pin state query garbled (" + m.problem + "): answered as the firmware does",
                {uint8_t(START_SYSEX), uint8_t(PIN_STATE_RESPONSE), d[1], uint8_t(END_SYSEX)}};
    return {"sysex garbled (" + m.problem + ") ignored  [" + ofHexBytes(m.raw) + "]", {}};
}

void Simulator::handle(const ofFirmataMessage& m, Clock::time_point at) {
    const bool mangled = m.kind == ofFirmataMessage::Kind::SysEx &&
                         std::any_of(m.data.begin(), m.data.end(), [](uint8_t b) { return b >= 0x80; });
    BoardModel::Outcome outcome = mangled ? garbled(m, at) : board_.apply(m, at);
    std::string text = outcome.text;
    if (options_.traceBytes) text += "  [" + ofHexBytes(m.raw) + "]";
    if (scripted_ && !outcome.reply.empty())
        text += options_.replay.empty() ? " (not answered: script mode)" : " (not answered: replaying)";
    console_.line(text);
    if (!scripted_) sender_.queue(outcome.reply, at);
    // An analog input that starts reporting tells its value at once, as
    // the firmware does.
    if (!scripted_ && m.kind == ofFirmataMessage::Kind::ReportAnalog && m.channel < board_.layout().analogInputs() &&
        board_.analogReporting(m.channel))
        sender_.queue(BoardModel::analogReading(m.channel, waves_.value(m.channel, sessionSeconds(at))), at);
    followInterval(at);
}

void Simulator::followInterval(Clock::time_point now) {
    const int interval = board_.samplingInterval();
    if (interval == intervalMs_) return;
    // The next round comes one new interval after the last one, or now if
    // that is past.
    nextSample_ += std::chrono::milliseconds(interval - intervalMs_);
    if (nextSample_ < now) nextSample_ = now;
    intervalMs_ = interval;
    overloadTold_ = false;
}

void Simulator::check(const std::vector<uint8_t>& bytes) {
    if (decided_ || expect_->take(bytes) == HostExpectation::State::Waiting) return;
    console_.line(expect_->report());
    decided_ = true;
}

int Simulator::verdict() const {
    // A capture whose host sent nothing is matched before any byte comes.
    if (!decided_)
        console_.line(expect_->state() == HostExpectation::State::Complete ? expect_->report() : expect_->missing());
    return expect_->state() == HostExpectation::State::Complete ? 0 : 1;
}

void Simulator::produce(Clock::time_point now) {
    if (bootEnd_ != Clock::time_point{}) {
        if (booting(now)) return;
        // Started: afresh, and the streams from now on.
        bootEnd_ = {};
        powerUp();
        intervalMs_ = board_.samplingInterval();
        nextSample_ = now + std::chrono::milliseconds(intervalMs_);
        nextToggle_ = now + std::chrono::milliseconds(options_.toggleMs);
        console_.line("booted");
        announce();
        return;
    }
    if (scripted_) {
        if (script_.done()) return;
        playDue(script_, now);
        if (script_.done()) console_.line(options_.replay.empty() ? "script done" : "replay done");
        return;
    }
    if (!liveScript_.done()) {
        playDue(liveScript_, now);
        if (liveScript_.done()) console_.line("live script done");
    }
    std::vector<BoardModel::Outcome> own;
    board_.tick(now, own);
    for (const BoardModel::Outcome& o : own) {
        sender_.queue(o.reply, now);
        console_.line(o.text);
    }
    if (now >= nextToggle_) {
        togglePin8();
        nextToggle_ += std::chrono::milliseconds(options_.toggleMs);
        if (nextToggle_ <= now) nextToggle_ = now + std::chrono::milliseconds(options_.toggleMs);
    }
}

bool Simulator::sampling() const { return connected_ && !scripted_ && bootEnd_ == Clock::time_point{}; }

void Simulator::sampleRound(Clock::time_point at) {
    sendAnalogRound(at);
    // The continuous I2C reads are made in the same round.
    sender_.queue(board_.i2c().continuousRound(), at);
    const auto interval = std::chrono::milliseconds(intervalMs_);
    nextSample_ += interval;
    if (nextSample_ <= at) nextSample_ = at + interval;  // fell behind: do not catch up in a burst
}

double Simulator::sessionSeconds(Clock::time_point now) const {
    return std::chrono::duration<double>(now - sessionStart_).count();
}

void Simulator::sendAnalogRound(Clock::time_point now) {
    double seconds = sessionSeconds(now);
    int reporting = 0;
    for (int input = 0; input < board_.layout().analogInputs(); ++input) {
        if (!board_.analogReporting(input)) continue;
        ++reporting;
        sender_.queue(BoardModel::analogReading(input, waves_.value(input, seconds)), now);
    }
    // Three bytes per reading: past the line's rate the rounds that do not
    // fit are dropped (see kTransmitBuffer), and the console says so once.
    const double needed = 3.0 * reporting * 1000.0 / intervalMs_;
    if (overloadTold_ || needed <= PacedSender::kLineBytesPerSecond) return;
    overloadTold_ = true;
    char line[200];
    std::snprintf(line, sizeof line,
                  "sampling interval %d ms: %d analog inputs need %.0f bytes/s, more than the line's %.0f: "
                  "sending what fits",
                  intervalMs_, reporting, needed, PacedSender::kLineBytesPerSecond);
    console_.line(line);
}

void Simulator::playDue(ScriptPlayer& player, Clock::time_point now) {
    std::vector<uint8_t> bytes;
    std::vector<ScriptStep> registers;
    if (player.takeDue(now, bytes, &registers) == 0) return;
    if (!bytes.empty()) sender_.queue(bytes);
    for (const ScriptStep& step : registers) playOutside(step, "script: ", now);
}

void Simulator::takeControl(Clock::time_point now) {
    for (const ControlInput::Line& line : control_->take()) {
        if (!line.error.empty()) {
            console_.line("control: ignored \"" + line.text + "\": " + line.error);
            continue;
        }
        const ScriptStep& step = line.step;
        if (step.sensor || step.i2cAddress >= 0) {
            playOutside(step, "control: ", now);
        } else if (connected_) {
            sender_.queue(step.bytes);
            console_.line("control: sent " + ofHexBytes(step.bytes));
        } else {
            console_.line("control: " + ofHexBytes(step.bytes) + " not sent: no host");
        }
    }
}

void Simulator::playOutside(const ScriptStep& step, const std::string& from, Clock::time_point now) {
    if (step.sensor) {
        console_.line(from + board_.sensorStep(*step.sensor, now));
        return;
    }
    std::string error;
    const std::string what = from + "I2C " + ofI2CHex(step.i2cAddress) + " register " + ofI2CHex(step.i2cRegister) +
                             " = " + ofI2CHex(step.i2cValue);
    if (board_.i2c().setRegister(step.i2cAddress, step.i2cRegister, step.i2cValue, error))
        console_.line(what);
    else
        console_.line(what + " ignored: " + error);
}

void Simulator::togglePin8() {
    if (board_.mode(kTogglePin) != MODE_INPUT || !board_.portReporting(kTogglePort)) return;
    int level = board_.level(kTogglePin) ? 0 : 1;
    board_.setLevel(kTogglePin, level);
    std::vector<uint8_t> report = board_.portReport(kTogglePort);
    sender_.queue(report);
    console_.line("sent port " + std::to_string(kTogglePort) + " = " + ofPortBits(ofValue14(report[1], report[2])) +
                  " (pin " + std::to_string(kTogglePin) + (level ? " high" : " low") + ")");
}

int Simulator::waitMs(Clock::time_point now) const {
    if (!connected_) return kMaxWaitMs;
    Clock::time_point until = now + std::chrono::milliseconds(kMaxWaitMs);
    // At least a millisecond: the credit for one byte takes a fraction of one,
    // and a full line (host not reading) would otherwise make this a spin.
    if (sender_.backlog() > 0) until = std::min(until, now + std::max<Clock::duration>(sender_.untilNextByte(now), std::chrono::milliseconds(1)));
    // The firmware's next work (a byte that comes, a round), once it is
    // free to do it.
    const Clock::time_point work =
        std::min(input_.nextArrival(), sampling() ? nextSample_ : Clock::time_point::max());
    if (work != Clock::time_point::max())
        until = std::min(until, std::max({work, freeToRead(), now + std::chrono::milliseconds(1)}));
    if (scripted_) {
        if (!script_.done()) until = std::min(until, script_.nextDue());
    } else if (bootEnd_ != Clock::time_point{}) {
        until = std::min(until, bootEnd_);
    } else {
        until = std::min({until, nextToggle_, board_.nextDue()});
        if (!liveScript_.done()) until = std::min(until, liveScript_.nextDue());
    }
    if (until <= now) return 0;
    return int(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
}
