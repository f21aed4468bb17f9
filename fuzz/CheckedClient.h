#pragma once
// CheckedClient: a board client that checks its own invariants.
//
// The fuzzer drives one of these per input. It watches the client only from
// outside, through the public operations and the events, and stops the run
// (abort, which the fuzzer reports as a crash with the input that caused it)
// at the first broken invariant:
//
//   - Histories and logs never shrink, and a list that grew in a step is no
//     longer than its limit during that step. Together: every list is no
//     longer than the largest limit in force when it was last inserted into,
//     and a list longer than a lowered limit keeps its length.
//   - Analog readings are 0..16383, digital states 0 or 1; readAnalog and
//     readDigital answer the front of the history, or -1 (readDigital by
//     mode: the history for input and pull-up pins; for output pins -1 or
//     the last value written, which is 0 or 1 from writeDigital but any
//     value that writeAnalog gave the pin in PWM mode before; -1 for any
//     other mode).
//   - A command's index may lie outside its table: the getters of every
//     table it lies outside answer -1 (a history getter nullptr) after it.
//   - Every complete sysex message, and so the buffer it was collected in,
//     is within SYSEX_BUFFER_MAX and holds no END_SYSEX; logged ones are
//     neither firmware reports nor texts.
//   - Protocol versions are data bytes (0..127); firmware versions, taken
//     from a sysex, are any byte but END_SYSEX.
//   - Each event's payload is in range and matches the state it announces,
//     already updated when the listener runs.
//   - The pin tables: at most 120 pins, modes and resolutions data bytes, no
//     modes beyond the pins listed; an analog mapping of as many pins as the
//     capability table (when both are held), each channel on at most one
//     pin and the two maps (pin -> channel, channel -> pin) each other's
//     inverse, the channel count theirs; a reported mode and state known
//     together. The tables change only together with their event: after a
//     pin reply, and at the end of an input, they are exactly as the last
//     table event (or the start) left them, so a reply the client refused
//     changed nothing and none was taken in half.
//   - The I2C replies: each event's reply has an address within 10 bits, a
//     14-bit register and bytes within the sysex cap, and is what
//     getLastI2CReply() answers while its listener runs; the table changes
//     only with an event, so a reply the client refused changed nothing,
//     and an address no event named stays unknown.
//   - The configurable firmware's replies: CheckedFeatures.h.
//
// The fuzzer reports every limit change and every step through the
// operations below, so the checker knows which limit applied when.
//
// The checks run on two schedules. After a step, checkStep() looks only at
// what the step can have changed. Only parsing changes the lists, the
// versions and the firmware name: after a step in which the client parsed
// something, it checks every list's length, the entries that entered a
// history since the last look, and the readDigital of a pin whose history
// changed. A command changes at most the mode and the written value of the
// pin it names (but the I2C config, which puts the I2C pins the capability
// table lists in I2C mode, and the feature commands that give their pins
// to a stepper, an encoder or a serial port: checkAll() looks at those):
// after one, that
// pin's readDigital is checked. A step that
// did neither (a limit, bytes sent but not yet pumped, a pump of an empty
// line) leaves the state as it was, and the next look still compares with
// the state before it. The pin tables are looked at after a step in which
// a reply to a pin query completed, and by every table event. At the end of an input, checkAll() walks every entry
// of every list and every pin, so an entry the client rewrote in place
// behind the newest one, or a pin changed by a command that named another,
// is caught there.

#include <array>
#include <climits>
#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <vector>

#include <firmata-client/ofQuorbel.h>

#include "CheckedFeatures.h"

class CheckedClient : public ofQuorbel {
public:
    CheckedClient();
    ~CheckedClient() override;

    // The limits as the fuzzer last set them through these (a rejected value
    // leaves a limit as it was, exactly as the client does).
    void limitAnalogHistory(int n);
    void limitDigitalHistory(int n);
    void limitSysExLog(int n);
    void limitStringLog(int n);

    // No command in the step (any index a command names may be outside the
    // tables, -1 included).
    static constexpr int NO_PIN = INT_MIN + 1;

    // Checks what a step can have changed against the state after the last
    // look, then remembers the state for the next one. `parsed`: the client
    // may have parsed bytes in the step; `commandPin`: the pin an outbound
    // operation of the step named (inside the tables or not), or NO_PIN.
    void checkStep(bool parsed, int commandPin);
    // Checks every invariant over the whole state (as after a step that
    // touched everything).
    void checkAll();

protected:
    void handleSysEx(const std::vector<unsigned char>& message) override;

private:
    // A history as the checker last saw it. A new entry changes its
    // length, its newest node or its newest value: entries enter at the
    // front, or shift back through the nodes of a short full history.
    struct ListMark {
        std::size_t size = 0;
        const int* front = nullptr;
        int frontValue = 0;
        bool changed = false;  // at the last look, since the one before
    };

    void check(bool everything, bool pins);
    void checkPinRead(int pin);
    // The getters of every table that `index` lies outside answer no value.
    void checkOutside(int index) const;
    void onDigitalChanged(const void* sender, const int& pin);
    void onAnalogChanged(const void* sender, const int& analogPin);
    void onSysEx(const void* sender, const std::vector<unsigned char>& message);
    void onProtocolVersion(const void* sender, const int& major);
    void onFirmware(const void* sender, const int& major);
    void onInitialized(const void* sender, const int& major);
    void onString(const void* sender, const std::string& text);
    void onCapabilities(const void* sender, const int& pinCount);
    void onAnalogMapping(const void* sender, const int& channels);
    void onPinState(const void* sender, const int& pin);
    void onI2CReply(const void* sender, const ofI2CReply& reply);
    void checkI2CReplies(bool everything);

    // Everything the pin table getters answer; as constructed, what a fresh
    // client answers.
    struct PinTables {
        PinTables();
        int pinCount = 0, mappingPins = 0, channelCount = 0;
        std::array<std::vector<PinCapability>, TOTAL_PINS> modes;
        std::array<int, TOTAL_PINS> channels, reportedModes;
        std::array<long long, TOTAL_PINS> reportedStates;
        std::array<int, CAPABILITY_END> pinsForChannel;
    };
    void readPinTables(PinTables& into) const;
    // Whether the client's tables answer exactly as `tables`. Reads no more
    // than it must: an empty mode list costs no allocation.
    bool pinTablesAre(const PinTables& tables) const;
    // The invariants of a set of tables.
    static void checkPinTables(const PinTables& tables);
    // After a table event: reads and checks the tables, then takes them as
    // the state the tables must keep until the next event.
    void acceptPinTables();

    int analogMax_ = 2;
    int digitalMax_ = 2;
    int sysExMax_ = 1;
    int stringMax_ = 1;
    // A firmware report raised its event: initializedEvent may follow (it
    // must, for the first report; after that only a restart brings it, an
    // answer to the client's own question does not).
    bool firmwareRaised_ = false;
    bool initializedOwed_ = false;  // the first report: initializedEvent must follow
    std::array<const std::list<int>*, TOTAL_ANALOG_PINS> analogHistories_{};
    std::array<const std::list<int>*, TOTAL_PINS> digitalHistories_{};
    std::array<ListMark, TOTAL_ANALOG_PINS> analogMarks_{};
    std::array<ListMark, TOTAL_PINS> digitalMarks_{};
    std::size_t sysExSize_ = 0;
    std::size_t stringSize_ = 0;
    bool pinReplyCompleted_ = false;  // since the last look
    PinTables acceptedTables_;  // a fresh client's, then each table event's
    bool i2cReplyCompleted_ = false;      // since the last look
    std::map<int, ofI2CReply> acceptedI2C_;  // what each reply event carried
    CheckedFeatures features_{*this};        // the configurable firmware's replies
};
