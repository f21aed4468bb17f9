#pragma once
// The one warning line with which the client's checked commands (I2C and
// the configurable firmware's features) refuse bad arguments; nothing goes
// out.

#include <string>

#include <firmata-client/ofLog.h>

inline void ofQuorbelRefuse(const char* call, const std::string& why) {
    ofLog(OF_LOG_WARNING, std::string("ofQuorbel: ") + call + ": " + why + "; nothing sent");
}
