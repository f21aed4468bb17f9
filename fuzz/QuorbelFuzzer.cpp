// quorbel-fuzzer: coverage-guided fuzzing of the board client through a
// real pseudo-terminal, the serial port's read path included.
//
// Each input is a script of steps (FuzzSession.h) run against a fresh
// client connected to the one pty of the run (FuzzLine.h). After every step
// the client checks its invariants (CheckedClient.h); ASan and UBSan catch
// any access outside a table. quorbel-memory-fuzzer runs the same inputs
// from memory, much faster; this one keeps the serial path covered.

#include <cstddef>
#include <cstdint>

#include "FuzzLine.h"
#include "FuzzSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzOneInput<FuzzLine>(data, size);
    return 0;
}
