// commands-bench: the outbound commands through a pseudo-terminal that a
// thread drains, as a board would: the monitor's one-time configuration and
// the writes of one frame, with the write() calls each costs. Each command
// goes to the port with one write(); the Batched cases group them as the
// monitor does (ofQuorbel::OutputBatch), one write() for all of them.

#include <benchmark/benchmark.h>

#include <atomic>
#include <optional>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include "ClientOnPty.h"
#include "SyscallWrap.h"

namespace {

// Reads and discards everything the client sends, until destroyed.
class Drain {
public:
    explicit Drain(int masterFd) : fd_(masterFd), thread_([this] { run(); }) {}
    ~Drain() {
        stop_ = true;
        thread_.join();
    }
    Drain(const Drain&) = delete;
    Drain& operator=(const Drain&) = delete;

    long bytes() const { return bytes_; }

private:
    void run() {
        unsigned char buf[4096];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) bytes_ += n;
        }
    }

    int fd_;
    std::atomic<bool> stop_{false};
    std::atomic<long> bytes_{0};
    std::thread thread_;
};

void reportWrites(benchmark::State& state, long writes) {
    state.counters["writes/iter"] = benchmark::Counter(double(writes), benchmark::Counter::kAvgIterations);
}

// The monitor's one-time configuration: three pin modes (with the port
// reporting messages they bring) and eight analog reporting requests,
// 31 bytes in all.
void configure(ofQuorbel& client) {
    client.setPinMode(48, MODE_OUTPUT);
    client.setPinMode(8, MODE_INPUT);
    client.setPinMode(0, MODE_SERVO);
    for (int i = 0; i < 8; ++i) client.setAnalogReporting(i, 2);
}

void BM_Configuration(benchmark::State& state) {
    bench::ClientOnPty line;
    Drain drain(line.pty.masterFd());
    const long before = bench::writeCalls(line.clientFd);
    for (auto _ : state) configure(line.client);
    reportWrites(state, bench::writeCalls(line.clientFd) - before);
}
BENCHMARK(BM_Configuration);

// The same configuration as the monitor sends it: one batch.
void BM_ConfigurationBatched(benchmark::State& state) {
    bench::ClientOnPty line;
    Drain drain(line.pty.masterFd());
    const long before = bench::writeCalls(line.clientFd);
    for (auto _ : state) {
        const ofQuorbel::OutputBatch whole(line.client);
        configure(line.client);
    }
    reportWrites(state, bench::writeCalls(line.clientFd) - before);
}
BENCHMARK(BM_ConfigurationBatched);

// A frame's writes, as the monitor makes them: pin 48 from the toggle and the
// servo angle's integer part to pin 0. range(0) picks what changed since the
// last frame: 0 nothing (nine frames in ten), 1 the servo angle (every tenth
// frame of the sweep), 2 both (a click in the same frame).
void BM_FrameWrites(benchmark::State& state) {
    bench::ClientOnPty line;
    Drain drain(line.pty.masterFd());
    configure(line.client);
    const int changes = int(state.range(0));
    int output = 0;
    int angle = 0;
    line.client.writeDigital(48, output, false);
    line.client.writeAnalog(0, angle, false);
    const long before = bench::writeCalls(line.clientFd);
    const bool batched = state.range(1) != 0;
    for (auto _ : state) {
        if (changes >= 1) angle = (angle + 1) % 180;
        if (changes >= 2) output ^= 1;
        // As the monitor makes them: a frame's writes in one batch.
        std::optional<ofQuorbel::OutputBatch> whole;
        if (batched) whole.emplace(line.client);
        line.client.writeDigital(48, output, false);
        benchmark::DoNotOptimize(line.client.readDigital(8));
        line.client.writeAnalog(0, angle, false);
    }
    reportWrites(state, bench::writeCalls(line.clientFd) - before);
}
BENCHMARK(BM_FrameWrites)->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({0, 1})->Args({1, 1})->Args({2, 1});

}  // namespace

BENCHMARK_MAIN();
