// ofQuorbel: the system variable query, and the table of the answers with
// the two sizes the client uses.

#include <firmata-client/ofQuorbel.h>

#include <algorithm>


namespace {
// Sizes below these would leave no room for a message; a board that says
// less is not believed.
constexpr int SYSEX_MAX_LEAST = 16;
constexpr int INPUT_BUFFER_LEAST = 16;
}  // namespace

bool ofQuorbel::requestSystemVariable(int id) {
    if (id < 0 || id > SYSVAR_ID_MAX)
        return refuse("requestSystemVariable",
                      "variable " + std::to_string(id) + " is outside 0.." + std::to_string(SYSVAR_ID_MAX));
    ofSystemVariable v;
    v.id = id;
    return sendFeatureMessage(encodeSystemVariable(v));
}

std::optional<ofSystemVariable> ofQuorbel::getSystemVariable(int id) const {
    const auto found = systemVariables.find(id);
    if (found == systemVariables.end()) return std::nullopt;
    return found->second;
}

int ofQuorbel::getBoardSysExMax() const { return boardSysExMax; }

void ofQuorbel::applySystemVariable(const std::vector<unsigned char>& message) {
    ofSystemVariable v;
    std::string why;
    if (!decodeSystemVariable(message, v, why)) return;
    if (v.status == SYSVAR_STATUS_OK) {
        // Beyond what this client keeps of a message, a size says nothing it
        // could use.
        const int cap = int(SYSEX_BUFFER_MAX);
        if (v.id == SYSVAR_MAX_SYSEX_SIZE && v.value >= SYSEX_MAX_LEAST) boardSysExMax = std::min(int(v.value), cap);
        if (v.id == SYSVAR_INPUT_BUFFER_SIZE && v.value >= INPUT_BUFFER_LEAST)
            setReceiveBufferBytes(std::min(int(v.value), cap));
    }
    ofSystemVariable& stored = systemVariables[v.id];
    stored = v;
    ofNotifyEvent(systemVariableEvent, stored, this);
}
