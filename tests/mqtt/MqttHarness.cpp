/*
 * Runs a real mosquitto broker, a libmosquitto client and the bridge program for tests, each wait
 * bounded by a steady-clock deadline. Broker writes its configuration once, then start() launches
 * the process and probes the port until a connection succeeds. MqttWatch has no thread of its own:
 * messages reach messages_ only while a call such as pump() or waitFor() runs mosquitto_loop, so
 * nothing is collected between calls. BridgeProcess works alike, moving standard error from the
 * pipe into log_ when log() is called, directly or through its waits.
 */
#include "MqttHarness.h"

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LoopbackSocket.h"

namespace {

using Clock = std::chrono::steady_clock;

// Probes by connecting: on loopback a port without a listener refuses at once, so the caller can
// poll this in a short loop.
bool listening(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Gives -1 when the program has not ended within 10 s, so callers treat a timeout like any other
// non-zero exit code.
int run(const std::vector<std::string>& argv) {
    ChildProcess::Options options;
    options.argv = argv;
    options.out = ChildProcess::Stream::Null;
    options.err = ChildProcess::Stream::Null;
    ChildProcess child(options);
    if (!child.waitExit(10000)) return -1;
    return child.exitCode();
}

}  // namespace

Broker::Broker() : Broker(Options{}) {}

Broker::Broker(const Options& options) : tls_(options.tls) {
    // A writable array, because mkdtemp replaces the six X in place with the name it created.
    char name[] = "/tmp/firmata-mqtt-test-XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    folder_ = name;
    // Chosen once and kept for the object's life, so url() stays valid across stop() and start().
    port_ = freeLoopbackPort();
    config_ = folder_ + "/mosquitto.conf";
    std::ofstream conf(config_);
    conf << "listener " << port_ << " 127.0.0.1\n"
         << "persistence false\n"
         << "log_dest none\n";
    if (tls_) {
        // A CA, and the broker's key and certificate for 127.0.0.1 signed by it.
        const std::string f = folder_ + "/";
        // The order matters: the third step signs the second's request with the first's CA key.
        // With -nodes the keys are unencrypted, so nothing asks for a passphrase.
        const std::vector<std::vector<std::string>> steps = {
            {"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=test CA",
             "-keyout", f + "ca.key", "-out", f + "ca.crt"},
            {"/usr/bin/openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
             f + "server.key", "-out", f + "server.csr"},
            {"/usr/bin/openssl", "x509", "-req", "-in", f + "server.csr", "-CA", f + "ca.crt", "-CAkey", f + "ca.key",
             "-CAcreateserial", "-days", "2", "-extfile", f + "san.cnf", "-out", f + "server.crt"},
        };
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the x509 step reads it.
        std::ofstream(f + "san.cnf") << "subjectAltName=IP:127.0.0.1\n";
        for (const auto& step : steps)
            if (run(step) != 0) throw std::runtime_error("openssl failed: " + step[1]);
        conf << "cafile " << f << "ca.crt\ncertfile " << f << "server.crt\nkeyfile " << f << "server.key\n";
    }
    // Started as root, the broker would drop to the user mosquitto, who
    // cannot read the files in our folder.
    if (::geteuid() == 0) conf << "user root\n";
    if (options.user.empty()) {
        conf << "allow_anonymous true\n";
    } else {
        const std::string file = folder_ + "/passwords";
        // -c creates the file and -b takes the password from the arguments instead of prompting
        // for it.
        if (run({"/usr/bin/mosquitto_passwd", "-c", "-b", file, options.user, options.password}) != 0)
            throw std::runtime_error("mosquitto_passwd failed");
        conf << "allow_anonymous false\npassword_file " << file << "\n";
    }
    // Flushes the buffered text; without this the broker could read an incomplete configuration.
    conf.close();
    start();
}

Broker::~Broker() {
    stop();
    std::system(("rm -rf '" + folder_ + "'").c_str());
}

void Broker::stop() {
    // process_ is null before the first start and after a stop, so repeated calls do nothing.
    if (process_) process_->stop(SIGTERM, 5000);
    process_.reset();
}

void Broker::start() {
    // An old broker still holding the port would answer the probe below in place of the new one.
    stop();
    ChildProcess::Options options;
    options.argv = {"/usr/sbin/mosquitto", "-c", config_};
    options.out = ChildProcess::Stream::Null;
    options.err = ChildProcess::Stream::Null;
    process_ = std::make_unique<ChildProcess>(options);
    const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    while (!listening(port_)) {
        // waitExit(0) only polls: a broker that quits early, for example over a bad configuration,
        // fails here without using up the 5 s.
        if (Clock::now() > end || process_->waitExit(0))
            throw std::runtime_error("mosquitto does not listen on port " + std::to_string(port_));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

MqttWatch::MqttWatch(int port, const std::string& pattern, const std::string& caFile) {
    mosquitto_lib_init();
    // With a null id the library makes one up, which requires the clean session (true). `this`
    // comes back to the callbacks as `self`.
    mosq_ = mosquitto_new(nullptr, true, this);
    if (!mosq_) throw std::runtime_error("mosquitto_new failed");
    mosquitto_message_callback_set(mosq_, &MqttWatch::onMessage);
    // Has to precede mosquitto_connect, which opens the connection with these settings.
    if (!caFile.empty()) mosquitto_tls_set(mosq_, caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
    mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
        static_cast<MqttWatch*>(self)->subscribed_ = true;
    });
    if (mosquitto_connect(mosq_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) {
        mosquitto_destroy(mosq_);
        throw std::runtime_error("cannot connect to the broker");
    }
    mosquitto_subscribe(mosq_, nullptr, pattern.c_str(), 1);
    // Looping until the broker acknowledges the subscription means that a matching message
    // published after construction is not missed.
    const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    while (!subscribed_ && Clock::now() < end) mosquitto_loop(mosq_, 20, 1);
    if (!subscribed_) {
        // The destructor does not run when a constructor throws, so the handle is released here.
        mosquitto_destroy(mosq_);
        throw std::runtime_error("no subscription on the broker");
    }
}

MqttWatch::~MqttWatch() {
    mosquitto_disconnect(mosq_);
    mosquitto_destroy(mosq_);
    mosquitto_lib_cleanup();
}

void MqttWatch::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* watch = static_cast<MqttWatch*>(self);
    // The library frees the message after the callback, hence the copies. The payload has a length
    // and no terminating zero.
    watch->messages_.push_back({message->topic,
                                std::string(static_cast<const char*>(message->payload), size_t(message->payloadlen)),
                                message->retain, Clock::now()});
}

void MqttWatch::pump(int ms) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) mosquitto_loop(mosq_, 10, 1);
}

// Messages are never removed, so indexes stay stable: a test can take count() before an action and
// pass it as `from` to ignore earlier traffic. The result is a copy, unaffected when messages_
// grows.
std::optional<MqttWatch::Message> MqttWatch::waitFor(const Match& match, int timeoutMs, size_t from) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (size_t i = from; i < messages_.size(); ++i)
            if (match(messages_[i])) return messages_[i];
        // Skips what was already checked: with `from` 0 and three messages that don't match, the
        // next pass begins at index 3. The max keeps a `from` beyond the current end.
        from = std::max(from, messages_.size());
        // Tested after the scan, so a timeout of 0 still searches the collected messages, and one
        // that arrived in the last loop pass is still seen.
        if (Clock::now() >= end) return std::nullopt;
        mosquitto_loop(mosq_, 10, 1);
    }
}

std::optional<MqttWatch::Message> MqttWatch::waitFor(const std::string& topic, const std::string& payload,
                                                     int timeoutMs, size_t from) {
    // An empty payload matches any, so looking for a message that is really empty takes the
    // overload with a Match.
    return waitFor([&](const Message& m) { return m.topic == topic && (payload.empty() || m.payload == payload); },
                   timeoutMs, from);
}

void MqttWatch::publish(const std::string& topic, const std::string& payload, bool retain) {
    // Sent with QoS 1; an acknowledgement still outstanding after the pass below is handled by a
    // later pump() or waitFor().
    mosquitto_publish(mosq_, nullptr, topic.c_str(), int(payload.size()), payload.data(), 1, retain);
    mosquitto_loop(mosq_, 0, 1);
}

namespace {
ChildProcess::Options bridgeOptions(const std::vector<std::string>& args) {
    ChildProcess::Options options;
    options.argv = {MQTT_PROGRAM};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.out = ChildProcess::Stream::Null;
    options.err = ChildProcess::Stream::Pipe;
    // SIGTERM first: the bridge ends through its own path.
    options.graceMs = 3000;
    return options;
}
}  // namespace

BridgeProcess::BridgeProcess(const std::vector<std::string>& args) : process_(bridgeOptions(args)) {
    ::fcntl(process_.stderrFd(), F_SETFL, ::fcntl(process_.stderrFd(), F_GETFL) | O_NONBLOCK);
}

const std::string& BridgeProcess::log() {
    char buffer[4096];
    for (;;) {
        // The descriptor is non-blocking, so an empty pipe gives -1 and a closed one 0; both end
        // the drain. With 5000 bytes waiting, the reads can return 4096 and then 904.
        const ssize_t n = ::read(process_.stderrFd(), buffer, sizeof buffer);
        if (n <= 0) break;
        log_.append(buffer, size_t(n));
    }
    return log_;
}

bool BridgeProcess::waitLog(const std::string& text, int timeoutMs) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Searches everything logged since the start, so text written before this call counts, as
        // does text split between two reads.
        if (log().find(text) != std::string::npos) return true;
        if (Clock::now() >= end) return false;
        // Wakes early on new output; the 50 ms cap brings the deadline check round again when the
        // bridge is silent.
        pollfd p{process_.stderrFd(), POLLIN, 0};
        ::poll(&p, 1, 50);
    }
}

int BridgeProcess::waitExit(int timeoutMs) {
    if (!process_.waitExit(timeoutMs)) return -1;
    // Collects the last output left in the pipe, so the log is complete up to the exit.
    log();
    return process_.exitCode();
}
