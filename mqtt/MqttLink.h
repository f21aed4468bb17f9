#pragma once
// MqttLink: the bridge's one connection to the broker, on libmosquitto,
// driven from the program's own poll() loop (no thread of libmosquitto's).
//
// The connection carries a will: the broker publishes it (retained) when
// the connection ends without a clean disconnect, the program killed or the
// network gone. A connection that fails or ends is tried again after a
// pause that doubles from RETRY_FIRST_SECONDS up to RETRY_MOST_SECONDS and
// starts again from the first once the broker has accepted one.
//
// Publishing never waits and never queues without bound. While the broker
// is away, a retained message is kept, the newest one per topic (an older
// one of the same topic is dropped), and a message that is not retained is
// dropped; while the connection is there but the socket cannot take more,
// every message is kept that way until it can. When a connection is
// accepted the kept messages are forgotten and onConnected() runs: the
// owner then publishes everything it holds anew (the broker may have
// restarted without keeping anything).
//
// Callbacks run from service(), on the caller's thread. The credentials are
// handed to libmosquitto and kept nowhere else; nothing here logs them.

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "Credentials.h"
#include "MqttOptions.h"

struct mosquitto;
struct mosquitto_message;

class MqttLink {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double RETRY_FIRST_SECONDS = 1.0;
    static constexpr double RETRY_MOST_SECONDS = 30.0;
    static constexpr int KEEP_ALIVE_SECONDS = 30;

    struct Settings {
        BrokerAddress broker;
        std::string clientId;
        std::string willTopic;
        std::string willPayload;
        bool hasCredentials = false;
        Credentials credentials;
        std::string cafile;  // "" with TLS: the system's certificates
    };

    // Sets the connection up; the first attempt goes out at the first
    // service(). Throws std::runtime_error if libmosquitto refuses the
    // settings (a bad CA file, say).
    explicit MqttLink(const Settings& settings);
    ~MqttLink();
    MqttLink(const MqttLink&) = delete;
    MqttLink& operator=(const MqttLink&) = delete;

    // Called once the broker accepted a connection.
    std::function<void()> onConnected;
    // Called for every message that arrives on a subscription; `retained`:
    // one the broker kept, handed over as the subscription began.
    std::function<void(const std::string& topic, const std::string& payload, bool retained)> onMessage;
    // Called with one line for the log: connected, lost, refused.
    std::function<void(const std::string& line)> onLog;

    // qos 0 or 1. See above for what happens while it cannot go out.
    void publish(const std::string& topic, const std::string& payload, bool retain, int qos);
    // Subscribes on the connection there is (call it from onConnected).
    void subscribe(const std::string& pattern);

    // The socket to poll (-1 while there is none), and whether to poll it
    // for writing too.
    int socket() const;
    bool wantsWrite() const;
    // Reads, writes and keeps the connection alive as the socket allows;
    // starts the next attempt when its time has come.
    void service(bool readable, bool writable);
    // Seconds until service() has something to do without the socket.
    double secondsUntilDue() const;

    bool connected() const { return connected_; }

    // Hands what is queued to the broker (waiting at most `seconds`) and
    // disconnects cleanly: the broker then sends no will.
    void finish(double seconds);

    // For the benchmarks and the tests: messages dropped or replaced by a
    // newer one of their topic while they could not go out.
    long droppedMessages() const { return dropped_; }

private:
    static void connectCallback(mosquitto*, void* self, int code);
    static void disconnectCallback(mosquitto*, void* self, int code);
    static void messageCallback(mosquitto*, void* self, const mosquitto_message* message);
    static void publishCallback(mosquitto*, void* self, int mid);

    void attempt();
    void connectionEnded(const std::string& why);
    void flushKept();
    void send(const std::string& topic, const std::string& payload, bool retain, int qos);
    void log(const std::string& line) const;

    struct Kept {
        std::string payload;
        bool retain = false;
        int qos = 0;
    };

    Settings settings_;
    mosquitto* mosq_ = nullptr;
    bool connected_ = false;  // the broker accepted the connection
    bool attempting_ = false; // a connection is under way (socket open)
    Clock::time_point nextAttempt_;
    double retrySeconds_ = RETRY_FIRST_SECONDS;
    bool failureSaid_ = false;  // the log said the broker cannot be reached
    std::map<std::string, Kept> kept_;
    std::set<int> unacknowledged_;  // QoS 1 messages the broker has not acknowledged
    long dropped_ = 0;
};
