#pragma once
// BoardAnswers: which of the two identity answers the board gave since it
// was constructed (the protocol version and the firmware report, asked or
// announced), and the board's identity from the client's own fields. It
// listens on the client's events for its own lifetime; the client must
// outlive it.

#include <cstdint>
#include <string>

#include <firmata-client/ofEvent.h>
#include <firmata-client/ofQuorbel.h>

// Who the board says it is; a part that did not arrive is not known.
struct BoardIdentity {
    bool protocolKnown = false;
    int protocolMajor = 0, protocolMinor = 0;
    bool firmwareKnown = false;
    std::string firmwareName;
    int firmwareMajor = 0, firmwareMinor = 0;
};

class BoardAnswers {
public:
    explicit BoardAnswers(ofQuorbel& board);
    BoardAnswers(const BoardAnswers&) = delete;
    BoardAnswers& operator=(const BoardAnswers&) = delete;

    bool protocol() const { return versionAnswers_ > 0; }
    bool firmware() const { return firmware_; }
    bool any() const { return protocol() || firmware(); }
    bool both() const { return protocol() && firmware(); }
    // Protocol version messages taken in so far: a question answered after
    // others tells, by the count, that the board answered everything before
    // it (the board answers in order).
    std::uint64_t versionAnswers() const { return versionAnswers_; }

    BoardIdentity identity() const;

private:
    ofQuorbel& board_;
    std::uint64_t versionAnswers_ = 0;
    bool firmware_ = false;
    ofEventListener onVersion_, onFirmware_;
};
