#pragma once
// Simulator: the board's main loop over one link (a pty or a TCP
// connection, see BoardLink.h), host after host.
//
// A session runs from a host opening the line to its hang-up. At its start
// the board is reset and (in live mode) announces itself; during it the
// simulator decodes and prints what the host sends, answers queries, streams
// the analog readings and the pin 8 toggle, or (in script mode) plays the
// script instead of all of that. Everything sent goes through one
// PacedSender; everything received through one ReceiveBuffer, read only
// while the board is not blocked sending (more than its 64-byte transmit
// buffer waiting), as the firmware reads its line between its other work. Between sessions nothing is sent, so a line nobody reads does
// not fill up, and what the last host left unread is discarded. What the
// host sent and the board had not read when it hung up is lost too, and
// said.
//
// In live mode it also sends what the board does on its own
// (BoardModel::tick(): with the configurable firmware the boot text, the
// ends of stepper moves, encoder and serial reports), carries the bytes of
// that firmware's serial ports to and from their lines (SerialLines.h),
// and plays the steps that come through --control (ControlInput.h) as they
// come.

#include <chrono>
#include <memory>
#include <vector>

#include "BoardModel.h"
#include "HostExpectation.h"
#include "Console.h"
#include "ControlInput.h"
#include <firmata-client/ofMessageFramer.h>
#include "Options.h"
#include "PacedSender.h"
#include "ReceiveBuffer.h"
#include "BoardLink.h"
#include "Script.h"
#include "SerialLines.h"
#include "StopSignals.h"
#include "Waveform.h"

class Simulator {
public:
    // `expect` (may be null) stays the caller's.
    // `liveScript` (--live-script) is played beside the live board's own
    // streams, from the start of each session.
    Simulator(const Options& options, BoardLink& link, const Console& console, std::vector<ScriptStep> script,
              HostExpectation* expect = nullptr, std::vector<ScriptStep> liveScript = {});

    // Runs until a stop signal arrives or, with --once, the first host hangs
    // up (always the first, with an expectation). Returns the exit status: 0;
    // with an expectation 0 when it was met, else 1.
    int run(StopSignals& signals);

private:
    using Clock = std::chrono::steady_clock;

    void beginSession(Clock::time_point now);
    void endSession();
    // Reads the host's bytes onto the line into the board (ReceiveBuffer.h).
    void receive();
    // The firmware reads its input until it is blocked sending or has
    // read all that has come.
    void readInput(Clock::time_point now);
    // When the firmware can read its next byte: after what it did last,
    // and not while blocked in a write.
    Clock::time_point freeToRead() const;
    // One message from the host, read at `at`: the board's answer queued,
    // the console told.
    void handle(const ofFirmataMessage& m, Clock::time_point at);
    BoardModel::Outcome garbled(const ofFirmataMessage& m, Clock::time_point at);
    // Compares what the host sent with the expectation; prints the verdict
    // once it is decided.
    void check(const std::vector<uint8_t>& bytes);
    // The exit status at the end of an expecting run (saying what was
    // missing if the verdict was still open).
    int verdict() const;
    void produce(Clock::time_point now);
    void sendAnalogRound(Clock::time_point now);
    // Whether the board streams its rounds (a live session, booted).
    bool sampling() const;
    // The round due at `at`: every reporting input and continuous read.
    void sampleRound(Clock::time_point at);
    // After a message: a new sampling interval moves the next round.
    void followInterval(Clock::time_point now);
    void togglePin8();
    // Plays the steps of `player` due by now: bytes to the host, register
    // steps onto the I2C devices.
    void playDue(ScriptPlayer& player, Clock::time_point now);
    // A step from outside the board (a script's i2c or sensor step, or one
    // from --control): the line it prints starts with `from`.
    void playOutside(const ScriptStep& step, const std::string& from, Clock::time_point now);
    // The steps --control brought by now.
    void takeControl(Clock::time_point now);
    int waitMs(Clock::time_point now) const;

    const Options& options_;
    BoardLink& link_;
    const Console& console_;
    bool scripted_;
    HostExpectation* expect_;
    bool decided_ = false;  // the expectation's verdict has been printed
    ScriptPlayer script_;
    ScriptPlayer liveScript_;
    BoardModel board_;
    // The host's bytes as the firmware's parser reads them: a sysex ends
    // only at END_SYSEX (bytes lost on the way merge two into one).
    ofMessageFramer decoder_{ofLinkEnd::Host, ofSysExRule::firmware};
    PacedSender sender_;
    ReceiveBuffer input_{PacedSender::kLineBytesPerSecond};
    Waveform waves_;
    // The configurable firmware's serial ports' lines (null otherwise).
    std::unique_ptr<SerialLines> serialLines_;
    // --control's named pipe (null without it).
    std::unique_ptr<ControlInput> control_;

    // The sampling interval in use, and whether the line's being too slow
    // for it has been told since it was set.
    int intervalMs_ = 0;
    bool overloadTold_ = false;
    // Sends the board's announcement: protocol version and firmware report.
    void announce();
    // A power-up: the pins and the interval as the board starts.
    void powerUp();
    // Whether the board is still in its boot loader (--boot).
    bool booting(Clock::time_point now) const { return bootEnd_ > now; }
    // Seconds since the session began: where the analog waves are.
    double sessionSeconds(Clock::time_point now) const;

    bool connected_ = false;
    bool hadSession_ = false;
    Clock::time_point bootEnd_{};  // --boot: when the board starts
    Clock::time_point sessionStart_;
    Clock::time_point firmwareTime_{};  // how far the firmware has read (readInput)
    Clock::time_point nextSample_;
    Clock::time_point nextToggle_;
};
