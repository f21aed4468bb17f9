/*
 * Compares a client with a second record of what it should hold and aborts the process at the
 * first mismatch. Incoming messages pass through handleSysEx, which notes which kinds of reply
 * completed and hands them to the base class; the event listeners test payloads against the
 * getters and store the accepted pin tables and I2C replies. check() later compares the getters
 * with those stored copies, and the lists with the marks and sizes of the look before, then moves
 * the marks on. Limits have to be changed through the limit methods, because the length checks
 * read the copies kept there.
 */
#include "CheckedClient.h"

#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>

namespace {

// Does not return when the condition is false, so code after a call may rely on it, for instance
// to index an array. Within one call only the && order protects a later operand, so range tests
// come first there. It uses abort rather than assert, so the checks stay active when NDEBUG is
// defined.
void require(bool holds, const char* invariant) {
    if (holds) return;
    std::fprintf(stderr, "invariant broken: %s\n", invariant);
    std::abort();
}

// A list never shrinks; if it grew, it is within the limit that held while
// it grew.
void checkLength(std::size_t before, std::size_t now, int limit, const char* what) {
    // With a limit lowered to 2, a list that stays at 5 entries passes, but one that goes from 5
    // to 6 fails. The cast of the limit cannot wrap, because the limit methods store positive
    // values only.
    require(now >= before, what);
    require(now == before || now <= std::size_t(limit), what);
}

// Checks the entries of a history that are new since `mark` (every entry
// when `everything`) with `valid`, then moves the mark to the history as it
// is now. New are the entries in front of the node that was newest at the
// mark, and the newest entry itself, which a short full history rewrites
// in place. (A node freed within a step is not handed out again within it:
// ASan holds freed memory back long after.)
template <typename Mark, typename Valid>
[[gnu::always_inline]] inline void checkHistory(const std::list<int>& history, Mark& mark, int limit, bool everything, const char* what,
                  Valid valid) {
    const std::size_t size = history.size();
    const int* front = history.empty() ? nullptr : &history.front();
    const int frontValue = front ? *front : 0;
    checkLength(mark.size, size, limit, what);
    // Three signs are needed to notice a new entry. Going from [5] to [7, 5] changes the length
    // and the front node, but a full list rewritten from [7, 5] to [9, 7] in the same two nodes
    // shows only in its front value.
    mark.changed = size != mark.size || front != mark.front || frontValue != mark.frontValue;
    if (everything || mark.changed) {
        for (const int& v : history) {
            // If the marked node has left the list, or the mark was taken on an empty list, no
            // address matches and the walk runs to the end, so no new entry is skipped. The front
            // is dereferenced only inside the loop, where the list has at least one entry.
            if (!everything && &v == mark.front) {
                valid(*front);
                break;
            }
            valid(v);
        }
    }
    // The mark moves only after the walk, which needs the old front node to know where to stop.
    mark.size = size;
    mark.front = front;
    mark.frontValue = frontValue;
}

}  // namespace

// The base class and features_ are complete before this body runs, so the history getters can be
// called here, and the listeners of features_ are registered ahead of these.
CheckedClient::CheckedClient() {
    // The lists stay where they are for the client's lifetime.
    for (int a = 0; a < TOTAL_ANALOG_PINS; ++a) analogHistories_[a] = getAnalogHistory(a);
    for (int pin = 0; pin < TOTAL_PINS; ++pin) digitalHistories_[pin] = getDigitalHistory(pin);
    ofAddListener(digitalPinChangedEvent, this, &CheckedClient::onDigitalChanged);
    ofAddListener(analogPinChangedEvent, this, &CheckedClient::onAnalogChanged);
    ofAddListener(sysExReceivedEvent, this, &CheckedClient::onSysEx);
    ofAddListener(protocolVersionReceivedEvent, this, &CheckedClient::onProtocolVersion);
    ofAddListener(firmwareReceivedEvent, this, &CheckedClient::onFirmware);
    ofAddListener(initializedEvent, this, &CheckedClient::onInitialized);
    ofAddListener(stringReceivedEvent, this, &CheckedClient::onString);
    ofAddListener(capabilitiesReceivedEvent, this, &CheckedClient::onCapabilities);
    ofAddListener(analogMappingReceivedEvent, this, &CheckedClient::onAnalogMapping);
    ofAddListener(pinStateReceivedEvent, this, &CheckedClient::onPinState);
    ofAddListener(i2cReplyEvent, this, &CheckedClient::onI2CReply);
}

// Each listener added in the constructor needs its matching removal here, or an event could call
// into a destroyed object. features_ is destroyed after this body and before the base class, so
// its own removals still find the client's events.
CheckedClient::~CheckedClient() {
    ofRemoveListener(digitalPinChangedEvent, this, &CheckedClient::onDigitalChanged);
    ofRemoveListener(analogPinChangedEvent, this, &CheckedClient::onAnalogChanged);
    ofRemoveListener(sysExReceivedEvent, this, &CheckedClient::onSysEx);
    ofRemoveListener(protocolVersionReceivedEvent, this, &CheckedClient::onProtocolVersion);
    ofRemoveListener(firmwareReceivedEvent, this, &CheckedClient::onFirmware);
    ofRemoveListener(initializedEvent, this, &CheckedClient::onInitialized);
    ofRemoveListener(stringReceivedEvent, this, &CheckedClient::onString);
    ofRemoveListener(capabilitiesReceivedEvent, this, &CheckedClient::onCapabilities);
    ofRemoveListener(analogMappingReceivedEvent, this, &CheckedClient::onAnalogMapping);
    ofRemoveListener(pinStateReceivedEvent, this, &CheckedClient::onPinState);
    ofRemoveListener(i2cReplyEvent, this, &CheckedClient::onI2CReply);
}

// The value is passed on whatever it is, but the copy follows only from 2 up: after 10 and then 1,
// analogMax_ is still 10. The copy has to accept exactly the values the client accepts, or
// checkLength would measure against the wrong limit.
void CheckedClient::limitAnalogHistory(int n) {
    setAnalogHistoryMax(n);
    if (n > 1) analogMax_ = n;
}

void CheckedClient::limitDigitalHistory(int n) {
    setDigitalHistoryMax(n);
    if (n > 1) digitalMax_ = n;
}

// Unlike the histories, a log may be limited to a single entry, so the copy follows from 1 up; 0
// and negative values leave it alone.
void CheckedClient::limitSysExLog(int n) {
    setSysExLogMax(n);
    if (n > 0) sysExMax_ = n;
}

void CheckedClient::limitStringLog(int n) {
    setStringLogMax(n);
    if (n > 0) stringMax_ = n;
}

// The parsed part comes first and moves the marks; the command part compares nothing with an
// earlier state. checkPinRead indexes an array by pin and so runs only for a pin in the table,
// while checkOutside takes any index. NO_PIN is far from -1, so a command that names -1 is still
// checked.
void CheckedClient::checkStep(bool parsed, int commandPin) {
    if (parsed) check(false, false);
    if (commandPin == NO_PIN) return;
    if (commandPin >= 0 && commandPin < TOTAL_PINS) checkPinRead(commandPin);
    checkOutside(commandPin);
}

// The three ranges are tested separately because pins, ports and analog inputs have tables of
// their own sizes: one index may be valid for the first and outside another. An index inside all
// three passes with no getter called. The reading count is the exception among the answers, 0
// instead of -1.
void CheckedClient::checkOutside(int index) const {
    if (index < 0 || index >= TOTAL_PINS) {
        require(readDigital(index) == -1 && readPwm(index) == -1 && readServo(index) == -1 &&
                    getPinMode(index) == -1 && getPinReporting(index) == -1,
                "pin getters outside the table answer -1");
        require(getDigitalHistory(index) == nullptr, "no digital history outside the table");
    }
    if (index < 0 || index >= TOTAL_PORTS) require(getPortReporting(index) == -1, "port outside the table: -1");
    if (index < 0 || index >= TOTAL_ANALOG_PINS) {
        require(readAnalog(index) == -1 && getAnalogReporting(index) == -1 && getAnalogReadingCount(index) == 0,
                "analog getters outside the table answer -1");
        require(getAnalogHistory(index) == nullptr, "no analog history outside the table");
    }
}

void CheckedClient::checkAll() { check(true, true); }

// `everything`: every entry of every list, not only the new ones; `pins`:
// every pin's readDigital, not only those whose history changed.
void CheckedClient::check(bool everything, bool pins) {
    for (int a = 0; a < TOTAL_ANALOG_PINS; ++a) {
        const std::list<int>& history = *analogHistories_[a];
        // 16383 is the largest value two 7-bit data bytes can carry: 127 * 128 + 127.
        checkHistory(history, analogMarks_[a], analogMax_, everything, "analog history length",
                     [](int v) { require(v >= 0 && v <= 16383, "analog reading in 0..16383"); });
        require(readAnalog(a) == (history.empty() ? -1 : history.front()), "readAnalog is the newest reading");
    }
    for (int pin = 0; pin < TOTAL_PINS; ++pin) {
        ListMark& mark = digitalMarks_[pin];
        checkHistory(*digitalHistories_[pin], mark, digitalMax_, everything, "digital history length",
                     [](int v) { require(v == 0 || v == 1, "digital state 0 or 1"); });
        // mark.changed was set by the checkHistory call just above, so this test has to stay
        // behind it.
        if (mark.changed || pins) checkPinRead(pin);
    }
    // The logs are short and their entries reuse storage, so the sysex log
    // is walked whole every time.
    const auto& sysExLog = *getSysExLog();
    checkLength(sysExSize_, sysExLog.size(), sysExMax_, "sysex log length");
    sysExSize_ = sysExLog.size();
    for (const auto& message : sysExLog) {
        // An empty message aborts here, which is what allows the next line to read message[0].
        require(!message.empty() && message.size() <= SYSEX_BUFFER_MAX, "logged sysex within the cap");
        require(message[0] != REPORT_FIRMWARE && message[0] != STRING_DATA, "logged sysex is no report or text");
    }
    checkLength(stringSize_, getStringLog()->size(), stringMax_, "string log length");
    stringSize_ = getStringLog()->size();
    // Each character of the name travels as two 7-bit data bytes, so a message yields at most half
    // as many characters as it has bytes.
    require(getFirmwareName().size() <= SYSEX_BUFFER_MAX / 2, "firmware name within the cap");
    // REPORT_VERSION takes data bytes only; a firmware report is a sysex, in
    // which any byte but END_SYSEX is kept.
    for (int version : {getProtocolMajor(), getProtocolMinor()}) {
        require(version >= 0 && version <= 127, "protocol version is a data byte");
    }
    for (int version : {getFirmwareMajor(), getFirmwareMinor()}) {
        require(version >= 0 && version <= 255 && version != END_SYSEX, "firmware version is a sysex byte");
    }
    // onFirmware sets this for a first report and onInitialized clears it, both while the client
    // parses. If it is still set at a look, the second event never came.
    require(!initializedOwed_, "initializedEvent follows the first firmwareReceivedEvent");
    // Permission for an initializedEvent ends with the look, so one in a later step needs a
    // firmware report of its own in that step.
    firmwareRaised_ = false;
    if (everything || pinReplyCompleted_) {
        // Only a complete pin reply can change the tables, and only with
        // its event, which took them as accepted. The accepted tables were
        // checked when they were taken (a fresh client's hold by
        // construction), so equal tables hold the invariants too.
        require(pinTablesAre(acceptedTables_), "pin tables change only with their event");
        pinReplyCompleted_ = false;
    }
    if (everything || i2cReplyCompleted_) {
        checkI2CReplies(everything);
        i2cReplyCompleted_ = false;
    }
}

// The table of I2C replies holds exactly what the reply events carried: a
// reply the client refused changed nothing. With `everything`, also every
// address that no event named is still unknown.
void CheckedClient::checkI2CReplies(bool everything) {
    // Only the latest reply for an address is kept, so an older one that reappears in the client's
    // table fails here as well.
    for (const auto& [address, accepted] : acceptedI2C_) {
        const ofI2CReply r = getLastI2CReply(address);
        require(r.address == address && r.reg == accepted.reg && r.data == accepted.data,
                "I2C replies change only with their event");
    }
    if (!everything) return;
    // The scan goes one address past each end of the valid range, so the getter is also asked
    // about addresses that can hold no reply. A reg of -1 marks an unknown address, since accepted
    // replies have a register of 0 or more.
    for (int address = -1; address <= I2C_10BIT_ADDRESS_MAX + 1; ++address) {
        if (acceptedI2C_.count(address)) continue;
        const ofI2CReply r = getLastI2CReply(address);
        require(r.reg == -1 && r.data.empty(), "no I2C reply for an address no event named");
    }
}

// Runs while the client handles the reply, before check() compares the tables. A reply is recorded
// only after it has passed the range tests and matched the client's own table.
void CheckedClient::onI2CReply(const void* sender, const ofI2CReply& reply) {
    require(sender == this, "event sender is the client");
    require(reply.address >= 0 && reply.address <= I2C_10BIT_ADDRESS_MAX, "I2C reply address within 10 bits");
    require(reply.reg >= 0 && reply.reg <= 0x3FFF, "I2C reply register within 14 bits");
    // The 5 bytes are the command, two for the address and two for the register; each data byte
    // then takes two. With a cap of 25, for example, (25 - 5) / 2 allows 10 data bytes.
    require(reply.data.size() <= (SYSEX_BUFFER_MAX - 5) / 2, "I2C reply data within the sysex cap");
    const ofI2CReply last = getLastI2CReply(reply.address);
    require(last.reg == reply.reg && last.data == reply.data, "the I2C table holds the reply when its event runs");
    acceptedI2C_[reply.address] = reply;
}

// Needs a pin inside the table, because it indexes digitalHistories_ without a test; its callers
// see to that. The pin's current mode decides which answer is right, so the same history can call
// for 1 in input mode and -1 in a mode without digital reads.
void CheckedClient::checkPinRead(int pin) {
    const std::list<int>& history = *digitalHistories_[pin];
    const int read = readDigital(pin);
    switch (getPinMode(pin)) {
    case MODE_INPUT:
    case MODE_PULLUP:
        require(read == (history.empty() ? -1 : history.front()), "readDigital of an input is the newest state");
        break;
    case MODE_OUTPUT:
        // The last value written: by writeDigital (0 or 1), or by
        // writeAnalog while the pin was in PWM mode, which the fuzzer
        // gives 14-bit values that may overlap (0..32767).
        require(read >= -1 && read <= 32767, "readDigital of an output is -1 or a value written");
        break;
    default:
        require(read == -1, "readDigital in another mode is -1");
        break;
    }
}

// The flags are set for every reply of these kinds, whether or not the base class accepts it. That
// is how a refused reply gets noticed: no event updates the stored copy, and the next look still
// compares it with the getters. An empty message sets no flag but is passed on.
void CheckedClient::handleSysEx(const std::vector<unsigned char>& message) {
    require(message.size() <= SYSEX_BUFFER_MAX, "sysex buffer within its cap");
    for (unsigned char b : message) require(b != END_SYSEX, "END_SYSEX never enters a message");
    // Only a reply to a pin query can change the pin tables.
    if (!message.empty() && (message[0] == CAPABILITY_RESPONSE || message[0] == ANALOG_MAPPING_RESPONSE ||
                             message[0] == PIN_STATE_RESPONSE))
        pinReplyCompleted_ = true;
    if (!message.empty() && message[0] == I2C_REPLY) i2cReplyCompleted_ = true;
    ofQuorbel::handleSysEx(message);
}

void CheckedClient::onDigitalChanged(const void* sender, const int& pin) {
    require(sender == this, "event sender is the client");
    // The range test stands first so that getPinMode is asked only about pins in the table. Having
    // passed it, the next check can use the history pointer.
    require(pin >= 0 && pin < TOTAL_PINS && (getPinMode(pin) == MODE_INPUT || getPinMode(pin) == MODE_PULLUP),
            "digital event for an input pin");
    require(getDigitalHistory(pin)->size() >= 2, "digital event has a previous state");
}

void CheckedClient::onAnalogChanged(const void* sender, const int& analogPin) {
    require(sender == this, "event sender is the client");
    require(analogPin >= 0 && analogPin < TOTAL_ANALOG_PINS, "analog event for an analog input");
    require(getAnalogHistory(analogPin)->size() >= 2, "analog event has a previous reading");
}

void CheckedClient::onSysEx(const void* sender, const std::vector<unsigned char>& message) {
    require(sender == this, "event sender is the client");
    require(message == getLastSysEx(), "sysex event carries the logged message");
}

void CheckedClient::onProtocolVersion(const void* sender, const int& major) {
    require(sender == this, "event sender is the client");
    require(major == getProtocolMajor(), "version event carries the stored major");
}

// On a first report isInitialized() is still false here, so initializedOwed_ becomes true;
// onInitialized then clears both flags. On a later report it is true, so an initializedEvent is
// allowed but not demanded. A second report while one is still owed fails at once.
void CheckedClient::onFirmware(const void* sender, const int& major) {
    require(sender == this && !initializedOwed_, "one firmware event per report");
    require(major == getFirmwareMajor(), "firmware event carries the stored major");
    firmwareRaised_ = true;
    initializedOwed_ = !isInitialized();
}

// Clearing firmwareRaised_ means one report permits one initializedEvent; a second without a new
// report aborts.
void CheckedClient::onInitialized(const void* sender, const int& major) {
    require(sender == this && firmwareRaised_, "initializedEvent right after firmwareReceivedEvent");
    require(major == getFirmwareMajor(), "initialized event carries the stored major");
    firmwareRaised_ = false;
    initializedOwed_ = false;
}

void CheckedClient::onString(const void* sender, const std::string& text) {
    require(sender == this, "event sender is the client");
    require(text == getLastString(), "string event carries the logged text");
}

void CheckedClient::onCapabilities(const void* sender, const int& pinCount) {
    require(sender == this, "event sender is the client");
    require(pinCount > 0 && pinCount == getCapabilityPinCount(), "capability event carries the pin count");
    acceptPinTables();
}

void CheckedClient::onAnalogMapping(const void* sender, const int& channels) {
    require(sender == this, "event sender is the client");
    // A mapping must cover at least one pin, but a channel count of 0 passes, as for a board whose
    // pins have no analog channel.
    require(getAnalogMappingPinCount() > 0 && channels == getAnalogChannelCount(),
            "mapping event carries the channel count");
    acceptPinTables();
}

void CheckedClient::onPinState(const void* sender, const int& pin) {
    require(sender == this, "event sender is the client");
    require(pin >= 0 && pin < TOTAL_PINS && getReportedPinMode(pin) >= 0, "pin state event for a pin now known");
    acceptPinTables();
}

// -1 stands for unknown, while the counts start at 0 and the mode lists empty. These values matter
// until the first table event, because check() compares a fresh client with them.
CheckedClient::PinTables::PinTables() {
    channels.fill(-1);
    reportedModes.fill(-1);
    reportedStates.fill(-1);
    pinsForChannel.fill(-1);
}

// Reads the same getters as readPinTables, and the two have to stay in step: a table read by only
// one of them would either go uncompared or be compared with a value that is never refreshed.
bool CheckedClient::pinTablesAre(const PinTables& t) const {
    if (getCapabilityPinCount() != t.pinCount || getAnalogMappingPinCount() != t.mappingPins ||
        getAnalogChannelCount() != t.channelCount)
        return false;
    for (int pin = 0; pin < TOTAL_PINS; ++pin) {
        if (getAnalogChannel(pin) != t.channels[pin] || getReportedPinMode(pin) != t.reportedModes[pin] ||
            getReportedPinState(pin) != t.reportedStates[pin] || getSupportedModes(pin) != t.modes[pin])
            return false;
    }
    for (int c = 0; c < CAPABILITY_END; ++c)
        if (getPinForAnalogChannel(c) != t.pinsForChannel[c]) return false;
    return true;
}

void CheckedClient::readPinTables(PinTables& into) const {
    into.pinCount = getCapabilityPinCount();
    into.mappingPins = getAnalogMappingPinCount();
    into.channelCount = getAnalogChannelCount();
    for (int pin = 0; pin < TOTAL_PINS; ++pin) {
        into.modes[pin] = getSupportedModes(pin);
        into.channels[pin] = getAnalogChannel(pin);
        into.reportedModes[pin] = getReportedPinMode(pin);
        into.reportedStates[pin] = getReportedPinState(pin);
    }
    for (int c = 0; c < CAPABILITY_END; ++c) into.pinsForChannel[c] = getPinForAnalogChannel(c);
}

// Works on a copy alone, so the tables are judged as one state.
void CheckedClient::checkPinTables(const PinTables& t) {
    require(t.pinCount >= 0 && t.pinCount <= TOTAL_PINS, "capability pin count within 120");
    require(t.mappingPins >= 0 && t.mappingPins <= TOTAL_PINS, "mapping pin count within 120");
    // A count of 0 means that table is not held. Counts of 20 and 20 pass, as do 20 and 0, but 20
    // and 18 fail.
    require(t.pinCount == 0 || t.mappingPins == 0 || t.pinCount == t.mappingPins,
            "the mapping held fits the capability table");
    int withChannel = 0;
    for (int pin = 0; pin < TOTAL_PINS; ++pin) {
        require(pin < t.pinCount || t.modes[pin].empty(), "no modes beyond the pins listed");
        for (const PinCapability& c : t.modes[pin]) {
            // A mode stops at 126 because 127 ends a pin's list in a capability response; a
            // resolution may use the full 0..127.
            require(c.mode >= 0 && c.mode < CAPABILITY_END && c.resolution >= 0 && c.resolution <= 127,
                    "modes and resolutions are data bytes");
        }
        const int channel = t.channels[pin];
        require(channel >= -1 && channel < CAPABILITY_END, "analog channel -1 or 0..126");
        require(channel == -1 || pin < t.mappingPins, "no channel beyond the pins mapped");
        if (channel >= 0) {
            ++withChannel;
            // This also rules out a shared channel: if pins 3 and 5 both claimed channel 2,
            // pinsForChannel[2] could equal only one of them.
            require(t.pinsForChannel[channel] == pin, "channel -> pin inverts pin -> channel");
        }
        require((t.reportedModes[pin] == -1) == (t.reportedStates[pin] == -1), "reported mode and state together");
        require(t.reportedModes[pin] >= -1 && t.reportedModes[pin] <= 127, "reported mode a data byte");
        // Eight groups of 7 bits make 56 bits, so the largest state is 2^56 - 1, which fits a long
        // long.
        require(t.reportedStates[pin] >= -1 && t.reportedStates[pin] < (1LL << 56), "reported state within 8 groups");
    }
    // The loop above starts from the pins and would miss a channel that points to a pin without a
    // channel; this one starts from the channels.
    for (int c = 0; c < CAPABILITY_END; ++c) {
        const int pin = t.pinsForChannel[c];
        require(pin == -1 || (pin >= 0 && pin < TOTAL_PINS && t.channels[pin] == c),
                "pin -> channel inverts channel -> pin");
    }
    require(withChannel == t.channelCount && t.channelCount <= t.mappingPins, "channel count matches the map");
}

// When several table events occur in one step, each replaces the copy, so the next look compares
// with the last. Storing before checking does no harm, since a failed check ends the process.
void CheckedClient::acceptPinTables() {
    readPinTables(acceptedTables_);
    checkPinTables(acceptedTables_);
}
