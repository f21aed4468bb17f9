/*
 * Keeps the positions of a fixed table of encoders and speaks for them in both directions. A sysex
 * message attaches, resets, detaches or asks for an encoder, and its answer comes back at once in
 * the BoardOutcome. A script's turn only changes a position and sends nothing; tick() later
 * compares positions with what was last reported and sends the automatic report. Both kinds of
 * answer are built by report(), so they share one format. nextDue() tells the caller when tick()
 * has something to look at.
 */
#include "Encoders.h"

#include <cstdlib>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofEncoder.h>
#include <firmata-client/ofSevenBit.h>

namespace {
// The sign of a position, beside the encoder's number.
constexpr uint8_t kNegative = 0x40;

BoardOutcome ignored(const std::string& what, const std::string& why) { return {what + " ignored: " + why, {}}; }
}  // namespace

// lastReport_ starts at now, so the first automatic report comes one full sampling interval after
// power-up.
void Encoders::powerUp(BoardClock::time_point now) {
    encoders_ = {};
    autoReports_ = 2;
    lastReport_ = now;
}

// The magnitude and the sign travel apart. Encoder 2 at -200 gives 42 (2 with the sign bit 40),
// then 48 01 00 00, the low seven bits first: 72 + 1 * 128 = 200.
void Encoders::appendPosition(std::vector<uint8_t>& out, int number, long position) {
    out.push_back(uint8_t(number | (position < 0 ? kNegative : 0)));
    ofAppendGroups(out, uint32_t(std::labs(position)), 4);
}

// Every number must be a valid index below kEncoders, since it is not checked again here.
std::vector<uint8_t> Encoders::report(const std::vector<int>& numbers) const {
    std::vector<uint8_t> out{uint8_t(START_SYSEX), uint8_t(ENCODER_DATA)};
    for (int n : numbers) appendPosition(out, n, encoders_[size_t(n)].position);
    out.push_back(uint8_t(END_SYSEX));
    return out;
}

BoardOutcome Encoders::message(const std::vector<uint8_t>& d, BoardPins& pins) {
    if (d.size() < 2) return ignored("encoder", "no subcommand");
    const int sub = d[1];
    // Handled before the next length check because this request carries no encoder number.
    if (sub == ENCODER_REPORT_POSITIONS) {
        std::vector<int> attached;
        std::string what = "encoders: all positions";
        for (int n = 0; n < kEncoders; ++n)
            if (encoders_[size_t(n)].attached) {
                attached.push_back(n);
                what += " " + std::to_string(n) + " = " + std::to_string(encoders_[size_t(n)].position);
            }
        if (attached.empty()) return {what + " (none attached: nothing to answer)", {}};
        return {what, report(attached)};
    }
    if (d.size() < 3) return ignored("encoder", "no encoder number or value");
    // Here d[2] is the report mode and not an encoder number, so this must come before the range
    // check on n.
    if (sub == ENCODER_REPORT_AUTO) {
        if (d[2] > 2) return ignored("encoder automatic reports " + std::to_string(d[2]), "0, 1 or 2");
        autoReports_ = d[2];
        static const char* const names[] = {"off", "every sampling interval", "on change"};
        return {std::string("encoder automatic reports ") + names[autoReports_], {}};
    }
    const int n = d[2];
    std::string what = "encoder " + std::to_string(n);
    // Must stay ahead of the array access below, which relies on n being in range.
    if (n >= kEncoders) return ignored(what, "encoders are 0..4");
    Encoder& e = encoders_[size_t(n)];
    switch (sub) {
    case ENCODER_ATTACH: {
        if (d.size() < 5) return ignored(what + " attach", "needs two pins");
        const int a = d[3], b = d[4];
        what += " attach on pins " + std::to_string(a) + " and " + std::to_string(b);
        if (e.attached) return ignored(what, "encoder " + std::to_string(n) + " is attached already (no reply)");
        // Both pins are checked before either is taken, so a refused attach leaves no pin switched
        // to ENCODER mode.
        for (int pin : {a, b})
            if (!pins.supports(pin, MODE_ENCODER)) return ignored(what, "pin " + std::to_string(pin) + " has no ENCODER mode");
        pins.takePin(a, MODE_ENCODER);
        pins.takePin(b, MODE_ENCODER);
        // Position and reported both start at 0. The attach reply already gives that 0, so the
        // on-change reports stay quiet until the encoder turns.
        e = Encoder{true, a, b, 0, 0};
        return {what + ", at 0", report({n})};
    }
    case ENCODER_REPORT_POSITION:
        if (!e.attached) return ignored(what + " position", "not attached");
        return {what + " position " + std::to_string(e.position), report({n})};
    case ENCODER_RESET_POSITION:
        if (!e.attached) return ignored(what + " reset", "not attached");
        // reported is left alone. An encoder last reported at 12 and reset to 0 therefore appears
        // in the next on-change report, since 0 differs from 12.
        e.position = 0;
        return {what + " reset to 0", {}};
    case ENCODER_DETACH:
        if (!e.attached) return ignored(what + " detach", "not attached");
        // Only the flag is cleared. The pin numbers remain for the line below, and the next attach
        // overwrites the whole entry.
        e.attached = false;
        return {what + " detach (the board leaves its interrupts on pins " + std::to_string(e.pinA) + " and " +
                    std::to_string(e.pinB) + " attached)",
                {}};
    default: return ignored(what, "unknown subcommand " + std::to_string(sub));
    }
}

// The first attached encoder that matches the pins takes all the steps and ends the search. If two
// are attached to the same pair, only the lower number counts.
std::string Encoders::turn(int a, int b, long steps) {
    std::string what = "encoder on pins " + std::to_string(a) + " and " + std::to_string(b) + " turned " +
                       std::to_string(steps) + " steps";
    for (int n = 0; n < kEncoders; ++n) {
        Encoder& e = encoders_[size_t(n)];
        if (!e.attached) continue;
        if (e.pinA == a && e.pinB == b) e.position += steps;
        else if (e.pinA == b && e.pinB == a) e.position -= steps;
        else continue;
        return what + ": encoder " + std::to_string(n) + " at " + std::to_string(e.position);
    }
    return what + " (no encoder attached on them: nothing counts)";
}

void Encoders::tick(BoardClock::time_point now, int samplingMs, std::vector<BoardOutcome>& out) {
    if (now < lastReport_ + std::chrono::milliseconds(samplingMs)) return;
    // The interval restarts even when reports are off or nothing changed. It counts from now, not
    // from the due time, so a late tick moves the following ones back as well.
    lastReport_ = now;
    if (autoReports_ == 0) return;
    std::vector<int> numbers;
    std::string what = "encoder report:";
    for (int n = 0; n < kEncoders; ++n) {
        Encoder& e = encoders_[size_t(n)];
        if (!e.attached || (autoReports_ == 2 && e.position == e.reported)) continue;
        e.reported = e.position;
        numbers.push_back(n);
        what += " " + std::to_string(n) + " = " + std::to_string(e.position);
    }
    if (!numbers.empty()) out.push_back({what, report(numbers)});
}

// In on-change mode this gives a time even when no position has changed; tick() then sends nothing
// and moves the interval on. With no encoder attached or reports off, max() means there is nothing
// to wait for.
BoardClock::time_point Encoders::nextDue(int samplingMs) const {
    bool any = false;
    for (const Encoder& e : encoders_) any = any || e.attached;
    return any && autoReports_ != 0 ? lastReport_ + std::chrono::milliseconds(samplingMs) : BoardClock::time_point::max();
}
