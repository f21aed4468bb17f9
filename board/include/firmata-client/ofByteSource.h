#pragma once
// ofByteSource: where the board client's pump can take received bytes from
// instead of its serial link.
//
// ofQuorbel::update() reads the serial port; ofQuorbel::update(source) runs
// the same pump on any other source, under the same rules: at most 512 bytes
// per call, one readByte() per byte, and the first -1 ends the call. Tests,
// benchmarks and the fuzzer feed the parser from memory this way, with no
// device and no system call.

class ofByteSource {
public:
    virtual ~ofByteSource() = default;
    // The next received byte as 0..255, or -1 when none is waiting (or the
    // source cannot be read). Never waits.
    virtual int readByte() = 0;
};
