/*
 * Reads capture lines in order and sorts them by kind: board chunks become timed steps, host
 * chunks one flat byte stream with an index. Times count from the open line.
 */
#include "Replay.h"

#include <cmath>
#include <fstream>

#include "InputFile.h"

#include <firmata-client/ofCaptureFormat.h>

bool loadReplay(const std::string& path, double speed, Replay& replay, std::string& error) {
    std::ifstream in;
    if (!openInputFile(path, in, error)) return false;
    ofCaptureReader reader(in);
    if (!reader.readHeader(error)) {
        error = path + ": " + error;
        return false;
    }
    bool opened = false;
    double start = 0.0;
    ofCaptureLine line;
    while (reader.next(line)) {
        using Kind = ofCaptureLine::Kind;
        if (line.kind == Kind::Open) {
            if (opened) break;  // a second session: not this replay's
            opened = true;
            start = line.time;
        } else if (line.kind == Kind::Close) {
            // A close before the first open ends nothing.
            if (opened) break;
        } else if (line.kind == Kind::Board) {
            const double at = std::max(0.0, line.time - start);
            // A chunk 2.5 s in, at speed 2, plays at 1250 ms; speed 0 takes the other branch,
            // which avoids dividing by zero.
            const long ms = speed > 0.0 ? long(std::llround(at * 1000.0 / speed)) : 0;
            replay.boardSteps.push_back({ms, line.bytes});
        } else if (line.kind == Kind::Host) {
            // Must come before the insert: the size so far is the offset of this chunk's first
            // byte.
            replay.hostChunks.push_back({replay.hostBytes.size(), line.time - start});
            replay.hostBytes.insert(replay.hostBytes.end(), line.bytes.begin(), line.bytes.end());
        } else if (line.kind == Kind::Bad) {
            replay.skipped.push_back(path + " line " + std::to_string(line.number) + ": " + line.problem);
        }
    }
    return true;
}
