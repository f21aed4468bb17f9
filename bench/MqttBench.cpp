// mqtt-bench: firmata-mqtt on loopback with a real mosquitto and the
// simulated board, its four figures against the aims:
//
//   latency  a command published -> its bytes on the board's line, p50 and
//            p99 (aim p99 <= 20 ms); a reading sent by the board -> received
//            by a subscriber, p50 and p99 at the default sampling (aim p99
//            <= 25 ms)
//   stream   16 analog inputs reporting as fast as the line carries them:
//            every reading that changed is published, and the bridge's CPU
//            stays under 5 % of a core
//   fleet    twenty bridges and twenty simulated boards (each resetting
//            for 2 s when its port opens) on one broker: every status
//            online within 15 s of the start
//
//   mqtt-bench [latency|stream|fleet|all]
//
// The board's line is tapped: the simulated board listens on a loopback
// port, the bridge opens a pty, and a relay thread here copies the bytes
// between the two, noting the time each message crosses. Both ends of a
// measurement are on this process's steady clock.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "CpuTime.h"
#include "LoopbackSocket.h"
#include "MqttHarness.h"
#include "PtyPair.h"
#include "ScratchSimulator.h"

#include <firmata-client/ofSevenBit.h>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p / 100.0 * double(v.size())))];
}

// The board's line with a tap in the middle: the bridge opens pty(), the
// simulated board is reached over TCP.
class TappedLine {
public:
    struct Reading {
        int value;
        Clock::time_point at;
    };

    explicit TappedLine(int boardPort) : board_(connectWhenListening(boardPort)) {
        thread_ = std::thread([this] { run(); });
    }
    ~TappedLine() {
        stop_ = true;
        thread_.join();
    }
    const std::string& pty() const { return pty_.slavePath(); }

    // Times the host's digital messages for port 1 crossed, with their bits.
    std::vector<std::pair<int, Clock::time_point>> port1Writes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return port1_;
    }
    std::vector<Reading> readings(int channel) {
        std::lock_guard<std::mutex> lock(mutex_);
        return readings_[channel];
    }

private:
    // The board listens once it has started: tried for up to 5 s.
    static LoopbackSocket connectWhenListening(int port) {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
        for (;;) {
            LoopbackSocket socket = LoopbackSocket::connectTo(port);
            if (socket.ok()) return socket;
            if (Clock::now() > end) throw std::runtime_error("the simulated board does not listen");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void run() {
        int hostState = 0, hostBits = 0;
        int boardChannel = -1, boardCount = 0, boardLow = 0;
        while (!stop_) {
            pollfd fds[2] = {{pty_.masterFd(), POLLIN, 0}, {board_.fd(), POLLIN, 0}};
            ::poll(fds, 2, 20);
            unsigned char buffer[4096];
            if (fds[0].revents & POLLIN) {
                const ssize_t n = ::read(pty_.masterFd(), buffer, sizeof buffer);
                if (n > 0) {
                    const Clock::time_point now = Clock::now();
                    write(board_.fd(), buffer, size_t(n));
                    for (ssize_t i = 0; i < n; ++i) {
                        const int b = buffer[i];
                        if (b == 0x91) {
                            hostState = 1;
                        } else if (b >= 0x80) {
                            hostState = 0;
                        } else if (hostState == 1) {
                            hostBits = b;
                            hostState = 2;
                        } else if (hostState == 2) {
                            std::lock_guard<std::mutex> lock(mutex_);
                            port1_.emplace_back(ofValue14(uint8_t(hostBits), uint8_t(b)), now);
                            hostState = 0;
                        }
                    }
                }
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n = ::read(board_.fd(), buffer, sizeof buffer);
                if (n <= 0) break;
                const Clock::time_point now = Clock::now();
                write(pty_.masterFd(), buffer, size_t(n));
                for (ssize_t i = 0; i < n; ++i) {
                    const int b = buffer[i];
                    if (b >= 0xE0 && b <= 0xEF) {
                        boardChannel = b & 0x0F;
                        boardCount = 0;
                    } else if (b >= 0x80) {
                        boardChannel = -1;
                    } else if (boardChannel >= 0 && boardCount == 0) {
                        boardLow = b;
                        boardCount = 1;
                    } else if (boardChannel >= 0) {
                        std::lock_guard<std::mutex> lock(mutex_);
                        readings_[boardChannel].push_back({ofValue14(uint8_t(boardLow), uint8_t(b)), now});
                        boardChannel = -1;
                    }
                }
            }
        }
    }
    static void write(int fd, const unsigned char* data, size_t n) {
        size_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(fd, data + done, n - done);
            if (w > 0) {
                done += size_t(w);
            } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            } else {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 20);
            }
        }
    }

    PtyPair pty_;
    LoopbackSocket board_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::pair<int, Clock::time_point>> port1_;
    std::map<int, std::vector<Reading>> readings_;
    std::thread thread_;
};

// The simulated board on a loopback port (its console, a line per message,
// thrown away).
struct NetworkBoard {
    int port = freeLoopbackPort();
    ChildProcess sim;
    NetworkBoard() : sim(options(port)) {}
    static ChildProcess::Options options(int port) {
        ChildProcess::Options o;
        o.argv = {BOARD_SIM_PROGRAM, "--tcp-listen", "127.0.0.1:" + std::to_string(port)};
        o.out = ChildProcess::Stream::Null;
        o.err = ChildProcess::Stream::Null;
        return o;
    }
};

// A bridge named "bench" on a real broker and on the tapped line of a
// simulated board, its status online: where the latency and the stream runs
// start. `pins` are the bridge's pin options.
struct TappedBridge {
    explicit TappedBridge(const std::vector<std::string>& pins)
        : line(board.port), watch(broker.port(), "firmata/bench/#"), bridge(arguments(pins)) {
        if (!watch.waitFor("firmata/bench/status", "online", 15000))
            throw std::runtime_error("bridge not online: " + bridge.log());
    }
    std::vector<std::string> arguments(const std::vector<std::string>& pins) {
        std::vector<std::string> args = {line.pty(), "--broker", broker.url(), "--name", "bench"};
        args.insert(args.end(), pins.begin(), pins.end());
        return args;
    }
    Broker broker;
    NetworkBoard board;
    TappedLine line;
    MqttWatch watch;
    BridgeProcess bridge;
};

void latency() {
    TappedBridge rig({"--output", "13", "--analog", "0"});
    TappedLine& line = rig.line;
    MqttWatch& watch = rig.watch;
    watch.pump(500);

    // Commands: alternate 1 and 0, one every 20 ms or so.
    std::vector<double> commands;
    for (int i = 0; i < 500; ++i) {
        const int level = (i + 1) % 2;
        const size_t before = line.port1Writes().size();
        const Clock::time_point sent = Clock::now();
        watch.publish("firmata/bench/digital/13/set", level ? "1" : "0");
        const Clock::time_point end = sent + std::chrono::seconds(2);
        bool seen = false;
        while (!seen && Clock::now() < end) {
            watch.pump(1);
            const auto writes = line.port1Writes();
            for (size_t k = before; k < writes.size(); ++k)
                if (((writes[k].first >> 5) & 1) == level) {
                    commands.push_back(msBetween(sent, writes[k].second));
                    seen = true;
                    break;
                }
        }
        watch.pump(20);
    }

    // Readings: each analog/0 message matched with the newest reading of
    // that value that crossed the line before it arrived.
    const size_t from = watch.count();
    watch.pump(20000);
    const auto crossed = line.readings(0);
    std::vector<double> readings;
    for (size_t i = from; i < watch.count(); ++i) {
        const MqttWatch::Message& m = watch.messages()[i];
        if (m.topic != "firmata/bench/analog/0") continue;
        const int value = std::stoi(m.payload);
        for (auto r = crossed.rbegin(); r != crossed.rend(); ++r)
            if (r->at <= m.at && r->value == value) {
                readings.push_back(msBetween(r->at, m.at));
                if (std::getenv("MQTT_BENCH_DEBUG") && readings.back() > 5)
                    std::fprintf(stderr, "slow: value %d after %.2f ms\n", value, readings.back());
                break;
            }
    }
    std::printf("latency, loopback, mosquitto, simulated 70-pin board at 57600 baud\n");
    std::printf("  command -> line   %zu commands  p50 %.2f ms  p99 %.2f ms  max %.2f ms  (aim p99 <= 20 ms: %s)\n",
                commands.size(), percentile(commands, 50), percentile(commands, 99), percentile(commands, 100),
                percentile(commands, 99) <= 20 ? "met" : "NOT met");
    std::printf("  reading -> subscriber  %zu readings  p50 %.2f ms  p99 %.2f ms  max %.2f ms  (aim p99 <= 25 ms: %s)\n",
                readings.size(), percentile(readings, 50), percentile(readings, 99), percentile(readings, 100),
                percentile(readings, 99) <= 25 ? "met" : "NOT met");
}

void stream() {
    TappedBridge rig({"--analog", "0-15", "--sampling", "1"});
    TappedLine& line = rig.line;
    MqttWatch& watch = rig.watch;
    BridgeProcess& bridge = rig.bridge;
    watch.pump(1000);
    const Clock::time_point start = Clock::now();
    const double cpuStart = cpuSecondsOf(bridge.process().pid());
    const size_t from = watch.count();
    watch.pump(10000);
    const Clock::time_point end = Clock::now();
    const double cpu = cpuSecondsOf(bridge.process().pid()) - cpuStart;
    // Let the last readings reach the subscriber, then stop the count: what
    // crossed the line in [start, end] against what was published for it.
    watch.pump(300);
    // Every reading of the window that differs from the one before it on
    // its channel must come out, in order: each is matched with the next
    // published message of its channel that carries its value.
    long changed = 0, matched = 0, crossedTotal = 0;
    for (int channel = 0; channel < 16; ++channel) {
        const std::string topic = "firmata/bench/analog/" + std::to_string(channel);
        std::vector<const MqttWatch::Message*> published;
        for (size_t i = from; i < watch.count(); ++i)
            if (watch.messages()[i].topic == topic) published.push_back(&watch.messages()[i]);
        size_t next = 0;
        int previous = -1;
        for (const auto& r : line.readings(channel)) {
            const bool inWindow = r.at >= start && r.at <= end;
            const bool differs = r.value != previous;
            previous = r.value;
            if (!inWindow) continue;
            ++crossedTotal;
            if (!differs) continue;
            ++changed;
            while (next < published.size() && published[next]->at < r.at) ++next;
            if (next < published.size() && std::to_string(r.value) == published[next]->payload) {
                ++matched;
                ++next;
            }
        }
    }
    const double seconds = std::chrono::duration<double>(end - start).count();
    std::printf("stream, 16 analog inputs, sampling 1 ms (the line carries what fits), %.1f s\n", seconds);
    std::printf("  readings on the line %ld (%.0f/s), changed %ld, published %ld, missing %ld\n", crossedTotal,
                double(crossedTotal) / seconds, changed, matched, changed - matched);
    std::printf("  bridge CPU %.2f %% of a core  (aim < 5 %%: %s)\n", 100.0 * cpu / seconds,
                100.0 * cpu / seconds < 5 ? "met" : "NOT met");
}

void fleet() {
    constexpr int BRIDGES = 20;
    Broker broker;
    std::vector<std::unique_ptr<ScratchSimulator>> boards;
    // Boards that reset when their port opens, as most USB boards do: 2 s
    // deaf and silent, then they announce themselves.
    for (int i = 0; i < BRIDGES; ++i)
        boards.push_back(std::make_unique<ScratchSimulator>(BOARD_SIM_PROGRAM, std::vector<std::string>{"--boot", "2000"}));
    MqttWatch watch(broker.port(), "firmata/+/status");
    const Clock::time_point start = Clock::now();
    std::vector<std::unique_ptr<BridgeProcess>> bridges;
    for (int i = 0; i < BRIDGES; ++i)
        bridges.push_back(std::make_unique<BridgeProcess>(std::vector<std::string>{
            boards[i]->pty(), "--broker", broker.url(), "--name", "bench" + std::to_string(i), "--output", "13",
            "--input", "8", "--analog", "0-3", "--pwm", "44", "--servo", "20"}));
    std::map<std::string, double> online;
    const Clock::time_point end = start + std::chrono::seconds(30);
    while (int(online.size()) < BRIDGES && Clock::now() < end) {
        watch.pump(5);
        for (const auto& m : watch.messages())
            if (m.payload == "online" && !online.count(m.topic)) online[m.topic] = msBetween(start, m.at) / 1000.0;
    }
    double last = 0;
    for (const auto& entry : online) last = std::max(last, entry.second);
    std::printf("fleet, %d bridges and %d simulated boards (2 s boot on opening) on one broker\n", BRIDGES, BRIDGES);
    std::printf("  online: %zu of %d, the last %.2f s after the start  (aim <= 15 s: %s)\n", online.size(), BRIDGES,
                last, int(online.size()) == BRIDGES && last <= 15 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "all";
    try {
        if (what == "latency" || what == "all") latency();
        if (what == "stream" || what == "all") stream();
        if (what == "fleet" || what == "all") fleet();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mqtt-bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
