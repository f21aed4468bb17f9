// The fuzzers' start-up: standard output is discarded. The fuzzer reports
// on standard error; the client's console output (the device listing, the
// serial port's log lines, one per byte a closed port drops) would only
// slow it down. It goes to a stream that drops what it is given without a
// system call, so a flushed line costs no write to /dev/null.

#include <cstdio>

#include <sys/types.h>

namespace {

ssize_t discard(void*, const char*, std::size_t size) { return ssize_t(size); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    cookie_io_functions_t io{};
    io.write = discard;
    if (FILE* sink = fopencookie(nullptr, "w", io)) stdout = sink;
    return 0;
}
