#pragma once
// Counters the inbound benchmarks print beside their times.

#include <benchmark/benchmark.h>

namespace bench {

// A 57600-baud line with 8N1 framing carries 5,760 bytes per second.
constexpr double LINE_BYTES_PER_SECOND = 5760.0;

// Reports the bytes of a run that took `seconds` (wall time, measured around
// the benchmark loop) as bytes/s, as ns/byte, and as a multiple of what the
// line can deliver ("xLine": how many such lines one core keeps up with).
inline void reportThroughput(benchmark::State& state, double bytesPerIteration, double seconds) {
    const double bytes = bytesPerIteration * double(state.iterations());
    state.SetBytesProcessed(std::int64_t(bytes));
    if (bytes <= 0 || seconds <= 0) return;
    state.counters["ns/byte"] = seconds * 1e9 / bytes;
    state.counters["xLine"] = bytes / seconds / LINE_BYTES_PER_SECOND;
}

}  // namespace bench
