/*
 * Reads DS18B20 temperature sensors on one OneWire pin as a state machine that never blocks: an
 * optional search, one conversion, then a scratchpad read per sensor. Board events carry the
 * search and read answers in, while update() must be called repeatedly, because only it ends the
 * conversion wait and notices missing answers. `roms_` lists the sensors to read and `next_` the
 * one under way; a result is stored for every read that is answered. `deadline_` is shared by all
 * the waits, and its meaning depends on `state_`.
 */
#include <firmata-client/ofDS18B20.h>

#include <cstdint>

// A timeout that is zero, negative or NaN falls back to the default. The listeners capture `this`,
// so the object must stay at its address while they are registered.
ofDS18B20::ofDS18B20(ofQuorbel& board, int pin, double timeoutSeconds)
    : board_(board),
      pin_(pin),
      timeout_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(timeoutSeconds > 0.0 ? timeoutSeconds : DEFAULT_TIMEOUT_SECONDS))) {
    searchListener_ = ofAddListener(board_.oneWireSearchEvent, [this](const ofOneWireSearch& search) { onSearch(search); });
    readListener_ = ofAddListener(board_.oneWireReadEvent, [this](const ofOneWireRead& read) { onRead(read); });
}

ofDS18B20::~ofDS18B20() = default;

void ofDS18B20::start() {
    roms_.clear();
    selectOne_ = false;
    begin(true);
}

// With the address known no search is needed: the list holds this one sensor, and convert()
// selects it.
void ofDS18B20::start(const ofOneWireRom& rom) {
    roms_.assign(1, rom);
    selectOne_ = true;
    begin(false);
}

void ofDS18B20::begin(bool search) {
    results_.clear();
    next_ = 0;
    correlationId_ = -1;
    // Lives until begin() returns, so it spans the bus configuration and the search or conversion
    // sent after it.
    const ofQuorbel::OutputBatch together(board_);
    if (!board_.oneWireConfig(pin_)) return fail(State::Refused);
    if (!search) return convert();
    if (!board_.oneWireSearch(pin_)) return fail(State::Refused);
    state_ = State::Searching;
    deadline_ = Clock::now() + timeout_;
}

void ofDS18B20::fail(State state) { state_ = state; }

void ofDS18B20::convert() {
    ofOneWireTransaction t;
    t.reset = true;
    // After a search one skip-ROM command starts all the sensors on the bus together, so several
    // need only one conversion wait. A sensor given by address is selected alone.
    t.skip = !selectOne_;
    t.select = selectOne_;
    if (selectOne_) t.rom = roms_.front();
    t.write = {CONVERT_T};
    if (!board_.oneWireTransaction(pin_, t)) return fail(State::Refused);
    state_ = State::Converting;
    // A waiting time and no timeout: nothing announces the end of the conversion, so update()
    // starts reading once this has passed.
    deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(CONVERSION_SECONDS + CONVERSION_MARGIN_SECONDS));
}

void ofDS18B20::readNext() {
    if (next_ >= roms_.size()) {
        state_ = State::Done;
        return;
    }
    ofOneWireTransaction t;
    t.reset = true;
    t.select = true;
    t.rom = roms_[next_];
    t.write = {READ_SCRATCHPAD};
    t.readCount = SCRATCHPAD_SIZE;
    // Each read takes a fresh id, which onRead() compares, so a late answer to an earlier read is
    // not credited to this sensor.
    t.correlationId = correlationId_ = board_.takeOneWireCorrelationId();
    if (!board_.oneWireTransaction(pin_, t)) return fail(State::Refused);
    state_ = State::Reading;
    deadline_ = Clock::now() + timeout_;
}

bool ofDS18B20::update() {
    // Passing the deadline is progress here but a failure in the other two states. The `else`
    // keeps a read begun in this call from being tested at once.
    if (state_ == State::Converting && Clock::now() >= deadline_) {
        readNext();
    } else if ((state_ == State::Searching || state_ == State::Reading) && Clock::now() > deadline_) {
        state_ = State::NoAnswer;
    }
    return running();
}

void ofDS18B20::onSearch(const ofOneWireSearch& search) {
    if (state_ != State::Searching || search.pin != pin_ || search.alarms) return;
    // Other device families on the bus are left out. If no sensor remains, the run ends as Done
    // with no results, not as an error.
    for (const ofOneWireRom& rom : search.roms)
        if (rom[0] == DS18B20_FAMILY) roms_.push_back(rom);
    if (roms_.empty()) {
        state_ = State::Done;
        return;
    }
    convert();
}

void ofDS18B20::onRead(const ofOneWireRead& read) {
    if (state_ != State::Reading || read.pin != pin_ || read.correlationId != correlationId_) return;
    Result r;
    r.rom = roms_[next_];
    r.ok = decodeScratchpad(read.data, r.celsius, r.problem);
    // A scratchpad that fails its checks is stored too, with `ok` false and the reason, and the
    // run goes on; so result i belongs to `roms_[i]`.
    results_.push_back(r);
    ++next_;
    readNext();
}

bool ofDS18B20::decodeScratchpad(const ofDataBytes& s, double& celsius, std::string& why) {
    if (s.size() != std::size_t(SCRATCHPAD_SIZE)) {
        why = "the scratchpad came as " + std::to_string(s.size()) + " bytes, not 9";
        return false;
    }
    if (ofOneWireCrc8(s.data(), 8) != s[8]) {
        why = "the scratchpad's CRC does not match its bytes (a bad line, or no sensor answered)";
        return false;
    }
    // The first two bytes, low one first, are a signed count of sixteenths: 0x58 0x01 is 344, or
    // 21.5 degrees; 0xF8 0xFF is -8, or -0.5. The cast to 16 bits brings the sign back.
    const auto sixteenths = static_cast<std::int16_t>(std::uint16_t(s[0]) | std::uint16_t(s[1]) << 8);
    celsius = sixteenths / 16.0;
    return true;
}

std::string ofDS18B20::problem() const {
    switch (state_) {
    case State::Refused: return "the client refused the OneWire command on pin " + std::to_string(pin_);
    case State::NoAnswer:
        // Both lists are empty only when the search went unanswered. Otherwise a read timed out,
        // and `next_` still points at its sensor.
        if (results_.empty() && roms_.empty()) return "the board did not answer the OneWire search on pin " + std::to_string(pin_);
        return "the board did not answer the scratchpad read of " + ofOneWireRomText(roms_[next_]);
    default: break;
    }
    return "";
}
