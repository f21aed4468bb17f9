// ofQuorbel: the DHT request, its checks, and the table of the readings.

#include <firmata-client/ofQuorbel.h>

// Both checks come before anything is sent or recorded, so a refused call changes nothing.
bool ofQuorbel::requestDHTReading(int pin, int type) {
    const char* call = "requestDHTReading";
    if (type != DHT_TYPE_DHT11 && type != DHT_TYPE_DHT22)
        return refuse(call, "type " + std::to_string(type) + " is neither DHT_TYPE_DHT11 (1) nor DHT_TYPE_DHT22 (2)");
    if (!pinTakes(call, pin, MODE_DHT)) return false;
    ofDHTRequest r;
    r.type = type;
    r.pin = pin;
    const bool sent = sendFeatureMessage(encodeDHTRequest(r));
    // The pin is recorded as a DHT pin with reporting off, whatever the send returned.
    pinModes[pin] = MODE_DHT;
    pinReporting[pin] = REPORT_OFF;
    return sent;
}

std::optional<ofDHTReading> ofQuorbel::getLastDHTReading(int pin) const {
    const auto found = dhtReadings.find(pin);
    if (found == dhtReadings.end()) return std::nullopt;
    return found->second;
}

void ofQuorbel::applyDHTReply(const std::vector<unsigned char>& message) {
    ofDHTReading reading;
    std::string why;
    // A reply that cannot be decoded, or that names a pin beyond the table, is dropped without an
    // event.
    if (!decodeDHTReading(message, reading, why) || reading.pin >= TOTAL_PINS) return;
    ofDHTReading& stored = dhtReadings[reading.pin];
    // Stored before the event is raised, so a listener calling getLastDHTReading() gets this
    // reading.
    stored = reading;
    ofNotifyEvent(dhtReadingEvent, stored, this);
}
