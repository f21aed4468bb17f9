// The fuzzers' start-up: standard output goes to /dev/null. The fuzzer
// reports on standard error; the client's console output (the device
// listing, the serial port's log lines) would only slow it down.

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    return 0;
}
