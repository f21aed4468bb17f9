/*
 * Answers a system variable message with a line of text and the reply bytes, in one pass and
 * without stored state. The status starts as unknown and the value as 0; an integer query of a
 * listed variable is what changes them, so the other cases share the same reply code.
 */
#include "SystemVariables.h"

#include <string>

#include <firmata-client/ofSystemVariable.h>
#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofSevenBit.h>

#include "ConfigurableFirmware.h"

namespace {
// Five 7-bit groups carry 35 bits, enough for any 32-bit value.
constexpr int kValueGroups = 5;
// Byte positions after the command.
constexpr size_t kWrite = 1, kType = 2, kId = 4, kPin = 6, kLength = 7;
}  // namespace

BoardOutcome systemVariableMessage(const std::vector<uint8_t>& d) {
    // The pin at index 6 is the last byte needed, so 7 bytes counting the command are enough; a
    // query may leave out the value groups.
    if (d.size() < kLength) return {"system variable ignored: no id and pin", {}};
    const uint32_t id = ofReadGroups(d, kId, 2);
    const int pin = d[kPin];
    std::string what = "system variable " + std::to_string(id);
    int status = SYSVAR_STATUS_UNKNOWN;
    uint32_t value = 0;
    if (d[kWrite] != 0) {
        what += " write: answered unknown (status 4)";
    } else if (d[kType] != SYSVAR_TYPE_INTEGER) {
        what += " of type " + std::to_string(d[kType]) + ": answered unknown (status 4)";
    } else {
        switch (id) {
        case SYSVAR_QUERY_WORKS: value = 1; status = SYSVAR_STATUS_OK; break;
        case SYSVAR_MAX_SYSEX_SIZE: value = configurable::kMaxSysexSize; status = SYSVAR_STATUS_OK; break;
        case SYSVAR_INPUT_BUFFER_SIZE: value = configurable::kInputBufferSize; status = SYSVAR_STATUS_OK; break;
        default: break;
        }
        what += status == SYSVAR_STATUS_OK ? " = " + std::to_string(value) : ": unknown (status 4)";
    }
    // The write byte goes back as 0 even when the message was a write; type, id and pin are
    // echoed.
    std::vector<uint8_t> reply{uint8_t(START_SYSEX), uint8_t(SYSTEM_VARIABLE), 0, uint8_t(d[kType]),
                               uint8_t(status)};
    ofAppendGroups(reply, id, 2);
    reply.push_back(uint8_t(pin));
    ofAppendGroups(reply, value, kValueGroups);
    reply.push_back(uint8_t(END_SYSEX));
    return {what, reply};
}
