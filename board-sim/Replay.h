#pragma once
// Replay: the first session of a capture file (ofCaptureFormat.h), split
// into what the simulator plays back (--replay) and what it expects of the
// host (--expect).
//
// The session runs from the capture's first "open" line to the next
// "close" (or the end of the file). The board's chunks become script steps
// at their recorded times divided by the speed (speed 0: all at once, so
// the paced line sends them as fast as 57600 baud allows); the host's
// chunks become the expected byte stream. Lines that cannot be read (a
// cut-off last line, say) are left out and listed in `skipped`.

#include <cstdint>
#include <string>
#include <vector>

#include "Script.h"

struct Replay {
    std::vector<ScriptStep> boardSteps;
    std::vector<uint8_t> hostBytes;
    // Where each host chunk starts in hostBytes and when it was sent.
    struct HostChunk {
        size_t start;
        double time;
    };
    std::vector<HostChunk> hostChunks;
    std::vector<std::string> skipped;  // "FILE line N: why"
};

// Reads the capture at `path`. False with `error` set ("FILE: why") when it
// cannot be read or is no capture file.
bool loadReplay(const std::string& path, double speed, Replay& replay, std::string& error);
