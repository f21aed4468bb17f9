#pragma once
// PanelLink: the panel's line to the board and its life, as the panel tells
// it: opening the device, looking for it again once a second while it is
// absent or gone, pumping it, and saying (once each, on the console) who
// answers, that the board fell silent, that it is gone and that it is back.
//
// Start. With a device it opens it at the first update after the first
// frame is on screen (so the window shows at once, whatever the device
// listing and the open cost); without one it waits for open(), the port
// picker's choice. The first open prints the client's device listing; the
// later ones do not.
//
// A device that cannot be opened is said on the console with the reason,
// in the words every program uses (OpenFailure.h; problem() holds it for
// the screen), once; the looks that follow are quiet until it opens.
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
// quietly. When it is there again it is opened and waited for as
// at the start; once the board answers it is "back". A network board is
// looked for by the reconnect itself (a connect attempt, or the listening
// socket): not there yet is the look's quiet answer.
//
// The window never waits for the line (the serial port queues what a
// stalled line does not take).

#include <string>

#include "PanelConsole.h"
#include <firmata-client/ofEvent.h>
#include <firmata-client/ofQuorbel.h>

class PanelLink {
public:
    // Seconds between looks for a device that is absent or has gone away.
    static constexpr double RETRY_S = 1.0;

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

    // Once a frame. Picking: nothing. Starting, Unopened, Gone: opens or
    // looks for the device (`firstFrameShown`: the window has shown a
    // frame). Open: pumps the client, follows the link's state, says the
    // board's identity when it first announces itself.
    Change update(double now, bool firstFrameShown);

    // Why the device could not be opened ("cannot open DEV: no such
    // device", ...); empty once it opened.
    const std::string& problem() const { return problem_; }
    // The board came back (a replug, a resumed silence) and the panel has
    // not set it up yet: its link word is "back". settled() when it has.
    bool returning() const { return returning_; }
    void settled() { returning_ = false; }
    // The board has identified itself (firmware report) since the link
    // opened, or before it was lost.
    bool identified() const { return identified_; }

private:
    Change openNow(bool again);
    Change lookForDevice(double now);
    Change follow();
    void sayIdentity();

    ofQuorbel& board_;
    std::string device_;
    int baud_;
    PanelSay say_;
    State state_;
    bool listed_ = false;  // connect() has printed the device listing
    bool backPending_ = false;  // "back" to be said when the board answers
    bool silentSaid_ = false;
    bool goneSaid_ = false;  // since the board last answered
    bool returning_ = false;
    bool identified_ = false;
    bool restarted_ = false;  // boardRestartedEvent since the last update
    double nextLookAt_ = 0;
    std::string problem_;
    ofEventListener restarts_;
};
