#pragma once
// ofI2CScan: which addresses of the board's I2C bus have a device, found by
// reading one byte from each address in turn (0x08..0x77 by default, the
// addresses a device may have; the others are reserved by the bus).
//
// A device is present when the board's reply to its read carries the byte:
// where nobody answers, the standard firmware sends the text "I2C: Too few
// bytes received" and a reply without data bytes.
//
// The scan never waits. start() sends what comes first, and each reply,
// taken by the client's parser during ofQuorbel::update(), makes the scan
// ask the next address at once, from inside the client's i2cReplyEvent:
// so a window program calls update() on the scan once per frame (after the
// client's update(); it only checks the time-outs), and a console program
// loops on the client's update() and the scan's until finished(). One
// request is outstanding at a time: the bus and the board's buffers never
// hold two. The questions are the client's paced ones (askCapabilities(),
// askI2CRead()): one lost on the way is asked again by the client within
// the scan's time-out, and one the client gives up on ends the scan as
// NoAnswer at once.
//
// The run:
//   1. Without a capability table in the client, the scan asks the
//      capability query and waits for the reply.
//   2. A board whose capability table lists no pin with I2C ends the scan
//      as NoI2CPins, with nothing sent on the bus.
//   3. Otherwise it sends the I2C config (delay 0, which leaves a delay set
//      before as it is on the standard firmware, and turns I2C on) and then
//      one read of one byte per address, no register.
//   4. An answer that does not come within the time-out ends the scan as
//      NoAnswer (what was found until then is kept); the last address
//      answered ends it as Done.
// start() again begins a new scan from the first address. The scan listens
// on the client's events from construction to destruction; the client must
// outlive it.

#include <chrono>
#include <string>
#include <vector>

#include <firmata-client/ofQuorbel.h>

class ofI2CScan {
public:
    enum class State {
        Idle,        // not started
        AskingPins,  // waiting for the capability reply
        Scanning,    // waiting for the reply of current()
        Done,        // every address answered
        NoI2CPins,   // the board lists no pin with I2C
        NoAnswer,    // the board did not answer in time
    };

    // Seconds to wait for each answer by default: a board answers one read
    // within a few tens of milliseconds, even with a busy line.
    static constexpr double DEFAULT_TIMEOUT_SECONDS = 1.0;

    // Scans first..last (both within 0..127, first <= last; other values
    // give the default range).
    explicit ofI2CScan(ofQuorbel& board, int first = I2C_SCAN_FIRST, int last = I2C_SCAN_LAST,
                       double timeoutSeconds = DEFAULT_TIMEOUT_SECONDS);
    ~ofI2CScan();
    ofI2CScan(const ofI2CScan&) = delete;
    ofI2CScan& operator=(const ofI2CScan&) = delete;

    void start();
    // Ends the scan as NoAnswer when the answer awaited is overdue. Returns
    // running().
    bool update();

    State state() const { return state_; }
    bool running() const { return state_ == State::AskingPins || state_ == State::Scanning; }
    bool finished() const { return state_ == State::Done || state_ == State::NoI2CPins || state_ == State::NoAnswer; }
    int first() const { return first_; }
    int last() const { return last_; }
    // The address whose answer is awaited, or -1.
    int current() const { return state_ == State::Scanning ? current_ : -1; }
    // Addresses answered so far (present or not).
    int answered() const { return answered_; }
    // The addresses where a device answered, in increasing order.
    const std::vector<int>& found() const { return found_; }
    // For NoI2CPins and NoAnswer, one sentence (no capital, no full stop)
    // saying what happened; empty otherwise.
    std::string problem() const;

private:
    using Clock = std::chrono::steady_clock;

    void onCapabilities(int pins);
    void onReply(const ofI2CReply& reply);
    void onGivenUp(const ofQuestion& question);
    void beginBus();
    void ask(int address);

    ofQuorbel& board_;
    int first_;
    int last_;
    Clock::duration timeout_;
    State state_ = State::Idle;
    int current_ = 0;
    int answered_ = 0;
    std::vector<int> found_;
    Clock::time_point deadline_;
    // Last, so they go first: no event reaches a scan being destroyed.
    ofEventListener capabilitiesListener_;
    ofEventListener replyListener_;
    ofEventListener givenUpListener_;
};
