#pragma once
// Discovery: the retained messages that describe the board, its `board`
// JSON and Home Assistant's MQTT discovery configs.
//
// One config per pin, on DISCOVERY/COMPONENT/NAME/OBJECT/config:
//   --output  switch         digital_PIN  state and command topic, 1/0
//   --input   binary_sensor  digital_PIN  state topic, 1/0
//   --analog  sensor         analog_N     state topic, a measurement
//   --pwm     number         pwm_PIN      0..the pin's maximum, a slider
//   --servo   number         servo_PIN    0..180, a slider
// each with unique_id NAME_OBJECT (prefixed "firmata_"), the status topic
// as availability_topic and an availability_template that makes "online"
// available and everything else (silent, offline) not, and the same device
// block: identifiers from the name, model the firmware's name, sw_version
// its version.

#include <string>
#include <utility>
#include <vector>

#include "PinRoles.h"
#include "Topics.h"

// What the board told about itself.
struct BoardIdentity {
    std::string device;        // DEVICE as given
    std::string firmwareName;
    int firmwareMajor = 0;
    int firmwareMinor = 0;
    int protocolMajor = 0;
    int protocolMinor = 0;
    int pinCount = 0;          // pins in the capability reply
};

// The `board` topic's payload.
std::string boardJson(const BoardIdentity& board, const PinRoles& roles);

struct RetainedMessage {
    std::string topic;
    std::string payload;
};

// The discovery configs of every pin; `pwmMaximum` gives a --pwm pin's
// maximum value.
std::vector<RetainedMessage> discoveryConfigs(const std::string& discoveryPrefix, const std::string& name,
                                              const Topics& topics, const BoardIdentity& board, const PinRoles& roles,
                                              const std::vector<std::pair<int, int>>& pwmMaximum);

// The topics of those configs: what depends on the options alone.
std::vector<std::string> discoveryTopics(const std::string& discoveryPrefix, const std::string& name,
                                         const PinRoles& roles);

// What the bridge subscribes to for the configs the broker holds under its
// name: DISCOVERY/+/NAME/+/config.
std::string discoveryPattern(const std::string& discoveryPrefix, const std::string& name);

// The template that maps the status to Home Assistant's availability.
extern const char* const AVAILABILITY_TEMPLATE;
