// ofQuorbel: the OneWire commands, their checks, and the tables of the
// searches and reads.

#include <firmata-client/ofQuorbel.h>

namespace {

ofOneWireMessage request(int command, int pin) {
    ofOneWireMessage m;
    m.command = command;
    m.pin = pin;
    return m;
}

}  // namespace

// True means only that the bytes were handed on; no answer from the board is awaited.
bool ofQuorbel::oneWireConfig(int pin, bool parasitePower) {
    if (!pinTakes("oneWireConfig", pin, MODE_ONEWIRE)) return false;
    ofOneWireMessage m = request(ONEWIRE_CONFIG_REQUEST, pin);
    m.parasitePower = parasitePower;
    const bool sent = sendFeatureMessage(encodeOneWireMessage(m));
    // pinTakes has bounded the pin, so it can index both tables. From here applyPortReport skips
    // the pin, and it no longer counts as a reason to keep its port reporting in
    // switchPortOffUnlessReporting.
    pinModes[pin] = MODE_ONEWIRE;
    pinReporting[pin] = REPORT_OFF;
    return sent;
}

// The result arrives later, through applyOneWireReply during a pump: wait for oneWireSearchEvent
// or look it up with getOneWireSearch.
bool ofQuorbel::oneWireSearch(int pin) {
    if (!pinTakes("oneWireSearch", pin, MODE_ONEWIRE)) return false;
    return sendFeatureMessage(encodeOneWireMessage(request(ONEWIRE_SEARCH_REQUEST, pin)));
}

bool ofQuorbel::oneWireSearchAlarms(int pin) {
    if (!pinTakes("oneWireSearchAlarms", pin, MODE_ONEWIRE)) return false;
    return sendFeatureMessage(encodeOneWireMessage(request(ONEWIRE_SEARCH_ALARMS_REQUEST, pin)));
}

bool ofQuorbel::oneWireTransaction(int pin, const ofOneWireTransaction& t) {
    const char* call = "oneWireTransaction";
    if (!pinTakes(call, pin, MODE_ONEWIRE)) return false;
    if (t.skip && t.select) return refuse(call, "a transaction skips the ROM or selects one, not both");
    if (t.readCount < 0 || t.readCount > ONEWIRE_COUNT_MAX)
        return refuse(call, "read count " + std::to_string(t.readCount) + " is outside 0.." +
                                std::to_string(ONEWIRE_COUNT_MAX));
    if (t.correlationId < 0 || t.correlationId > ONEWIRE_ID_MAX)
        return refuse(call, "correlation id " + std::to_string(t.correlationId) + " is outside 0.." +
                                std::to_string(ONEWIRE_ID_MAX));
    // The command byte is built from the flags of the steps asked for, so 0 means that no step was
    // requested.
    ofOneWireMessage m = request(ofOneWireFlags(t), pin);
    if (m.command == 0) return refuse(call, "the transaction does nothing (no reset, skip, select, write, read or delay)");
    m.rom = t.rom;
    m.readCount = t.readCount;
    m.correlationId = t.correlationId;
    m.delayMs = t.delayMs;
    m.data = t.write;
    // The limit applies to the encoded message, not to t.write, so the size can be tested only
    // after encoding.
    const std::vector<unsigned char> message = encodeOneWireMessage(m);
    if (!fitsBoardSysEx(call, message.size())) return false;
    return sendFeatureMessage(message);
}

int ofQuorbel::takeOneWireCorrelationId() {
    // Ids run from 1 to ONEWIRE_ID_MAX and then start again: 0 gives 1, and ONEWIRE_ID_MAX %
    // ONEWIRE_ID_MAX + 1 gives 1 again, so 0 is not handed out.
    oneWireCorrelationId = oneWireCorrelationId % ONEWIRE_ID_MAX + 1;
    return oneWireCorrelationId;
}

// No value means that no reply is stored for the pin, which differs from a stored search whose
// roms are empty.
std::optional<ofOneWireSearch> ofQuorbel::getOneWireSearch(int pin, bool alarms) const {
    const std::map<int, ofOneWireSearch>& table = alarms ? oneWireAlarmSearches : oneWireSearches;
    const auto found = table.find(pin);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

// Only the newest read of each pin is kept; compare its correlationId to tell which transaction it
// answers.
std::optional<ofOneWireRead> ofQuorbel::getLastOneWireRead(int pin) const {
    const auto found = oneWireReads.find(pin);
    if (found == oneWireReads.end()) return std::nullopt;
    return found->second;
}

void ofQuorbel::applyOneWireReply(const std::vector<unsigned char>& message) {
    ofOneWireMessage m;
    std::string why;
    // A reply that does not decode, or that names a pin beyond the tables, is dropped without an
    // event and leaves the earlier results in place.
    if (!decodeOneWireMessage(message, m, why) || m.pin >= TOTAL_PINS) return;
    if (m.command == ONEWIRE_SEARCH_REPLY || m.command == ONEWIRE_SEARCH_ALARMS_REPLY) {
        const bool alarms = m.command == ONEWIRE_SEARCH_ALARMS_REPLY;
        // The first reply for a pin creates its entry and later ones overwrite it. Alarm searches
        // have their own table, so neither kind replaces the other.
        ofOneWireSearch& stored = (alarms ? oneWireAlarmSearches : oneWireSearches)[m.pin];
        stored.pin = m.pin;
        stored.alarms = alarms;
        stored.roms = std::move(m.roms);
        // Notified once the entry is complete, so a listener that calls getOneWireSearch already
        // gets this result.
        ofNotifyEvent(oneWireSearchEvent, stored, this);
    } else if (m.command == ONEWIRE_READ_REPLY) {
        ofOneWireRead& stored = oneWireReads[m.pin];
        stored.pin = m.pin;
        stored.correlationId = m.correlationId;
        stored.data = std::move(m.data);
        ofNotifyEvent(oneWireReadEvent, stored, this);
    }
}
