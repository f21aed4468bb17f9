/*
 * Drives one libmosquitto connection from calls to service(). It waits for nextAttempt_, then
 * attempts, then is connected; the callbacks run inside the library's loop calls and move
 * connected_, and each failure goes through connectionEnded(), which sets the next pause.
 * publish() either sends at once or stores the message in kept_, which flushKept() empties when
 * the library has nothing left to write.
 */
#include "MqttLink.h"

#include <algorithm>
#include <stdexcept>

#include <mosquitto.h>

MqttLink::MqttLink(const Settings& settings) : settings_(settings), nextAttempt_(Clock::now()) {
    mosquitto_lib_init();
    // The true asks for a clean session, so the broker keeps no subscriptions between connections.
    // `this` comes back as `self` in the callbacks, so the object must stay at its address.
    mosq_ = mosquitto_new(settings_.clientId.c_str(), true, this);
    if (!mosq_) {
        mosquitto_lib_cleanup();
        throw std::runtime_error("cannot set up an MQTT connection (out of memory)");
    }
    // The destructor does not run when a constructor throws, so the handle and the library are
    // released here.
    const auto fail = [this](const std::string& what, int rc) {
        mosquitto_destroy(mosq_);
        mosquitto_lib_cleanup();
        throw std::runtime_error(what + ": " + mosquitto_strerror(rc));
    };
    // Set before any connection, because the will travels in the CONNECT packet. The last two
    // arguments are QoS 1 and retained.
    int rc = mosquitto_will_set(mosq_, settings_.willTopic.c_str(), int(settings_.willPayload.size()),
                                settings_.willPayload.data(), 1, true);
    if (rc != MOSQ_ERR_SUCCESS) fail("cannot set the connection's will", rc);
    if (settings_.hasCredentials) {
        rc = mosquitto_username_pw_set(mosq_, settings_.credentials.user.c_str(), settings_.credentials.password.c_str());
        if (rc != MOSQ_ERR_SUCCESS) fail("cannot use the credentials", rc);
    }
    if (settings_.broker.tls) {
        // libmosquitto wants a CA file or a CA directory, so without a file the directory is
        // named.
        rc = settings_.cafile.empty() ? mosquitto_tls_set(mosq_, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr)
                                      : mosquitto_tls_set(mosq_, settings_.cafile.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            fail(settings_.cafile.empty() ? std::string("cannot use the system's certificates")
                                          : "cannot use the CA file " + settings_.cafile,
                 rc);
    }
    // The copy of the password in the settings is not needed any more.
    settings_.credentials = Credentials{};
    mosquitto_connect_callback_set(mosq_, &MqttLink::connectCallback);
    mosquitto_disconnect_callback_set(mosq_, &MqttLink::disconnectCallback);
    mosquitto_message_callback_set(mosq_, &MqttLink::messageCallback);
    mosquitto_publish_callback_set(mosq_, &MqttLink::publishCallback);
}

// Without finish() before it, the socket closes with no DISCONNECT and the broker publishes the
// will.
MqttLink::~MqttLink() {
    mosquitto_destroy(mosq_);
    mosquitto_lib_cleanup();
}

void MqttLink::log(const std::string& line) const {
    if (onLog) onLog(line);
}

void MqttLink::connectCallback(mosquitto*, void* self, int code) {
    auto* link = static_cast<MqttLink*>(self);
    if (code != 0) {
        // The broker closes the connection after a refusal; service() sees
        // it and tries again later.
        link->log(std::string("the broker refused the connection: ") + mosquitto_connack_string(code));
        return;
    }
    // connected_ is set before onConnected() runs because publish() and subscribe() test it, and
    // kept_ is cleared before it so that nothing published in there is forgotten.
    link->connected_ = true;
    link->failureSaid_ = false;
    link->retrySeconds_ = RETRY_FIRST_SECONDS;
    link->log("connected to the broker " + link->settings_.broker.host + ":" + std::to_string(link->settings_.broker.port));
    link->kept_.clear();
    if (link->onConnected) link->onConnected();
}

void MqttLink::disconnectCallback(mosquitto*, void* self, int code) {
    auto* link = static_cast<MqttLink*>(self);
    link->connectionEnded(code == 0 ? "disconnected" : std::string("lost: ") + mosquitto_strerror(code));
}

void MqttLink::messageCallback(mosquitto*, void* self, const mosquitto_message* message) {
    auto* link = static_cast<MqttLink*>(self);
    if (!link->onMessage || !message->topic) return;
    // Copied by length, so a payload may hold zero bytes.
    const std::string payload(static_cast<const char*>(message->payload), size_t(std::max(0, message->payloadlen)));
    link->onMessage(message->topic, payload, message->retain);
}

void MqttLink::connectionEnded(const std::string& why) {
    // One loss can arrive twice, from disconnectCallback() and from service(). The second call
    // ends here, so the pause is not doubled twice.
    if (!attempting_ && !connected_) return;
    if (connected_) {
        log("the connection to the broker ended (" + why + "); trying again");
    } else if (!failureSaid_) {
        // Said once per outage, not at every attempt.
        log("cannot connect to the broker " + settings_.broker.host + ":" + std::to_string(settings_.broker.port) + " (" +
            why + "); trying again every " + std::to_string(int(RETRY_FIRST_SECONDS)) + " to " +
            std::to_string(int(RETRY_MOST_SECONDS)) + " s");
        failureSaid_ = true;
    }
    connected_ = false;
    attempting_ = false;
    unacknowledged_.clear();
    // The pause is used before it is doubled: 1, 2, 4, 8, 16 and then 30 s, since 32 is cut to the
    // maximum.
    nextAttempt_ = Clock::now() + std::chrono::milliseconds(long(retrySeconds_ * 1000));
    retrySeconds_ = std::min(retrySeconds_ * 2, RETRY_MOST_SECONDS);
}

void MqttLink::attempt() {
    // Set before the call, or connectionEnded() would return at its first line on an immediate
    // failure and no pause would be set.
    attempting_ = true;
    const int rc = mosquitto_connect_async(mosq_, settings_.broker.host.c_str(), settings_.broker.port,
                                           KEEP_ALIVE_SECONDS);
    if (rc != MOSQ_ERR_SUCCESS) {
        // Refused at once (no route, an unknown host): the same pause as
        // for a connection that fails later.
        connectionEnded(mosquitto_strerror(rc));
    }
}

int MqttLink::socket() const { return mosquitto_socket(mosq_); }

bool MqttLink::wantsWrite() const { return socket() >= 0 && mosquitto_want_write(mosq_); }

double MqttLink::secondsUntilDue() const {
    // Brings the caller back at least once a second, so that mosquitto_loop_misc() can send its
    // pings in time.
    if (attempting_ || connected_) return 1.0;  // keep-alive, at its own pace
    const double left = std::chrono::duration<double>(nextAttempt_ - Clock::now()).count();
    return std::max(0.0, left);
}

void MqttLink::service(bool readable, bool writable) {
    if (!attempting_ && !connected_) {
        if (Clock::now() >= nextAttempt_) attempt();
        return;
    }
    int rc = MOSQ_ERR_SUCCESS;
    if (readable) rc = mosquitto_loop_read(mosq_, 1);
    // Also writes what the read step has just queued, without waiting for another poll round.
    if (rc == MOSQ_ERR_SUCCESS && (writable || mosquitto_want_write(mosq_))) rc = mosquitto_loop_write(mosq_, 1);
    if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(mosq_);
    if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(mosq_) < 0) {
        // libmosquitto has closed the socket, or will not go on with it.
        if (mosquitto_socket(mosq_) >= 0) mosquitto_disconnect(mosq_);
        connectionEnded(mosquitto_strerror(rc));
        return;
    }
    if (connected_ && !mosquitto_want_write(mosq_)) flushKept();
}

void MqttLink::send(const std::string& topic, const std::string& payload, bool retain, int qos) {
    int mid = 0;
    // Only QoS 1 messages are noted, as finish() waits for their acknowledgement.
    if (mosquitto_publish(mosq_, &mid, topic.c_str(), int(payload.size()), payload.data(), qos, retain) ==
            MOSQ_ERR_SUCCESS &&
        qos > 0)
        unacknowledged_.insert(mid);
}

void MqttLink::publishCallback(mosquitto*, void* self, int mid) {
    static_cast<MqttLink*>(self)->unacknowledged_.erase(mid);
}

void MqttLink::flushKept() {
    while (!kept_.empty() && connected_ && !mosquitto_want_write(mosq_)) {
        const auto first = kept_.begin();
        // Copied before the erase, which destroys the entry. Messages leave in the order of their
        // topics, not of their publishing.
        const std::string topic = first->first;
        const Kept message = first->second;
        kept_.erase(first);
        send(topic, message.payload, message.retain, message.qos);
    }
}

void MqttLink::publish(const std::string& topic, const std::string& payload, bool retain, int qos) {
    // While anything is kept, a new message is kept too. Sent directly, a new 1 could overtake a
    // kept 0 of the same topic, and the broker would retain the old value.
    if (connected_ && !mosquitto_want_write(mosq_) && kept_.empty()) {
        send(topic, payload, retain, qos);
        return;
    }
    if (!connected_ && !retain) {
        ++dropped_;
        return;
    }
    const auto [at, inserted] = kept_.insert_or_assign(topic, Kept{payload, retain, qos});
    (void)at;
    // A replaced message counts as dropped.
    if (!inserted) ++dropped_;
}

void MqttLink::subscribe(const std::string& pattern) {
    // A pattern is not remembered, so it has to be subscribed again on every connection.
    if (connected_) mosquitto_subscribe(mosq_, nullptr, pattern.c_str(), 1);
}

void MqttLink::finish(double seconds) {
    if (!connected_) return;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    // What was kept and what libmosquitto holds go out, and the broker
    // acknowledges every QoS 1 message: then it has them.
    while (Clock::now() < end && connected_ && (!kept_.empty() || mosquitto_want_write(mosq_) || !unacknowledged_.empty())) {
        // Waits on the socket itself, at most 10 ms a round, so the deadline is checked often.
        if (mosquitto_loop(mosq_, 10, 1) != MOSQ_ERR_SUCCESS) break;
        flushKept();
    }
    // This only queues the DISCONNECT if the socket is full; the loop below pushes it out within
    // the same deadline.
    mosquitto_disconnect(mosq_);
    while (Clock::now() < end && mosquitto_socket(mosq_) >= 0 && mosquitto_want_write(mosq_) &&
           mosquitto_loop_write(mosq_, 1) == MOSQ_ERR_SUCCESS) {
    }
    // With both flags false a later service() would start a new attempt, so finish() has to be the
    // last call.
    connected_ = false;
    attempting_ = false;
}
