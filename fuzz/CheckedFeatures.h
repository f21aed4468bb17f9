#pragma once
// CheckedFeatures: the invariants of the configurable firmware's replies,
// watched on a client's events (CheckedClient holds one):
//   - each event's payload is in range: ports, pins, motors, groups,
//     encoders and variables within their numbers, encoder positions within
//     their 28 bits, a DHT reading failed exactly when it is 0 and 0,
//     the data within the sysex cap;
//   - while its listener runs, the feature's table answers the payload (an
//     encoder's: some position; one report may name an encoder twice);
//   - the board's sizes stay within what the client believes.
// Like every check, a broken one aborts the run.

#include <firmata-client/ofQuorbel.h>

class CheckedFeatures {
public:
    explicit CheckedFeatures(ofQuorbel& client);
    ~CheckedFeatures();
    CheckedFeatures(const CheckedFeatures&) = delete;
    CheckedFeatures& operator=(const CheckedFeatures&) = delete;

private:
    void onSerial(const void* sender, const ofSerialData& data);
    void onSearch(const void* sender, const ofOneWireSearch& search);
    void onRead(const void* sender, const ofOneWireRead& read);
    void onMoveComplete(const void* sender, const ofStepperPosition& position);
    void onPosition(const void* sender, const ofStepperPosition& position);
    void onGroup(const void* sender, const int& group);
    void onEncoder(const void* sender, const ofEncoderPosition& position);
    void onDHT(const void* sender, const ofDHTReading& reading);
    void onVariable(const void* sender, const ofSystemVariable& variable);
    void checkStepper(const void* sender, const ofStepperPosition& position, bool ended);

    ofQuorbel& client_;
};
