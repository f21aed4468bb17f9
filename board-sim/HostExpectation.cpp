/*
 * Checks a live host against the recorded one, byte by byte, and words the result. The captured
 * bytes are also framed into messages once, but only to describe a position in readable form; the
 * comparison itself never looks at them. take() moves the state from Waiting to Complete or
 * Differs, where it stays until restart(). The replay is held by reference and must outlive this
 * object.
 */
#include "HostExpectation.h"

#include <algorithm>
#include <cstdio>

#include <firmata-client/ofMessageText.h>

HostExpectation::HostExpectation(const Replay& replay) : replay_(replay) {
    ofMessageFramer framer(ofLinkEnd::Host);
    for (uint8_t b : replay.hostBytes) framer.feed(b, expected_);
    framer.finish("the end of the capture", expected_);
    // With nothing to expect, Waiting would let take() index an empty vector at the first byte.
    if (replay_.hostBytes.empty()) state_ = State::Complete;
}

void HostExpectation::restart() {
    received_.clear();
    difference_ = 0;
    state_ = replay_.hostBytes.empty() ? State::Complete : State::Waiting;
}

// While Waiting, received_ is shorter than the capture, so the index is in range. The differing
// byte is stored too, for report() to show, and a wrong last byte gives Differs, not Complete.
HostExpectation::State HostExpectation::take(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) {
        if (state_ != State::Waiting) break;
        const size_t at = received_.size();
        received_.push_back(b);
        if (b != replay_.hostBytes[at]) {
            state_ = State::Differs;
            difference_ = at;
        } else if (received_.size() == replay_.hostBytes.size()) {
            state_ = State::Complete;
        }
    }
    return state_;
}

const ofFirmataMessage* HostExpectation::messageAt(size_t offset) const {
    for (const ofFirmataMessage& m : expected_)
        if (m.first <= offset && offset <= m.last) return &m;
    return nullptr;
}

// Finds the last chunk starting at or before the offset, which needs the chunks in order of start.
// With starts 0, 3 and 10, offset 5 takes the time of the chunk at 3.
double HostExpectation::timeOf(size_t offset) const {
    double time = 0.0;
    for (const Replay::HostChunk& c : replay_.hostChunks) {
        if (c.start > offset) break;
        time = c.time;
    }
    return time;
}

std::string HostExpectation::describe(size_t offset) const {
    const ofFirmataMessage* m = messageAt(offset);
    if (!m) return "";
    ofMessageDescriber describer;
    const ofMessageDescription d = describer.describe(*m, ofLinkEnd::Host);
    std::string text = d.name.empty() ? "broken bytes" : d.text;
    return text + " [" + ofHexBytes(m->raw) + "]";
}

std::string HostExpectation::report() const {
    if (state_ == State::Complete)
        return "expect: the host sent the capture's " + std::to_string(replay_.hostBytes.size()) +
               " bytes in the same order";
    char when[48];
    std::snprintf(when, sizeof when, "%.3f", timeOf(difference_));
    // The host's bytes from where the expected message starts, as many.
    const ofFirmataMessage* m = messageAt(difference_);
    const size_t from = m ? m->first : difference_;
    // received_ ends with the differing byte, so the host's side stops there: for F4 30 01
    // expected and F4 31 00 sent, it shows F4 31.
    const size_t to = std::min(received_.size(), m ? m->last + 1 : difference_ + 1);
    const std::vector<uint8_t> sent(received_.begin() + long(from), received_.begin() + long(to));
    return "expect: first difference at host byte " + std::to_string(difference_) + " (" + when +
           " s into the capture): the capture has " + describe(difference_) + ", the host sent [" + ofHexBytes(sent) +
           "]";
}

// While Waiting, the number of bytes received is also the offset of the next expected one.
std::string HostExpectation::missing() const {
    char when[48];
    std::snprintf(when, sizeof when, "%.3f", timeOf(received_.size()));
    return "expect: the host sent " + std::to_string(received_.size()) + " of the capture's " +
           std::to_string(replay_.hostBytes.size()) + " bytes; the next would have been " +
           describe(received_.size()) + " (" + when + " s into the capture)";
}
