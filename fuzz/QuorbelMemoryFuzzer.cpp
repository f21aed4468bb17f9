// quorbel-memory-fuzzer: coverage-guided fuzzing of the board client fed
// from memory.
//
// The same steps (FuzzSession.h) and the same invariant checks
// (CheckedClient.h) as quorbel-fuzzer, with the board's bytes reaching the
// parser through update(source) from memory (MemoryLine.h) instead of a
// pseudo-terminal, so a run covers tens of thousands of inputs a second.
// ASan and UBSan catch any access outside a table.

#include <cstddef>
#include <cstdint>

#include "FuzzSession.h"
#include "MemoryLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzOneInput<MemoryLine>(data, size);
    return 0;
}
