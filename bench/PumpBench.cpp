// pump-bench: update() on a real pseudo-terminal, with 512 bytes waiting and
// with none, and the read() system calls each costs; beside it, in the same
// run, a pump that reads one byte per read() call, the baseline.
//
// Only the call itself is timed (manual time): writing the bytes into the
// pty and waiting until the slave side holds all of them is set-up. The
// baseline reads and discards; the client also parses what it reads, so the
// comparison favours the baseline.

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "ClientOnPty.h"
#include "SyscallWrap.h"
#include "Traffic.h"

namespace {

using Clock = std::chrono::steady_clock;

// A second descriptor on the slave, to ask how many bytes wait there without
// reading any (the input queue belongs to the terminal, not the descriptor).
class QueueWatch {
public:
    explicit QueueWatch(const std::string& slave) : fd_(::open(slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK)) {
        if (fd_ < 0) throw std::runtime_error("cannot open " + slave);
    }
    ~QueueWatch() { ::close(fd_); }
    QueueWatch(const QueueWatch&) = delete;
    QueueWatch& operator=(const QueueWatch&) = delete;

    int waiting() const {
        int n = 0;
        ioctl(fd_, FIONREAD, &n);
        return n;
    }
    // The pty hands bytes to the slave asynchronously: wait until `n` are there.
    void waitFor(int n) const {
        while (waiting() < n) std::this_thread::yield();
    }

private:
    int fd_;
};

const std::vector<std::uint8_t>& batch() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b = bench::realisticTraffic(ofQuorbel::UPDATE_BYTES_MAX);
        b.resize(ofQuorbel::UPDATE_BYTES_MAX);
        return b;
    }();
    return bytes;
}

template <typename Body>
void timed(benchmark::State& state, Body body) {
    const auto start = Clock::now();
    body();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
}

void reportReads(benchmark::State& state, long reads, double bytesPerCall) {
    state.counters["reads/call"] = benchmark::Counter(double(reads), benchmark::Counter::kAvgIterations);
    state.counters["bytes/call"] = bytesPerCall;
}

void BM_Update512Waiting(benchmark::State& state) {
    bench::ClientOnPty line;
    line.client.setPinMode(8, MODE_INPUT);
    QueueWatch queue(line.pty.slavePath());
    bench::resetSyscallCounts();
    long reads = 0;
    for (auto _ : state) {
        line.pty.send(batch());
        queue.waitFor(int(batch().size()));
        const long before = bench::readCalls(line.clientFd);
        timed(state, [&] { line.client.update(); });
        reads += bench::readCalls(line.clientFd) - before;
        if (queue.waiting() != 0) state.SkipWithError("update() left bytes of a 512-byte batch");
    }
    reportReads(state, reads, double(batch().size()));
}
BENCHMARK(BM_Update512Waiting)->UseManualTime();

void BM_UpdateNothingWaiting(benchmark::State& state) {
    bench::ClientOnPty line;
    const long before = bench::readCalls(line.clientFd);
    for (auto _ : state) line.client.update();
    reportReads(state, bench::readCalls(line.clientFd) - before, 0);
}
BENCHMARK(BM_UpdateNothingWaiting);

// The baseline: one read() per byte until the line is empty (512 reads that
// return a byte and the one that finds none), on the same pty.
void BM_OneReadPerByte512Waiting(benchmark::State& state) {
    bench::ClientOnPty line;
    QueueWatch queue(line.pty.slavePath());
    const int fd = line.clientFd;
    long reads = 0;
    for (auto _ : state) {
        line.pty.send(batch());
        queue.waitFor(int(batch().size()));
        const long before = bench::readCalls(fd);
        timed(state, [&] {
            unsigned char byte;
            while (::read(fd, &byte, 1) == 1) benchmark::DoNotOptimize(byte);
        });
        reads += bench::readCalls(fd) - before;
    }
    reportReads(state, reads, double(batch().size()));
}
BENCHMARK(BM_OneReadPerByte512Waiting)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
