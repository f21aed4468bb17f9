#pragma once
// MqttOptions: the command line of firmata-mqtt,
//
//   firmata-mqtt DEVICE [--broker mqtt://HOST:PORT] [--name NAME] [--prefix PREFIX]
//                [--output PINS] [--input PINS] [--pwm PINS] [--servo PINS] [--analog LIST]
//                [--sampling MS] [--min-interval MS] [--deadband N]
//                [--discovery PREFIX | --no-discovery] [--credentials FILE] [--cafile FILE]
//                [--baud N] [--record FILE]
//
// The options may stand before or after DEVICE. Everything is checked here,
// before the device or the broker is opened; what only the board can tell
// (whether it has a pin, and the mode) is checked against its replies.

#include <string>

#include "LinkOptions.h"
#include "PinRoles.h"

// Where the broker is: mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT]
// (8883, TLS). A host in brackets is an IPv6 address ([::1]).
struct BrokerAddress {
    std::string host;
    int port = 1883;
    bool tls = false;
};

// Parses a --broker value. False with `error` set.
bool parseBrokerAddress(const std::string& text, BrokerAddress& out, std::string& error);

// The bridge's name for a device when --name is not given: the last path
// component of a serial device (ttyACM0, COM2), host and port for a network
// name (tcp://host:2000 -> host-2000), each character outside [A-Za-z0-9_-]
// made '-'.
std::string defaultBridgeName(const std::string& device);

// Whether a name holds only [A-Za-z0-9_-] and is not empty.
bool isBridgeName(const std::string& name);

// Whether a topic prefix can be used: not empty, no wildcard (+ #), no
// empty level (no leading, trailing or double '/'), no NUL.
bool isTopicPrefix(const std::string& prefix);

struct MqttOptions {
    std::string device;                            // DEVICE
    std::string brokerText = "mqtt://127.0.0.1:1883";  // --broker as given
    BrokerAddress broker{"127.0.0.1", 1883, false};
    std::string name;                              // --name, or from the device
    std::string prefix = "firmata";                // --prefix
    PinRoles roles;
    int samplingMs = 0;                            // --sampling (0: the board's own)
    int minIntervalMs = 0;                         // --min-interval
    int deadband = 1;                              // --deadband
    bool discovery = true;                         // --no-discovery turns it off
    std::string discoveryPrefix = "homeassistant"; // --discovery
    std::string credentials;                       // --credentials FILE ("": none)
    std::string cafile;                            // --cafile FILE ("": none)
    LinkOptions link;                              // --baud, --record FILE (LinkOptions.h)
    bool help = false;                             // -h, --help
    bool quiet = false;                            // --quiet
    bool version = false;                          // --version
};

// Parses argv. False with `error` set (one line) for an unknown option, a
// missing or bad value, a pin with two roles, no DEVICE (unless --help),
// or options that do not go together.
bool parseMqttOptions(int argc, const char* const* argv, MqttOptions& options, std::string& error);

// The --help text, in the sections of a manual page.
std::string mqttUsage();

// The synopsis alone, for a bad command line.
std::string mqttSynopsis();
