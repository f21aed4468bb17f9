#pragma once
// DecodePrinter: firmata-decode's output, one decoded capture event at a
// time (ofCaptureDecoder.h), as text lines or as JSON objects, one per line:
//
//     12.345 board  ANALOG 3 = 1023
//     12.351 host   SET_PIN_MODE 48 OUTPUT
//     12.400 board  E3 7F  error: message 0xE3 cut short by 0xF9
//     15.002 board  E4 2A  cut off: message 0xE4 cut off by the link closing
//      0.000 link   open /dev/pts/3 at 57600 baud
//     13.002 file   line 7 skipped: not a byte in hexadecimal: "ZZ"
//
// The time has three decimals in a field of eight, the end ("board",
// "host", "link" for the link's opening and closing, "file" for a capture
// line that cannot be read) in a field of six; a capability reply's pin
// table follows its line, indented under the text.

#include <cstdio>

#include <firmata-client/ofCaptureDecoder.h>

#include "DecodeOptions.h"

class DecodePrinter {
public:
    DecodePrinter(const DecodeOptions& options, std::FILE* out) : options_(options), out_(out) {}

    // Prints the event if the options keep it.
    void print(const ofCaptureEvent& event);

    // Something printed was broken (a message that the stream ended inside
    // is not: it is shown as cut off).
    bool sawProblem() const { return sawProblem_; }

private:
    bool keeps(const ofCaptureEvent& event) const;
    void printText(const ofCaptureEvent& event);
    void printJson(const ofCaptureEvent& event);

    const DecodeOptions& options_;
    std::FILE* out_;
    bool sawProblem_ = false;
};
