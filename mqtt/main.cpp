// firmata-mqtt: one Firmata board on an MQTT broker, with Home Assistant
// discovery. See MqttOptions.cpp (--help) for the topics and the options,
// Bridge.h for what happens on the board's line, MqttLink.h for the broker.
//
// One thread and one poll() loop: the stop signals, the board's line and
// the broker's socket, with a short time-out so that the client's liveness
// and the broker's keep-alive and retries run on time.

#include <algorithm>
#include <cstdio>
#include <csignal>
#include <string>

#include <poll.h>
#include <unistd.h>

#include <firmata-client/ofLog.h>
#include <firmata-client/ofQuorbel.h>

#include "Bridge.h"
#include "Credentials.h"
#include "LinkOptions.h"
#include "LogToStderr.h"
#include "MqttExit.h"
#include "MqttLink.h"
#include "MqttOptions.h"
#include "StopSignals.h"

namespace {

void say(const std::string& line) { std::fprintf(stderr, "firmata-mqtt: %s\n", line.c_str()); }

// How long poll() may sleep: the client's liveness is looked at by update()
// and the broker's keep-alive by the link, so neither waits long.
constexpr int TICK_MS = 50;

}  // namespace

int main(int argc, char** argv) {
    MqttOptions options;
    std::string error;
    if (!parseMqttOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "firmata-mqtt: %s\n%s", error.c_str(), mqttSynopsis().c_str());
        return MQTT_USAGE;
    }
    if (options.help) {
        std::fputs(mqttUsage().c_str(), stdout);
        return MQTT_DONE;
    }
    if (options.version) {
        std::fputs(versionText("firmata-mqtt").c_str(), stdout);
        return MQTT_DONE;
    }
    if (options.quiet) quietKit();
    MqttLink::Settings settings;
    settings.broker = options.broker;
    settings.clientId = "firmata-mqtt-" + options.name;
    settings.cafile = options.cafile;
    if (!options.credentials.empty()) {
        if (!readCredentials(options.credentials, settings.credentials, error)) {
            say(error);
            return MQTT_NO_DEVICE;
        }
        settings.hasCredentials = true;
    }
    if (!options.cafile.empty() && ::access(options.cafile.c_str(), R_OK) != 0) {
        say("cannot read the CA file " + options.cafile);
        return MQTT_NO_DEVICE;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // SIGHUP too: a bridge started from a terminal that closes ends cleanly.
    StopSignals stop(StopSignals::HangUp::Stops);
    LogToStderr logToStderr;
    ofQuorbel board;

    const Topics topics(options.prefix, options.name);
    settings.willTopic = topics.status();
    settings.willPayload = "offline";
    MqttLink broker(settings);
    settings.credentials = Credentials{};
    Bridge bridge(options, board, [&](const std::string& topic, const std::string& payload, bool retain, int qos) {
        broker.publish(topic, payload, retain, qos);
    }, say);
    const std::string haStatus = options.discoveryPrefix + "/status";
    broker.onLog = say;
    broker.onConnected = [&] {
        broker.subscribe(topics.commands());
        if (options.discovery) {
            broker.subscribe(haStatus);
            // The configs kept under this name, from earlier runs too.
            broker.subscribe(discoveryPattern(options.discoveryPrefix, options.name));
        }
        bridge.publishAll();
    };
    broker.onMessage = [&](const std::string& topic, const std::string& payload, bool retained) {
        if (topic == haStatus) {
            // Home Assistant started again: it learns the pins anew.
            if (payload == "online") bridge.publishDiscovery();
            return;
        }
        const std::string configEnd = "/config";
        if (topic.rfind(options.discoveryPrefix + "/", 0) == 0 && topic.size() > configEnd.size() &&
            topic.compare(topic.size() - configEnd.size(), configEnd.size(), configEnd) == 0) {
            bridge.heardConfig(topic, payload, retained);
            return;
        }
        bridge.command(topic, payload);
    };

    if (!bridge.open(error)) {
        say(error);
        return MQTT_NO_DEVICE;
    }
    say("serving " + options.device + " as " + topics.base() + " on " + options.brokerText);

    int status = MQTT_DONE;
    while (!stop.stopped()) {
        pollfd fds[3] = {};
        fds[0] = {stop.fd(), POLLIN, 0};
        int n = 1;
        int brokerSlot = -1;
        // The board's line: the bridge's tick below reads and writes it
        // whatever woke the poll.
        const int boardFd = board.getFileDescriptor();
        if (boardFd >= 0) fds[n++] = {boardFd, short(POLLIN | (board.hasQueuedOutput() ? POLLOUT : 0)), 0};
        const int brokerFd = broker.socket();
        if (brokerFd >= 0) {
            brokerSlot = n;
            fds[n++] = {brokerFd, short(POLLIN | (broker.wantsWrite() ? POLLOUT : 0)), 0};
        }
        int timeout = board.hasBufferedInput() ? 0 : TICK_MS;
        timeout = std::min(timeout, int(broker.secondsUntilDue() * 1000) + 1);
        ::poll(fds, nfds_t(n), timeout);
        // Pumps the board's line too.
        bridge.tick();
        std::string fatal;
        if (bridge.failed(fatal)) {
            say(fatal);
            status = MQTT_CANNOT;
            break;
        }
        const bool readable = brokerSlot >= 0 && (fds[brokerSlot].revents & (POLLIN | POLLERR | POLLHUP));
        const bool writable = brokerSlot >= 0 && (fds[brokerSlot].revents & POLLOUT);
        broker.service(readable, writable);
    }
    bridge.finish();
    broker.finish(2.0);
    board.disconnect();
    return status;
}
