// parser-bench: the pump and the Firmata parser on traffic served from
// memory, so no system call work is counted (the serial port still makes its
// read() calls, 4,096 bytes at a time; the wrapper answers them). One case
// feeds the same traffic through update(source) instead of the port.
//
// Each iteration replays one stream of about 64 KiB through update() until
// it is drained (update() stops after 512 bytes, so that is some 128 calls).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "ClientOnPty.h"
#include "Counters.h"
#include "SyscallWrap.h"
#include "Traffic.h"
#include <firmata-client/ofByteSource.h>

namespace {

constexpr std::size_t STREAM_BYTES = 64 * 1024;

// The monitor's configuration: pin 48 output, pin 8 input, pin 0 servo, and
// the eight analog inputs reporting.
void configureLikeTheMonitor(ofQuorbel& client) {
    client.setPinMode(48, MODE_OUTPUT);
    client.setPinMode(8, MODE_INPUT);
    client.setPinMode(0, MODE_SERVO);
    for (int i = 0; i < 8; ++i) client.setAnalogReporting(i, 2);
}

void allOfPort1Input(ofQuorbel& client) {
    for (int pin = 8; pin < 16; ++pin) client.setPinMode(pin, MODE_INPUT);
}

void replay(benchmark::State& state, const std::vector<std::uint8_t>& stream,
            const std::function<void(ofQuorbel&)>& configure, bool withListeners = false) {
    bench::ClientOnPty line;
    configure(line.client);

    // A listener that does as little as a listener can, to show what raising
    // an event with a listener costs next to raising one with none.
    struct Counter {
        long calls = 0;
        void onInt(const void*, const int&) { ++calls; }
    } counter;
    if (withListeners) {
        ofAddListener(line.client.analogPinChangedEvent, &counter, &Counter::onInt);
        ofAddListener(line.client.digitalPinChangedEvent, &counter, &Counter::onInt);
    }

    bench::MemoryLine memory(line.clientFd, stream);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        memory.rewind();
        while (!memory.drained()) line.client.update();
        // One more call sees the empty line, as the next frame would.
        line.client.update();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(line.client.readAnalog(0));
    bench::reportThroughput(state, double(stream.size()), seconds);
    if (withListeners) {
        ofRemoveListener(line.client.analogPinChangedEvent, &counter, &Counter::onInt);
        ofRemoveListener(line.client.digitalPinChangedEvent, &counter, &Counter::onInt);
    }
}

void BM_Realistic(benchmark::State& state) {
    replay(state, bench::realisticTraffic(STREAM_BYTES), configureLikeTheMonitor);
}
BENCHMARK(BM_Realistic);

void BM_RealisticWithListeners(benchmark::State& state) {
    replay(state, bench::realisticTraffic(STREAM_BYTES), configureLikeTheMonitor, true);
}
BENCHMARK(BM_RealisticWithListeners);

// The same traffic through update(source) from memory: no read() at all,
// one virtual readByte() per byte.
class SpanSource : public ofByteSource {
public:
    explicit SpanSource(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    int readByte() override { return next_ < bytes_.size() ? bytes_[next_++] : -1; }
    void rewind() { next_ = 0; }
    bool drained() const { return next_ >= bytes_.size(); }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t next_ = 0;
};

void BM_RealisticFromMemory(benchmark::State& state) {
    const std::vector<std::uint8_t> stream = bench::realisticTraffic(STREAM_BYTES);
    bench::ClientOnPty line;  // configured through its pty; pumped from memory
    ofQuorbel& client = line.client;
    configureLikeTheMonitor(client);
    SpanSource source(stream);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        source.rewind();
        while (!source.drained()) client.update(source);
        client.update(source);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(client.readAnalog(0));
    bench::reportThroughput(state, double(stream.size()), seconds);
}
BENCHMARK(BM_RealisticFromMemory);

void BM_PortReportFlood(benchmark::State& state) {
    replay(state, bench::portReportFlood(STREAM_BYTES), allOfPort1Input);
}
BENCHMARK(BM_PortReportFlood);

// Sysex messages of 64 bytes, and of 4,000 (just under the client's cap).
void BM_LongSysEx(benchmark::State& state) {
    replay(state, bench::longSysEx(STREAM_BYTES, std::size_t(state.range(0))), configureLikeTheMonitor);
}
BENCHMARK(BM_LongSysEx)->Arg(64)->Arg(4000);

// Sysex messages over the cap: dropped, the rest absorbed as stray bytes.
void BM_OverlongSysEx(benchmark::State& state) {
    replay(state, bench::longSysEx(STREAM_BYTES, 8000), configureLikeTheMonitor);
}
BENCHMARK(BM_OverlongSysEx);

void BM_StrayStatusBytes(benchmark::State& state) {
    replay(state, bench::strayStatusBytes(STREAM_BYTES), configureLikeTheMonitor);
}
BENCHMARK(BM_StrayStatusBytes);

}  // namespace

BENCHMARK_MAIN();
