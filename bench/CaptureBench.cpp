// capture-bench: what recording a link (--record) costs the frame: one
// chunk line formatted and handed to the system (ofCaptureWriter), for the
// chunks the monitor meets: one byte written, a frame's readings (24 bytes)
// and a full read buffer (4,096 bytes). The file is in /tmp (the page cache,
// as a recording normally is: the writer never syncs).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <firmata-client/ofCaptureWriter.h>

namespace {

void chunk(benchmark::State& state) {
    char path[] = "/tmp/capture-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("mkstemp failed");
        return;
    }
    ::close(fd);
    const std::vector<unsigned char> bytes(std::size_t(state.range(0)), 0xE3);
    {
        ofCaptureWriter writer;
        std::string error;
        if (!writer.open(path, error)) {
            state.SkipWithError(error.c_str());
            std::remove(path);
            return;
        }
        writer.linkOpened("/dev/null", 57600);
        for (auto _ : state) writer.received(bytes.data(), bytes.size());
        state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    }
    std::remove(path);
}

}  // namespace

BENCHMARK(chunk)->Arg(1)->Arg(24)->Arg(4096);

BENCHMARK_MAIN();
