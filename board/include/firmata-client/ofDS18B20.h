#pragma once
// ofDS18B20: reads the temperature of the DS18B20 sensors on a OneWire pin
// of the board, without ever waiting.
//
// The run, every step sent from update() or from inside the client's
// events (so a window program calls update() once per frame, after the
// client's; a console program loops on both until finished()):
//   1. The pin is configured for OneWire (ofQuorbel::oneWireConfig()) and,
//      unless a ROM was given, its bus searched: the sensors are the ROMs
//      of family DS18B20_FAMILY (0x28); a bus without any ends the run as
//      Done with no results.
//   2. A conversion: reset, skip (every sensor converts at once) or select
//      the ROM given, write 44. The board does not wait (its delay flag
//      does not), so the run waits itself, in update(): CONVERSION_SECONDS
//      (12 bits take up to 750 ms, counted from when the sensor has the
//      command) and CONVERSION_MARGIN_SECONDS for the command's way there
//      (the line, the board's receive buffer, the bus). A read sent at the
//      very edge finds the sensor still converting and gets the old
//      scratchpad (85 °C after power-up).
//   3. One sensor at a time: reset, select its ROM, write BE, read 9 (the
//      scratchpad), with a correlation id of its own. A scratchpad whose
//      ninth byte is not the CRC of the first eight is a failed result;
//      else the temperature is its first two bytes, little-endian, in
//      1/16 °C.
// An answer that does not come within the time-out ends the run as
// NoAnswer (the results until then are kept). The run listens on the
// client's events from construction to destruction; the client must
// outlive it.

#include <chrono>
#include <string>
#include <vector>

#include <firmata-client/ofQuorbel.h>

class ofDS18B20 {
public:
    enum class State {
        Idle,        // not started
        Searching,   // waiting for the search reply
        Converting,  // waiting for the conversion time to pass
        Reading,     // waiting for the scratchpad of the current sensor
        Done,        // every sensor was read (well or not)
        Refused,     // the client refused a command (its log line says why)
        NoAnswer,    // the board did not answer in time
    };

    struct Result {
        ofOneWireRom rom{};
        bool ok = false;
        double celsius = 0;
        std::string problem;  // when not ok: one sentence, no capital, no full stop
    };

    static constexpr int DS18B20_FAMILY = 0x28;
    static constexpr double CONVERSION_SECONDS = 0.75;
    static constexpr double CONVERSION_MARGIN_SECONDS = 0.05;
    static constexpr double DEFAULT_TIMEOUT_SECONDS = 1.0;
    static constexpr unsigned char CONVERT_T = 0x44;
    static constexpr unsigned char READ_SCRATCHPAD = 0xBE;
    static constexpr int SCRATCHPAD_SIZE = 9;

    ofDS18B20(ofQuorbel& board, int pin, double timeoutSeconds = DEFAULT_TIMEOUT_SECONDS);
    ~ofDS18B20();
    ofDS18B20(const ofDS18B20&) = delete;
    ofDS18B20& operator=(const ofDS18B20&) = delete;

    // Every DS18B20 the pin's bus has.
    void start();
    // The sensor of `rom` alone (no search).
    void start(const ofOneWireRom& rom);
    // Sends the reads once the conversion time has passed; ends the run as
    // NoAnswer when an answer awaited is overdue. Returns running().
    bool update();

    State state() const { return state_; }
    bool running() const { return state_ == State::Searching || state_ == State::Converting || state_ == State::Reading; }
    bool finished() const { return state_ == State::Done || state_ == State::Refused || state_ == State::NoAnswer; }
    int pin() const { return pin_; }
    // The sensors read so far, in the order of the search (or the one ROM).
    const std::vector<Result>& results() const { return results_; }
    // For Refused and NoAnswer, one sentence saying what happened; empty
    // otherwise.
    std::string problem() const;

    // The scratchpad's temperature, or false (with `why`) when its CRC is
    // wrong or it is not 9 bytes.
    static bool decodeScratchpad(const ofDataBytes& scratchpad, double& celsius, std::string& why);

private:
    using Clock = std::chrono::steady_clock;

    void onSearch(const ofOneWireSearch& search);
    void onRead(const ofOneWireRead& read);
    void begin(bool search);
    void convert();
    void readNext();
    void fail(State state);

    ofQuorbel& board_;
    int pin_;
    Clock::duration timeout_;
    State state_ = State::Idle;
    std::vector<ofOneWireRom> roms_;
    bool selectOne_ = false;
    std::size_t next_ = 0;
    int correlationId_ = -1;
    std::vector<Result> results_;
    Clock::time_point deadline_;
    // Last, so they go first: no event reaches a reader being destroyed.
    ofEventListener searchListener_;
    ofEventListener readListener_;
};
