#pragma once
// ofDHT: the configurable firmware's DHT sensor messages (sysex DHT_DATA,
// firmataProtocol.h), decoded and encoded, for the board client, the
// message text and the simulated board. The board keeps one sensor.
//
//   ask      F0 74 type pin F7   type 01 DHT11, 02 DHT22 (03 detaches); asking
//                                on another pin moves the sensor there
//   reading  F0 74 00 pin temperature(2 groups) humidity(2 groups) F7
//            one per request, never periodic, both in tenths, the
//            temperature as 14-bit two's complement; 23.4 °C and 45 % is
//            F0 74 00 07 6A 01 42 03 F7. The firmware cuts the humidity to
//            whole percent (45.6 % is sent as 450). A failed reading is sent
//            as 0 and 0. Any SET_PIN_MODE on any pin drops the sensor.
//
// Decoders take one sysex message, command byte first, without F0 and F7;
// one that cannot be used answers false with `why` (one sentence, no
// capital, no full stop). Encoders check nothing: the caller has.

#include <string>
#include <vector>

#include <firmata-client/ofSevenBit.h>

constexpr int DHT_READING = 0x00;  // the reply's first data byte
constexpr int DHT_TYPE_DHT11 = 0x01;
constexpr int DHT_TYPE_DHT22 = 0x02;
constexpr int DHT_DETACH = 0x03;

// A request from the host.
struct ofDHTRequest {
    int type = DHT_TYPE_DHT22;  // DHT_TYPE_DHT11, DHT_TYPE_DHT22 or DHT_DETACH
    int pin = 0;
};

// A reading from the board, in the firmware's tenths and as values.
struct ofDHTReading {
    int pin = 0;
    int temperatureTenths = 0;  // -8192..8191
    int humidityTenths = 0;     // 0..16383
    double celsius = 0;
    double humidity = 0;  // percent
    bool failed = false;  // 0 and 0: the sensor did not answer the board
};

bool decodeDHTRequest(const ofDataBytes& message, ofDHTRequest& out, std::string& why);
ofDataBytes encodeDHTRequest(const ofDHTRequest& request);

// Refuses a reading of another length, with a byte that is no data byte, or
// whose first data byte is not DHT_READING.
bool decodeDHTReading(const ofDataBytes& message, ofDHTReading& out, std::string& why);
// From the tenths (celsius, humidity and failed are not read).
ofDataBytes encodeDHTReading(const ofDHTReading& reading);

// "DHT11", "DHT22", "detach", or the number.
std::string ofDHTTypeName(int type);
