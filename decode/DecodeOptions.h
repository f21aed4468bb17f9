#pragma once
// DecodeOptions: the command line of firmata-decode,
//
//   firmata-decode FILE [--json] [--from board|host] [--since S] [--until S]
//
// FILE is a capture file (ofCaptureFormat.h), "-" for standard input.

#include <limits>
#include <string>

// Exit statuses.
enum DecodeExit {
    DECODE_CLEAN = 0,     // every message shown was whole and known
    DECODE_BROKEN = 1,    // something shown was broken: bytes, a message, a line
    DECODE_NO_FILE = 2,   // FILE cannot be read or is no capture file
    DECODE_USAGE = 64,    // bad command line (EX_USAGE)
};

struct DecodeOptions {
    std::string file;
    bool json = false;                                     // --json: one JSON object per line
    bool boardOnly = false;                                // --from board
    bool hostOnly = false;                                 // --from host
    double since = 0.0;                                    // --since S
    double until = std::numeric_limits<double>::infinity();  // --until S
    bool help = false;                                     // -h, --help
    bool quiet = false;                                    // --quiet (LinkOptions.h)
    bool version = false;                                  // --version
};

// Parses argv into options. Returns false with `error` set for an unknown
// option, a missing or bad value, no FILE or a second one.
bool parseDecodeOptions(int argc, const char* const* argv, DecodeOptions& options, std::string& error);

// The --help text, in the sections of a manual page; it is the manual page.
std::string decodeUsage();

// The synopsis alone, for a bad command line.
std::string decodeSynopsis();
