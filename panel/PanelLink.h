#pragma once
// PanelLink: the panel's line to the board and its life, as the panel tells
// it, on the shared LinkWatch (session/LinkWatch.h): opening the device,
// looking for it again once a second while it is absent or gone, pumping
// it, and saying (once each, on the console, in the words every program
// uses) who answers, that the board fell silent, that it is gone and that
// it is back.
//
// Start. With a device it opens it at the first update after the first
// frame is on screen (so the window shows at once, whatever the device
// listing and the open cost); without one it waits for open(), the port
// picker's choice. The open prints the client's device listing; the looks
// that follow do not.
//
// A device that cannot be opened, whatever the reason, is said on the
// console with the reason, in the words every program uses (OpenFailure.h;
// problem() holds it for the screen), once, and looked for once a second;
// the looks are quiet until it opens.
//
// Liveness. The client keeps the link's state (ofLinkState; the panel runs
// its handshake, so the board is asked about once a second until it
// answers). A board that falls silent is said once ("silent"); when it
// answers again it has resumed: it may have started afresh meanwhile
// (behind a network server), so the panel sets it up again, and the board
// is "back".
//
// A board that restarts under the link (it announces itself again,
// unasked: the client's boardRestartedEvent) has forgotten its set-up: the
// update says so (Restarted), for the panel to set it up again.
//
// The board going away. A lost line (unplugged, far end hung up) is said
// once per loss ("gone"; a line that opens again and is lost before the
// board answered, as a network server with no board behind it does, is the
// same loss); the link is closed and the device looked for once a second,
// quietly. When it is there again it is opened and waited for as at the
// start; once the board answers it is "back".
//
// The window never waits for the line (the serial port queues what a
// stalled line does not take).

#include <string>

#include "LinkWatch.h"
#include "PanelConsole.h"
#include <firmata-client/ofQuorbel.h>

class PanelLink {
public:
    // Seconds between looks for a device that is absent or has gone away.
    static constexpr double RETRY_S = LinkWatch::RETRY_SECONDS;

    enum class State {
        Picking,   // no device yet: the port picker is up
        Starting,  // a device, opened once the first frame is on screen
        Unopened,  // it could not be opened; looked for once a second
        Open,      // open: pumped every frame
        Gone,      // the line was lost; looked for once a second
    };
    // What an update brought about, for the panel to follow.
    enum class Change {
        None,
        Opened,      // the link opened (again): a board to set up from scratch
        OpenFailed,  // the first failed open of a series: problem() says why
        Lost,        // the line is gone and closed
        Resumed,     // the board answers again after a silence: set it up again
        Restarted,   // the board restarted under the link: set it up again
    };

    // `device` empty: picking. Lines are said through `say`.
    PanelLink(ofQuorbel& board, std::string device, int baud, PanelSay say);

    State state() const { return state_; }
    bool isOpen() const { return state_ == State::Open; }
    const std::string& device() const { return device_; }

    // Opens `device` now (the picker's choice).
    Change open(const std::string& device);

    // Once a frame. Picking: nothing. Starting: opens the device once
    // `firstFrameShown` (the window has shown a frame). Otherwise one step
    // of the watch: looks for the device, or pumps the client and follows
    // the link's state.
    Change update(double now, bool firstFrameShown);

    // Why the device could not be opened ("cannot open DEV: no such
    // device", ...); empty once it opened.
    const std::string& problem() const { return problem_; }
    // The board came back (a replug, a resumed silence) and the panel has
    // not set it up yet: its link word is "back". settled() when it has.
    bool returning() const { return returning_; }
    void settled() { returning_ = false; }
    // The board has identified itself (firmware report) on the line open
    // now, or on the one before it was lost.
    bool identified() const { return identified_; }

private:
    Change openNow();

    ofQuorbel& board_;
    LinkWatch watch_;
    std::string device_;
    int baud_;
    PanelSay say_;
    State state_;
    bool returning_ = false;
    bool identified_ = false;
    std::string problem_;
};
