#pragma once
// Test harness for firmata-mqtt (its tests and its benchmark): a private
// broker, a watcher on it and the bridge as a child process. Everything is stopped and removed by its
// destructor, so a failing test leaves no process and no file behind.
//
// Broker runs Debian's mosquitto on a free loopback port, from a
// configuration in a scratch folder of its own (listener on 127.0.0.1,
// anonymous clients unless a password file is given, no persistence, so a
// restart keeps nothing). MqttWatch is a client on libmosquitto that
// subscribes to a pattern and collects what arrives, with the retain flag.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

struct mosquitto;

class Broker {
public:
    struct Options {
        // Not empty: a broker that asks for this user and password (and
        // refuses anonymous clients).
        std::string user;
        std::string password;
        // TLS only, with a certificate for 127.0.0.1 signed by a CA of its
        // own (made with openssl in the folder: caFile()).
        bool tls = false;
    };

    // Starts it.
    Broker();
    explicit Broker(const Options& options);
    ~Broker();
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;

    int port() const { return port_; }
    std::string url() const { return (tls_ ? "mqtts://127.0.0.1:" : "mqtt://127.0.0.1:") + std::to_string(port_); }
    // The CA that signed a TLS broker's certificate.
    std::string caFile() const { return folder_ + "/ca.crt"; }
    // The scratch folder, for a test's own files.
    const std::string& folder() const { return folder_; }

    void stop();
    // Starts it (again) on the same port; throws if it does not listen
    // within 5 s.
    void start();

private:
    int port_ = 0;
    bool tls_ = false;
    std::string folder_;
    std::string config_;
    std::unique_ptr<ChildProcess> process_;
};

class MqttWatch {
public:
    struct Message {
        std::string topic;
        std::string payload;
        bool retained = false;
        std::chrono::steady_clock::time_point at;  // when it arrived here
    };
    using Match = std::function<bool(const Message&)>;

    // Connects to the broker on `port` and subscribes to `pattern`; throws
    // if that is not done within 5 s. With `caFile`, over TLS.
    explicit MqttWatch(int port, const std::string& pattern = "#", const std::string& caFile = "");
    ~MqttWatch();
    MqttWatch(const MqttWatch&) = delete;
    MqttWatch& operator=(const MqttWatch&) = delete;

    // The first message from `from` on that matches, waiting at most
    // timeoutMs for it.
    std::optional<Message> waitFor(const Match& match, int timeoutMs, size_t from = 0);
    // The first one with this topic (and this payload, unless empty).
    std::optional<Message> waitFor(const std::string& topic, const std::string& payload, int timeoutMs, size_t from = 0);
    // Collects for `ms` milliseconds.
    void pump(int ms);
    void publish(const std::string& topic, const std::string& payload, bool retain = false);

    const std::vector<Message>& messages() const { return messages_; }
    size_t count() const { return messages_.size(); }

private:
    static void onMessage(mosquitto*, void* self, const struct mosquitto_message* message);
    mosquitto* mosq_ = nullptr;
    std::vector<Message> messages_;
    bool subscribed_ = false;
};

// firmata-mqtt as a child process, its standard error on a pipe.
class BridgeProcess {
public:
    explicit BridgeProcess(const std::vector<std::string>& args);
    BridgeProcess(const BridgeProcess&) = delete;
    BridgeProcess& operator=(const BridgeProcess&) = delete;

    ChildProcess& process() { return process_; }
    // What it wrote to standard error so far.
    const std::string& log();
    // Whether its log holds `text`, waiting at most timeoutMs for it.
    bool waitLog(const std::string& text, int timeoutMs = 5000);
    // Its exit code after waiting up to timeoutMs, -1 while it runs.
    int waitExit(int timeoutMs);

private:
    ChildProcess process_;
    std::string log_;
};
