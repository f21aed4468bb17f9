// capture-decode-fuzzer: any input as a capture file, decoded as
// firmata-decode does (ofCaptureDecoder.h) and printed as text and as JSON
// (DecodePrinter.h), under ASan and UBSan. Besides not crashing, the decoder
// must account for every byte: the messages of each end hold exactly the
// bytes of that end's readable chunk lines.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <firmata-client/ofCaptureDecoder.h>
#include <firmata-client/ofCaptureFormat.h>

#include "DecodePrinter.h"

namespace {
// Text and JSON go to a sink of their own (standard output is discarded
// anyway, see QuietStdout.cpp).
std::FILE* sink() {
    static std::FILE* file = std::fopen("/dev/null", "w");
    return file;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    size_t chunkBytes[2] = {0, 0};
    {
        std::istringstream in(text);
        ofCaptureReader reader(in);
        std::string error;
        if (reader.readHeader(error)) {
            for (ofCaptureLine line; reader.next(line);) {
                if (line.kind == ofCaptureLine::Kind::Board) chunkBytes[0] += line.bytes.size();
                if (line.kind == ofCaptureLine::Kind::Host) chunkBytes[1] += line.bytes.size();
            }
        }
    }

    DecodeOptions textOptions, jsonOptions;
    jsonOptions.json = true;
    DecodePrinter textPrinter(textOptions, sink());
    DecodePrinter jsonPrinter(jsonOptions, sink());
    size_t messageBytes[2] = {0, 0};
    std::istringstream in(text);
    std::string error;
    ofDecodeCapture(
        in,
        [&](const ofCaptureEvent& event) {
            if (event.kind == ofCaptureEvent::Kind::Message)
                messageBytes[event.from == ofLinkEnd::Board ? 0 : 1] += event.message.raw.size();
            textPrinter.print(event);
            jsonPrinter.print(event);
        },
        error);
    if (messageBytes[0] != chunkBytes[0] || messageBytes[1] != chunkBytes[1]) {
        std::fprintf(stderr, "bytes lost or made up: board %zu of %zu, host %zu of %zu\n", messageBytes[0],
                     chunkBytes[0], messageBytes[1], chunkBytes[1]);
        std::abort();
    }
    return 0;
}
