/*
 * Turns the command line into an MqttOptions, or into one error line, and holds the help texts.
 * parseMqttOptions() goes through the words once, checking each value on its own with the helpers
 * above it, and only after the last word checks what depends on several options, so their order on
 * the line does not matter. The name is settled last, because its default is made from DEVICE. No
 * file, board or broker is opened here.
 */
#include "MqttOptions.h"

#include <cctype>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofFormat.h>
#include <firmata-client/ofNetworkLink.h>
#include <firmata-client/ofQuorbel.h>

namespace {

// The cast matters: std::isalnum() is undefined for a negative value, which a plain char holding a
// byte above 127 can be.
bool nameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// Options that take a value, and what the value is when it is missing.
const char* valueNeeded(const std::string& option) {
    // This list also decides which options take a value. parseMqttOptions() reaches its branch for
    // an option only when a text comes back from here, so a new option needs a line here and a
    // branch there; without the line it ends as an unknown option.
    if (option == "--broker") return "an address, mqtt://HOST:PORT";
    if (option == "--name") return "a name";
    if (option == "--prefix" || option == "--discovery") return "a topic prefix";
    if (option == "--output" || option == "--input" || option == "--pwm" || option == "--servo") return "pin numbers";
    if (option == "--analog") return "analog input numbers";
    if (option == "--sampling" || option == "--min-interval") return "milliseconds";
    if (option == "--deadband") return "a number";
    if (option == "--credentials" || option == "--cafile") return "a file name";
    return nullptr;
}

}  // namespace

// Works on a local address and copies it to `out` only at the end, so a refused text leaves the
// caller's address, and with it the default broker, as it was.
bool parseBrokerAddress(const std::string& text, BrokerAddress& out, std::string& error) {
    BrokerAddress address;
    std::string rest;
    // rfind() with position 0 looks only at the start of the text, which makes it a prefix test.
    // The 7 and the 8 below are the lengths of the two schemes.
    if (text.rfind("mqtt://", 0) == 0) {
        rest = text.substr(7);
    } else if (text.rfind("mqtts://", 0) == 0) {
        rest = text.substr(8);
        address.tls = true;
        // Set before the port is read, so it stands only when the text names none. A plain address
        // keeps the port a BrokerAddress starts with.
        address.port = 8883;
    } else {
        error = "bad value for --broker: \"" + text + "\" (mqtt://HOST:PORT or mqtts://HOST:PORT)";
        return false;
    }
    std::string portText;
    // The brackets are needed because an IPv6 address has colons of its own. "[::1]:1884" has its
    // closing bracket at 4, which gives the host "::1", the rest ":1884" and the port text "1884".
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos) {
            error = "bad value for --broker: \"" + text + "\" (an IPv6 address goes in brackets: [::1])";
            return false;
        }
        // The length leaves out both brackets. "[]" gives an empty host, which the host check
        // below refuses.
        address.host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty() && after[0] != ':') {
            error = "bad value for --broker: \"" + text + "\" (mqtt://HOST:PORT)";
            return false;
        }
        if (!after.empty()) portText = after.substr(1);
        // An empty portText means that no port was given. A colon with nothing after it must not
        // pass for that, so it becomes "-", which is no number and is refused as a port.
        if (after == ":") portText = "-";
    } else {
        // The first colon ends the host, so "broker:1884" splits into "broker" and "1884". An IPv6
        // address without brackets does not get through: "::1" has its first colon at 0, which
        // leaves the host empty. Without a colon, substr() takes the whole text.
        const size_t colon = rest.find(':');
        address.host = rest.substr(0, colon);
        if (colon != std::string::npos) portText = rest.substr(colon + 1).empty() ? "-" : rest.substr(colon + 1);
    }
    bool hostOk = !address.host.empty();
    for (char c : address.host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '_')) hostOk = false;
    if (!hostOk) {
        error = "bad value for --broker: \"" + text + "\" (no host name)";
        return false;
    }
    // Skipped without a port text, which keeps the default of the scheme.
    if (!portText.empty() && !ofFromString(portText, 1, 65535, address.port)) {
        error = "bad value for --broker: \"" + text + "\" (a port 1 to 65535)";
        return false;
    }
    out = address;
    return true;
}

// The result always passes isBridgeName(), so a default name needs no check of its own.
std::string defaultBridgeName(const std::string& device) {
    const ofNetworkName network = ofParseNetworkName(device);
    std::string name;
    // An address that was recognised as a network one but has a problem is treated like a path
    // below, so a name comes out in any case.
    if (network.kind != ofNetworkName::SERIAL && network.problem.empty()) {
        // An address without a host, as a listening one may be, is named by its port alone. Host
        // board.lan and port 2000 give board.lan-2000, and the loop below makes that
        // board-lan-2000.
        name = network.host.empty() ? ofToString(network.port) : network.host + "-" + ofToString(network.port);
    } else {
        // "/dev/ttyACM0" gives ttyACM0, and "COM2" has no slash and stays whole. Trailing slashes
        // go first, or the last component would be empty. A lone "/" is kept by the size test,
        // leaves nothing after its slash and ends as "board".
        std::string path = device;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        const size_t slash = path.rfind('/');
        name = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    // Works byte by byte, so a character of several bytes in UTF-8 can become several dashes.
    for (char& c : name)
        if (!nameCharacter(c)) c = '-';
    return name.empty() ? "board" : name;
}

// The name is one level of every topic. A slash in it would shift the levels, and a + or # would
// turn the patterns the bridge subscribes to into ones that match other names.
bool isBridgeName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!nameCharacter(c)) return false;
    return true;
}

// Unlike a name, a prefix may have several levels: "home/firmata" passes, while "/home", "home/"
// and "home//firmata" are refused for their empty level. The wildcards + and # are refused because
// MQTT does not allow them in a topic that is published to.
bool isTopicPrefix(const std::string& prefix) {
    if (prefix.empty() || prefix.front() == '/' || prefix.back() == '/') return false;
    if (prefix.find("//") != std::string::npos) return false;
    for (char c : prefix)
        if (c == '+' || c == '#' || c == '\0') return false;
    return true;
}

// Each word is tried in a fixed order: help, --no-discovery, the options shared with other
// programs, the options with a value, an unknown option, and last a DEVICE. On false, `error` is
// one line and `options` may already hold some of the values.
bool parseMqttOptions(int argc, const char* const* argv, MqttOptions& options, std::string& error) {
    std::vector<std::string> words;
    // These three record what was really given, which the values alone do not tell: --discovery
    // with the default prefix looks the same as no --discovery at all.
    bool discoveryGiven = false;
    bool noDiscovery = false;
    bool nameGiven = false;
    // Starts at 1, as argv[0] is the program's own name.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Parsing goes on after --help, so a bad option later on the line is still reported as an
        // error.
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            continue;
        }
        if (arg == "--no-discovery") {
            noDiscovery = true;
            continue;
        }
        // --quiet and --version, as every program takes them.
        if (takeProgramOption(argc, argv, i, options.quiet, options.version)) continue;
        // --baud and --record as every program takes them.
        const OptionTaken link = takeLinkOption(argc, argv, i, LINK_BAUD | LINK_RECORD, options.link, error);
        // The reason is already in `error`, which was handed to takeLinkOption().
        if (link == OptionTaken::Error) return false;
        if (link == OptionTaken::Yes) continue;
        const char* needed = valueNeeded(arg);
        if (needed) {
            // An empty value, as a script with an unset variable gives, counts as a missing one.
            // The first test comes first so that argv is not read past its last word.
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = arg + " needs " + needed;
                return false;
            }
            // Steps onto the value, so that the loop goes on with the word after it and does not
            // take the value for a DEVICE.
            const std::string value = argv[++i];
            // Returns false itself, so that a branch can report and leave in one statement.
            const auto bad = [&](const std::string& what) {
                error = "bad value for " + arg + ": \"" + value + "\" (" + what + ")";
                return false;
            };
            if (arg == "--broker") {
                // parseBrokerAddress() writes the whole message, with the option's name in it, so
                // bad() is not used here. The text as given is stored only after it has parsed.
                if (!parseBrokerAddress(value, options.broker, error)) return false;
                options.brokerText = value;
            } else if (arg == "--name") {
                // A given name is refused for a wrong character, whereas a default name has it
                // replaced by a dash.
                if (!isBridgeName(value)) return bad("letters, digits, _ and - only");
                options.name = value;
                nameGiven = true;
            } else if (arg == "--prefix" || arg == "--discovery") {
                if (!isTopicPrefix(value))
                    return bad("topic levels separated by /, without + or #, and none of them empty");
                (arg == "--prefix" ? options.prefix : options.discoveryPrefix) = value;
                // Only --discovery is noted, because only it can contradict --no-discovery.
                if (arg == "--discovery") discoveryGiven = true;
            } else if (arg == "--output") {
                // Pins count from 0, hence the - 1. The limit is that of the protocol; whether the
                // board has the pin is known only from its capability reply.
                if (!parseNumberList(arg, value, 0, TOTAL_PINS - 1, options.roles.outputs, error)) return false;
            } else if (arg == "--input") {
                if (!parseNumberList(arg, value, 0, TOTAL_PINS - 1, options.roles.inputs, error)) return false;
            } else if (arg == "--pwm") {
                if (!parseNumberList(arg, value, 0, TOTAL_PINS - 1, options.roles.pwm, error)) return false;
            } else if (arg == "--servo") {
                if (!parseNumberList(arg, value, 0, TOTAL_PINS - 1, options.roles.servos, error)) return false;
            } else if (arg == "--analog") {
                // These are analog input numbers, which have a limit of their own and may equal a
                // pin number in another list without meaning the same pin.
                if (!parseNumberList(arg, value, 0, TOTAL_ANALOG_PINS - 1, options.roles.analog, error)) return false;
            } else if (arg == "--sampling") {
                // The limits come from ofQuorbel, but the message spells them out, as the help
                // text does; all three have to agree.
                if (!ofFromString(value, ofQuorbel::SAMPLING_INTERVAL_MIN, ofQuorbel::SAMPLING_INTERVAL_MAX,
                                  options.samplingMs))
                    return bad("milliseconds, 1 to 16383");
            } else if (arg == "--min-interval") {
                // 0 is accepted and means no pause between two readings. The upper limit is one
                // hour.
                if (!ofFromString(value, 0, 3600000, options.minIntervalMs)) return bad("milliseconds, 0 to 3600000");
            } else if (arg == "--deadband") {
                // Starts at 1, where any change of the reading is enough to publish it.
                if (!ofFromString(value, 1, 16383, options.deadband)) return bad("a reading's change, 1 to 16383");
            } else if (arg == "--credentials") {
                // Only the path is taken here. readCredentials() opens the file and checks who may
                // read it.
                options.credentials = value;
            } else if (arg == "--cafile") {
                options.cafile = value;
            }
            continue;
        }
        // A lone "-" is too short for this test and counts as a DEVICE.
        if (arg.size() > 1 && arg[0] == '-') {
            // These three are refused like any unknown option, but with a message that names the
            // right way. On many systems other users can see a program's arguments in the process
            // list.
            error = arg == "--password" || arg == "--user" || arg == "--username"
                        ? arg + ": credentials come only from --credentials FILE, never from the command line"
                        : "unknown option " + arg;
            return false;
        }
        words.push_back(arg);
    }
    // Comes before the checks below, so --help and --version work without a DEVICE.
    if (options.help || options.version) return true;
    if (words.empty()) {
        error = "no DEVICE";
        return false;
    }
    // Found only after the loop, so an unknown option anywhere on the line is reported before a
    // second DEVICE.
    if (words.size() > 1) {
        error = "one DEVICE only (\"" + words[1] + "\" is a second one; run one firmata-mqtt per board)";
        return false;
    }
    options.device = words[0];
    if (discoveryGiven && noDiscovery) {
        error = "--discovery and --no-discovery do not go together";
        return false;
    }
    // Discovery is on unless it was switched off; --discovery only changes the prefix.
    options.discovery = !noDiscovery;
    // Checked after the loop, as --cafile may stand before the --broker that turns TLS on.
    if (!options.cafile.empty() && !options.broker.tls) {
        error = "--cafile is for a TLS broker: give --broker mqtts://HOST:PORT";
        return false;
    }
    // One pin in two lists would be set up twice and take commands or report states under two
    // topics. The message comes from pinRolesDiffer().
    if (!pinRolesDiffer(options.roles, error)) return false;
    // Needs options.device, which is set above.
    if (!nameGiven) options.name = defaultBridgeName(options.device);
    return true;
}

// The short form of the SYNOPSIS in mqttUsage(). An option added to the parser has to be added to
// both texts.
std::string mqttSynopsis() {
    return R"(Usage: firmata-mqtt DEVICE [--broker mqtt://HOST:PORT] [--name NAME] [--prefix PREFIX]
                    [--output PINS] [--input PINS] [--pwm PINS] [--servo PINS] [--analog LIST]
                    [--sampling MS] [--min-interval MS] [--deadband N]
                    [--discovery PREFIX | --no-discovery] [--credentials FILE] [--cafile FILE]
                    [--baud N] [--record FILE] [--quiet] [--version]
Try 'firmata-mqtt --help' for more.
)";
}

std::string mqttUsage() {
    // The text starts right after the opening parenthesis, so no blank line comes first. It
    // repeats values that the code holds elsewhere, such as the pauses from 1 to 30 s of MqttLink,
    // the statuses of MqttExit and the limits checked above, and has to be changed along with
    // them. A closing parenthesis followed directly by a double quote would end the literal early.
    return R"(NAME
    firmata-mqtt - a Firmata board on an MQTT broker, with Home Assistant
    discovery

SYNOPSIS
    firmata-mqtt DEVICE [--broker mqtt://HOST:PORT] [--name NAME]
                 [--prefix PREFIX] [--output PINS] [--input PINS]
                 [--pwm PINS] [--servo PINS] [--analog LIST]
                 [--sampling MS] [--min-interval MS] [--deadband N]
                 [--discovery PREFIX | --no-discovery]
                 [--credentials FILE] [--cafile FILE] [--baud N]
                 [--record FILE] [--quiet] [--version]

DESCRIPTION
    Opens DEVICE, waits until the board answers, checks every pin named in
    the options against the board's capability reply, sets the pins up and
    then carries the board to the MQTT broker, live: every change of an
    input and every reading goes out as a retained message, and commands
    on the set topics drive the outputs. One process serves one board; run
    one per board.

    DEVICE is a path (/dev/ttyACM0) or a name under /dev/ (COM2, that is
    /dev/COM2), or a board on the network: tcp://HOST:PORT for a board or
    serial server that listens, tcp-listen://[ADDR]:PORT to wait for a board
    that connects out. The baud rate does not apply to those.

    An output keeps the level the board reports for it when the bridge
    starts (its pin state is asked before anything is written), so a bridge
    started again does not switch a machine off.

TOPICS
    Under PREFIX/NAME/ (firmata/ttyACM0/ by default):

    status             retained, and the connection's will: online once
                       the board answers and its pins are set up, silent
                       when it stops answering, offline when the link is
                       lost or the program ends (the will says offline if
                       it dies)
    board              retained JSON: the device, the firmware's name and
                       version, the protocol version, the pin count and
                       the roles of this bridge's pins
    digital/PIN        retained 0 or 1, for --input and --output pins, at
                       every change
    digital/PIN/set    0, 1, ON or OFF, for an --output pin
    pwm/PIN            retained PWM value, 0 to the pin's maximum (from its
                       resolution: 255 for 8 bits)
    pwm/PIN/set        a PWM value, for a --pwm pin
    servo/PIN          retained angle, 0 to 180
    servo/PIN/set      an angle, for a --servo pin
    analog/N           retained reading of analog input N: published when
                       it moved by at least --deadband, at most once per
                       --min-interval
    error              not retained: one line for every refused command,
                       with its topic, its payload and why

    A command is checked before a byte goes to the board: a payload that
    does not parse, a value out of range, a pin without that role, or a
    board that is not online: nothing is sent, and the line goes to error
    and to the log. The bridge subscribes only to the set topics under its
    own PREFIX/NAME/.

HOME ASSISTANT DISCOVERY
    Unless --no-discovery, one retained config message per pin under the
    discovery prefix (homeassistant by default), as
    PREFIX/COMPONENT/NAME/ROLE_PIN/config: a switch for each output, a
    binary_sensor for each input, a sensor for each analog input, a number
    for each PWM and servo pin. Each has a unique_id, its state_topic, its
    command_topic where it takes commands, the status topic as
    availability_topic with a template that makes only online available,
    and one device block for the board (identifiers from NAME, model the
    firmware's name, sw_version its version). The configs are published
    again whenever Home Assistant says online on DISCOVERY/status. A config
    the broker keeps under NAME for a pin this bridge no longer serves (left
    by an earlier run with other roles) is removed.

FAULTS
    A board unplugged, silent or restarted shows in status within 5 s; when
    it answers again the bridge sets its pins up again, writes the last
    commanded outputs again and publishes every state again. A broker that
    goes away or restarts is tried again with a growing pause (1 s, 2 s, 4 s
    up to 30 s) while the board is still served; on every new connection
    status, board, the discovery configs and every current state are
    published again, so a broker that keeps nothing is whole again. While
    the broker is away only the newest state of each topic is kept.

OPTIONS
    --broker URL        the broker: mqtt://HOST:PORT (default
                        mqtt://127.0.0.1:1883; port 1883 when left out), or
                        mqtts://HOST:PORT for TLS (port 8883 when left out)
    --name NAME         the board's name in the topics (letters, digits, _
                        and -); default: the device's last path component
                        (ttyACM0, COM2) or, on the network, its host and
                        port (host-2000), every other character made -
    --prefix PREFIX     the topics' prefix (default firmata)
    --output PINS       digital outputs
    --input PINS        digital inputs (reported at every change)
    --pwm PINS          PWM outputs
    --servo PINS        servos
    --analog LIST       analog inputs, by their analog numbers (0 for the
                        first, as in analog/0)
    --sampling MS       the board's sampling interval, 1 to 16383 (default:
                        the board's own, 19 on the standard firmware)
    --min-interval MS   publish an analog input at most once per MS
                        (default 0: every change)
    --deadband N        publish an analog input when it moved by N or more
                        since it was last published (default 1)
    --discovery PREFIX  the discovery prefix (default homeassistant)
    --no-discovery      publish no discovery configs
    --credentials FILE  the broker's user name on the first line of FILE
                        and the password on the second; FILE must be
                        readable by its owner alone (chmod 600), else it is
                        refused. Credentials are taken from nowhere else and
                        never written to a log or a recording
    --cafile FILE       the certificate authority that signed the broker's
                        certificate (PEM), for an mqtts:// broker; without
                        it the system's certificates are used
    --baud N            line speed (default 57600)
    --record FILE       write every byte that crosses the board's line,
                        both ways, with its time, to the capture FILE (see
                        firmata-decode(1)); the broker's traffic is not
                        recorded
    --quiet             standard error keeps the bridge's own lines alone:
                        no serial device listing, no line of the serial port
                        or the board client
    --version           print the version and exit
    -h, --help          this text

    PINS are pin numbers and LIST analog input numbers, separated by
    commas, with ranges: 13,48 or 2-5,9. A pin has one role. Every pin is
    checked against the board's capability reply before anything is set: a
    pin the board lacks or that cannot take its role ends the program with
    status 4, naming the modes the pin has.

EXIT STATUS
    0   stopped by SIGINT or SIGTERM (status was set to offline first)
    2   DEVICE cannot be opened (missing, in use by another program, not a
        serial port), or the capture FILE or the credentials FILE cannot be
        used (the latter also when group or others may read it)
    4   the board cannot do it: no such pin or analog input, or a pin lacks
        the mode of its role (the message names the modes it has)
    64  bad usage: unknown option, bad value, a pin with two roles

EXAMPLES
    firmata-mqtt /dev/ttyACM0 --output 13 --input 8 --analog 0-3
    mosquitto_sub -v -t 'firmata/#'
    mosquitto_pub -t firmata/ttyACM0/digital/13/set -m ON
)";
}
