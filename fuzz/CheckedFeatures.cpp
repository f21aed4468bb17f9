/*
 * Listens to the events of the client's optional features and aborts the process when a payload is
 * out of range or disagrees with the client. Most listeners follow one path: check the sender,
 * check the ranges, then ask the client's getter for the same key and compare. The range tests
 * come before the lookup because the payload supplies its key. No state is kept besides the
 * reference to the client, so each event is judged by itself.
 */
#include "CheckedFeatures.h"

#include <cstdio>
#include <cstdlib>

namespace {

void require(bool holds, const char* invariant) {
    if (holds) return;
    std::fprintf(stderr, "invariant broken: %s\n", invariant);
    std::abort();
}

}  // namespace

// Takes the base class type because CheckedClient passes itself while still under construction;
// its ofQuorbel part, which owns the events used here, is already complete by then.
CheckedFeatures::CheckedFeatures(ofQuorbel& client) : client_(client) {
    ofAddListener(client_.serialDataEvent, this, &CheckedFeatures::onSerial);
    ofAddListener(client_.oneWireSearchEvent, this, &CheckedFeatures::onSearch);
    ofAddListener(client_.oneWireReadEvent, this, &CheckedFeatures::onRead);
    ofAddListener(client_.stepperMoveCompleteEvent, this, &CheckedFeatures::onMoveComplete);
    ofAddListener(client_.stepperPositionEvent, this, &CheckedFeatures::onPosition);
    ofAddListener(client_.stepperGroupCompleteEvent, this, &CheckedFeatures::onGroup);
    ofAddListener(client_.encoderPositionEvent, this, &CheckedFeatures::onEncoder);
    ofAddListener(client_.dhtReadingEvent, this, &CheckedFeatures::onDHT);
    ofAddListener(client_.systemVariableEvent, this, &CheckedFeatures::onVariable);
}

// The client's events must still exist here, so this object has to be destroyed before the
// ofQuorbel it refers to.
CheckedFeatures::~CheckedFeatures() {
    ofRemoveListener(client_.serialDataEvent, this, &CheckedFeatures::onSerial);
    ofRemoveListener(client_.oneWireSearchEvent, this, &CheckedFeatures::onSearch);
    ofRemoveListener(client_.oneWireReadEvent, this, &CheckedFeatures::onRead);
    ofRemoveListener(client_.stepperMoveCompleteEvent, this, &CheckedFeatures::onMoveComplete);
    ofRemoveListener(client_.stepperPositionEvent, this, &CheckedFeatures::onPosition);
    ofRemoveListener(client_.stepperGroupCompleteEvent, this, &CheckedFeatures::onGroup);
    ofRemoveListener(client_.encoderPositionEvent, this, &CheckedFeatures::onEncoder);
    ofRemoveListener(client_.dhtReadingEvent, this, &CheckedFeatures::onDHT);
    ofRemoveListener(client_.systemVariableEvent, this, &CheckedFeatures::onVariable);
}

void CheckedFeatures::onSerial(const void* sender, const ofSerialData& data) {
    require(sender == &client_, "event sender is the client");
    require(data.port >= 0 && data.port <= 15, "serial port within the message's nibble");
    // Each serial byte travels as two 7-bit data bytes, hence half the cap.
    require(data.bytes.size() <= ofQuorbel::SYSEX_BUFFER_MAX / 2, "serial data within the sysex cap");
    const auto last = client_.getLastSerialData(data.port);
    // The getter's result may be empty, so it is tested before it is dereferenced; the other
    // lookups here do the same.
    require(last && last->bytes == data.bytes, "the serial table holds the data when its event runs");
}

void CheckedFeatures::onSearch(const void* sender, const ofOneWireSearch& search) {
    require(sender == &client_, "event sender is the client");
    require(search.pin >= 0 && search.pin < TOTAL_PINS, "OneWire search of a pin in the tables");
    // A OneWire ROM code is 8 bytes long, so 3 devices count as 24 bytes against the cap.
    require(search.roms.size() * 8 <= ofQuorbel::SYSEX_BUFFER_MAX, "OneWire ROMs within the sysex cap");
    // The lookup takes the alarm flag as well as the pin, so the search is compared with the
    // result held for its own kind.
    const auto last = client_.getOneWireSearch(search.pin, search.alarms);
    require(last && last->roms == search.roms, "the OneWire table holds the search when its event runs");
}

void CheckedFeatures::onRead(const void* sender, const ofOneWireRead& read) {
    require(sender == &client_, "event sender is the client");
    require(read.pin >= 0 && read.pin < TOTAL_PINS, "OneWire read of a pin in the tables");
    require(read.correlationId >= 0 && read.correlationId <= ONEWIRE_ID_MAX, "OneWire id within 16 bits");
    const auto last = client_.getLastOneWireRead(read.pin);
    // The id is compared along with the data, since two reads of one pin may return equal bytes.
    require(last && last->correlationId == read.correlationId && last->data == read.data,
            "the OneWire table holds the read when its event runs");
}

// Shared by both stepper position events. With ended set, the motor must also have stopped in the
// client's state; without it, a motor may be moving or still, because a position can be reported
// in mid-move.
void CheckedFeatures::checkStepper(const void* sender, const ofStepperPosition& p, bool ended) {
    require(sender == &client_, "event sender is the client");
    require(p.device >= 0 && p.device < STEPPER_DEVICES_MAX, "stepper motor within the firmware's");
    const ofStepperState state = client_.getStepperState(p.device);
    require(state.known && state.position == p.position, "the stepper table holds the position when its event runs");
    require(!ended || !state.moving, "a motor whose move ended is not moving");
}

void CheckedFeatures::onMoveComplete(const void* sender, const ofStepperPosition& p) { checkStepper(sender, p, true); }

void CheckedFeatures::onPosition(const void* sender, const ofStepperPosition& p) { checkStepper(sender, p, false); }

// The payload is only a group number, so there is no position or state to compare with the client.
void CheckedFeatures::onGroup(const void* sender, const int& group) {
    require(sender == &client_, "event sender is the client");
    require(group >= 0 && group < STEPPER_GROUPS_MAX, "stepper group within the firmware's");
}

void CheckedFeatures::onEncoder(const void* sender, const ofEncoderPosition& p) {
    require(sender == &client_, "event sender is the client");
    require(p.encoder >= 0 && p.encoder < ENCODERS_MAX, "encoder within the firmware's");
    // The range is symmetric about 0, unlike the DHT temperature below, which has one more value
    // on the negative side.
    require(p.position >= -ENCODER_POSITION_MAX && p.position <= ENCODER_POSITION_MAX, "encoder position within 28 bits");
    // Only the presence of a position is required here, not that it equals the payload.
    require(client_.getEncoderPosition(p.encoder).has_value(), "the encoder table holds a position when its event runs");
}

void CheckedFeatures::onDHT(const void* sender, const ofDHTReading& r) {
    require(sender == &client_, "event sender is the client");
    require(r.pin >= 0 && r.pin < TOTAL_PINS, "DHT reading of a pin in the tables");
    // A signed 14-bit number runs from -2^13 to 2^13 - 1. In tenths, 215 means 21.5 degrees.
    require(r.temperatureTenths >= -8192 && r.temperatureTenths <= 8191, "DHT temperature within 14 bits");
    require(r.humidityTenths >= 0 && r.humidityTenths <= 16383, "DHT humidity within 14 bits");
    // Both values have to be 0 for a failure: 0 tenths of a degree with a humidity of 450 (45.0 %)
    // is a valid reading.
    require(r.failed == (r.temperatureTenths == 0 && r.humidityTenths == 0), "a DHT reading fails exactly at 0 and 0");
    const auto last = client_.getLastDHTReading(r.pin);
    require(last && last->temperatureTenths == r.temperatureTenths && last->humidityTenths == r.humidityTenths,
            "the DHT table holds the reading when its event runs");
}

void CheckedFeatures::onVariable(const void* sender, const ofSystemVariable& v) {
    require(sender == &client_, "event sender is the client");
    require(v.id >= 0 && v.id <= SYSVAR_ID_MAX, "system variable within 14 bits");
    const auto last = client_.getSystemVariable(v.id);
    require(last && last->value == v.value && last->status == v.status,
            "the variable table holds the answer when its event runs");
    // Both sizes are checked after every answer, whatever its id, so a value the client took over
    // from a variable is caught in the event that brought it.
    for (int size : {client_.getBoardSysExMax(), client_.getReceiveBufferBytes()})
        require(size >= 16 && size <= int(ofQuorbel::SYSEX_BUFFER_MAX), "the board's sizes within what the client believes");
}
