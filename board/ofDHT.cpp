// ofDHT: decoding and encoding of the DHT sensor messages.

#include <firmata-client/ofDHT.h>

#include <firmata-client/firmataProtocol.h>

#include "ofMessageChecks.h"

namespace {
constexpr int TWOS_COMPLEMENT_14 = 0x4000;  // 14-bit two's complement: v >= 0x2000 is v - 0x4000
}  // namespace

// The type is tested after `out` is filled, so a refused request still shows the type and pin it
// named. The range test relies on the three types being consecutive.
bool decodeDHTRequest(const ofDataBytes& message, ofDHTRequest& out, std::string& why) {
    const char* what = "DHT request";
    if (!onlyDataBytes(message, 1, what, why) || !exactly(message, 3, what, why)) return false;
    out.type = message[1];
    out.pin = message[2];
    if (out.type >= DHT_TYPE_DHT11 && out.type <= DHT_DETACH) return true;
    why = "the DHT request's type " + std::to_string(out.type) + " is neither 1 (DHT11), 2 (DHT22) nor 3 (detach)";
    return false;
}

ofDataBytes encodeDHTRequest(const ofDHTRequest& r) {
    return {static_cast<unsigned char>(DHT_DATA), ofGroup7(std::uint32_t(r.type), 0),
            ofGroup7(std::uint32_t(r.pin), 0)};
}

// A reading of a failed measurement still decodes as true: callers must look at `failed` before
// using the values.
bool decodeDHTReading(const ofDataBytes& message, ofDHTReading& out, std::string& why) {
    const char* what = "DHT reading";
    if (!onlyDataBytes(message, 1, what, why) || !exactly(message, 7, what, why)) return false;
    if (message[1] != DHT_READING) {
        why = "the DHT reading starts with " + std::to_string(message[1]) + ", not 0";
        return false;
    }
    out.pin = message[2];
    int t = int(ofReadGroups(message, 3, 2));
    // The upper half of the 14-bit range stands for negative values: -0.5 degrees is -5 tenths,
    // sent as 16379, and 16379 - 16384 gives -5 again. Humidity below has no sign and keeps the
    // full range.
    if (t >= TWOS_COMPLEMENT_14 / 2) t -= TWOS_COMPLEMENT_14;
    out.temperatureTenths = t;
    out.humidityTenths = int(ofReadGroups(message, 5, 2));
    out.celsius = t / 10.0;
    out.humidity = out.humidityTenths / 10.0;
    // Failure has no flag of its own in the message; it is read from both values being zero. 0.0
    // degrees with 45.0 % humidity is a valid reading.
    out.failed = t == 0 && out.humidityTenths == 0;
    return true;
}

// Only the pin and the two tenths fields are sent; `celsius`, `humidity` and `failed` are ignored,
// since the decoder derives them.
ofDataBytes encodeDHTReading(const ofDHTReading& r) {
    ofDataBytes out = {static_cast<unsigned char>(DHT_DATA), static_cast<unsigned char>(DHT_READING),
                       ofGroup7(std::uint32_t(r.pin), 0)};
    // The inverse of the decoder's step: -5 becomes 16379. Two groups can carry -8192..8191
    // tenths.
    const int t = r.temperatureTenths < 0 ? r.temperatureTenths + TWOS_COMPLEMENT_14 : r.temperatureTenths;
    ofAppendGroups(out, std::uint32_t(t), 2);
    ofAppendGroups(out, std::uint32_t(r.humidityTenths), 2);
    return out;
}

std::string ofDHTTypeName(int type) {
    switch (type) {
    case DHT_TYPE_DHT11: return "DHT11";
    case DHT_TYPE_DHT22: return "DHT22";
    case DHT_DETACH: return "detach";
    default: return std::to_string(type);
    }
}
