/*
 * Builds topics and JSON texts from the pin roles and the board's identity, and sends nothing
 * itself. discoveryConfigs() walks the roles, takes the shared keys from common(), adds those of
 * the component and hands the result to its add() helper, which forms the topic. discoveryTopics()
 * runs that same function and keeps only the topics, so the two lists cannot drift apart.
 */
#include "Discovery.h"

#include <nlohmann/json.hpp>

#include <firmata-client/ofFormat.h>

using Json = nlohmann::json;

// The two words this can yield are the ones common() gives as payload_available and
// payload_not_available; a change to one side needs the same change on the other.
const char* const AVAILABILITY_TEMPLATE = "{{ 'online' if value == 'online' else 'offline' }}";

namespace {

std::string versionText(int major, int minor) { return ofToString(major) + "." + ofToString(minor); }

// Every config of a board carries the same identifiers, by which Home Assistant groups the
// entities under one device. They come from the name alone, so new firmware changes the model or
// version shown but not the device.
Json deviceBlock(const std::string& name, const BoardIdentity& board) {
    return Json{{"identifiers", Json::array({"firmata_" + name})},
                {"name", name},
                {"model", board.firmwareName},
                {"manufacturer", "Firmata"},
                {"sw_version", versionText(board.firmwareMajor, board.firmwareMinor)}};
}

// What every config holds.
Json common(const std::string& name, const std::string& object, const std::string& label, const std::string& state,
            const Topics& topics, const BoardIdentity& board) {
    // Name ttyACM0 and object digital_13 give the unique_id firmata_ttyACM0_digital_13. Home
    // Assistant knows the entity by it, so another form of it would make new entities out of the
    // old ones.
    return Json{{"name", label},
                {"unique_id", "firmata_" + name + "_" + object},
                {"state_topic", state},
                {"availability_topic", topics.status()},
                {"availability_template", AVAILABILITY_TEMPLATE},
                {"payload_available", "online"},
                {"payload_not_available", "offline"},
                {"device", deviceBlock(name, board)}};
}

}  // namespace

std::vector<std::string> discoveryTopics(const std::string& discoveryPrefix, const std::string& name,
                                         const PinRoles& roles) {
    // The zero maxima, the prefix "x" and the empty identity end up only in payloads, which are
    // thrown away here. The pairs are still needed, because discoveryConfigs() takes its PWM pins
    // from this list and not from roles.pwm.
    std::vector<std::pair<int, int>> maxima;
    for (int pin : roles.pwm) maxima.emplace_back(pin, 0);
    std::vector<std::string> topics;
    for (const RetainedMessage& m :
         discoveryConfigs(discoveryPrefix, name, Topics("x", name), BoardIdentity{}, roles, maxima))
        topics.push_back(m.topic);
    return topics;
}

// Each + stands for exactly one topic level, the component and the object:
// homeassistant/+/ttyACM0/+/config matches homeassistant/switch/ttyACM0/digital_13/config.
std::string discoveryPattern(const std::string& discoveryPrefix, const std::string& name) {
    return discoveryPrefix + "/+/" + name + "/+/config";
}

std::string boardJson(const BoardIdentity& board, const PinRoles& roles) {
    // A role without pins is written as an empty list, so its key is there in any case. dump()
    // throws on text that is not valid UTF-8.
    const Json json{{"device", board.device},
                    {"firmware", {{"name", board.firmwareName},
                                  {"version", versionText(board.firmwareMajor, board.firmwareMinor)}}},
                    {"protocol", versionText(board.protocolMajor, board.protocolMinor)},
                    {"pins", board.pinCount},
                    {"roles", {{"output", roles.outputs},
                               {"input", roles.inputs},
                               {"pwm", roles.pwm},
                               {"servo", roles.servos},
                               {"analog", roles.analog}}}};
    return json.dump();
}

std::vector<RetainedMessage> discoveryConfigs(const std::string& discoveryPrefix, const std::string& name,
                                              const Topics& topics, const BoardIdentity& board, const PinRoles& roles,
                                              const std::vector<std::pair<int, int>>& pwmMaximum) {
    std::vector<RetainedMessage> out;
    const auto add = [&](const std::string& component, const std::string& object, const Json& config) {
        // For example homeassistant/number/ttyACM0/pwm_9/config.
        out.push_back({discoveryPrefix + "/" + component + "/" + name + "/" + object + "/config", config.dump()});
    };
    for (int pin : roles.outputs) {
        const std::string object = "digital_" + ofToString(pin);
        Json c = common(name, object, "Pin " + ofToString(pin), topics.digital(pin), topics, board);
        c["command_topic"] = Topics::set(topics.digital(pin));
        c["payload_on"] = "1";
        c["payload_off"] = "0";
        c["state_on"] = "1";
        c["state_off"] = "0";
        add("switch", object, c);
    }
    for (int pin : roles.inputs) {
        // Outputs and inputs share the digital_ form, so a pin in both roles would get the same
        // unique_id twice; the roles must not overlap.
        const std::string object = "digital_" + ofToString(pin);
        Json c = common(name, object, "Pin " + ofToString(pin), topics.digital(pin), topics, board);
        c["payload_on"] = "1";
        c["payload_off"] = "0";
        add("binary_sensor", object, c);
    }
    for (int input : roles.analog) {
        const std::string object = "analog_" + ofToString(input);
        Json c = common(name, object, "Analog " + ofToString(input), topics.analog(input), topics, board);
        c["state_class"] = "measurement";
        add("sensor", object, c);
    }
    // A PWM pin without an entry in this list gets no config.
    for (const auto& [pin, maximum] : pwmMaximum) {
        const std::string object = "pwm_" + ofToString(pin);
        Json c = common(name, object, "PWM " + ofToString(pin), topics.pwm(pin), topics, board);
        c["command_topic"] = Topics::set(topics.pwm(pin));
        c["min"] = 0;
        c["max"] = maximum;
        c["step"] = 1;
        c["mode"] = "slider";
        add("number", object, c);
    }
    for (int pin : roles.servos) {
        const std::string object = "servo_" + ofToString(pin);
        Json c = common(name, object, "Servo " + ofToString(pin), topics.servo(pin), topics, board);
        c["command_topic"] = Topics::set(topics.servo(pin));
        c["min"] = 0;
        // The same limit as SERVO_ANGLE_MAX, above which checkCommand() refuses the angle.
        c["max"] = 180;
        c["step"] = 1;
        c["mode"] = "slider";
        c["unit_of_measurement"] = "°";
        add("number", object, c);
    }
    return out;
}
