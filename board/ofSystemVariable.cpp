// ofSystemVariable: decoding and encoding of the system variable messages.

#include <firmata-client/ofSystemVariable.h>

#include <firmata-client/firmataProtocol.h>

#include "ofMessageChecks.h"

// The fixed layout is write flag at 1, type at 2, status at 3, id in two groups at 4, pin at 6 and
// value in five groups at 7, 12 bytes in all. A refused message leaves out untouched.
bool decodeSystemVariable(const ofDataBytes& message, ofSystemVariable& out, std::string& why) {
    const char* what = "system variable";
    if (!onlyDataBytes(message, 1, what, why) || !exactly(message, 12, what, why)) return false;
    out.write = message[1] != 0;
    out.type = message[2];
    out.status = message[3];
    out.id = int(ofReadGroups(message, 4, 2));
    out.pin = message[6];
    // Four groups of 7 bits hold 28 bits, too few for 32, hence five. The encoder sends a negative
    // value as its unsigned pattern, and this cast restores the sign.
    out.value = std::int32_t(ofReadGroups(message, 7, 5));
    return true;
}

ofDataBytes encodeSystemVariable(const ofSystemVariable& v) {
    ofDataBytes out = {static_cast<unsigned char>(SYSTEM_VARIABLE), static_cast<unsigned char>(v.write ? 1 : 0),
                       ofGroup7(std::uint32_t(v.type), 0), ofGroup7(std::uint32_t(v.status), 0)};
    ofAppendGroups(out, std::uint32_t(v.id), 2);
    out.push_back(ofGroup7(std::uint32_t(v.pin), 0));
    ofAppendGroups(out, std::uint32_t(v.value), 5);
    return out;
}
