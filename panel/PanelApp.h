#pragma once
// PanelApp: every pin of a Firmata board, live, built from what the board
// says it has. The application the frame runs: it owns the client and the
// panel's parts, each doing one job, and ties them together frame by
// frame:
//
//   PanelLink      the line and its life: open, look again, silent, gone,
//                  back (PanelLink.h)
//   PinDiscovery   the pin queries, asked until answered (PinDiscovery.h);
//                  the rows come from the client's tables (PanelRows.h)
//   PinSettings    the model of the user's settings, and what each row
//                  shows (PinSettings.h)
//   PinFeatures    the configurable firmware's DHT, OneWire, encoder and
//                  stepper on the pins set to them (PinFeatures.h)
//   PanelInput     keys and mouse (PanelInput.h)
//   PanelView      the window's picture, in kept frames (PanelView.h)
//   PortPicker     the start screen without a device (PortPicker.h)
//   I2CArea        the I2C bus beside the rows (I2CArea.h)
//
// A frame. Without a device the picker is refreshed. Otherwise the link is
// opened or looked for, or, once open, pumped; the frame's commands then go
// out with one write. A link opened (again), a board that resumed after a
// silence, or one that restarted under the link after the panel had set it
// up (said once on the console, "has restarted"), is a board to set up from
// scratch: the pin queries start over
// and every reading pin is taken over anew. When the queries are answered
// the panel builds one row per pin the board listed, sends the user's
// settings again (the sampling interval, the modes and values chosen in
// the window), sizes the window for the rows, says the board's pins on the
// console, and asks every pin's state. A board that announces nothing (one
// that was running already, or one on the network) is asked for its
// firmware's name and version by the client's handshake, which the panel
// starts.
//
// While the rows are up: the user's values are written as they change, the
// I2C area runs its scan and reads, and once it has turned I2C on, the
// panel asks the I2C pins' states, so their rows say I2C (a mode the user
// chose for them before is forgotten: the board took them). A pin state
// reply for a pin with controls lets the settings take a reading pin over.
//
// Leaving. However the panel ends through the frame's exit path (Escape,
// closing the window, a stop signal: Ctrl-C, SIGTERM), it first switches off every report and the live
// I2C read it switched on (LeaveQuiet.h) and waits for the board to
// confirm it has read them (at most ofQuorbel::CONFIRM_TIMEOUT_SECONDS); a
// board that does not confirm is said on the console.
//
// The status line: the device, the link's word, and once the board has
// said them its firmware and protocol. The line below says what went
// wrong (an open that failed, pin queries not answered), if anything.

#include <string>
#include <vector>

#include "I2CArea.h"
#include "PanelInput.h"
#include "PanelLink.h"
#include "PanelOptions.h"
#include "PanelRows.h"
#include "PanelView.h"
#include "PinDiscovery.h"
#include "PinFeatures.h"
#include "PinSettings.h"
#include "PortPicker.h"
#include "StopSignals.h"
#include "ofBaseApp.h"
#include <firmata-client/ofEvent.h>
#include <firmata-client/ofQuorbel.h>

class PanelApp : public ofBaseApp {
public:
    // The command line's settings (PanelOptions.h): no device, start with
    // the port picker; --whole-frames draws every frame whole. `listing`
    // gives the serial ports for the picker.
    // `stops` (may be null): the stop signals, looked at every frame; one
    // ends the panel through the exit path with PANEL_STOPPED.
    PanelApp(const PanelOptions& options, PortPicker::Listing listing, StopSignals* stops = nullptr);

    void onSetup() override;
    void onUpdate() override;
    void onExit() override;
    void onDraw() override;
    void onWindowResized(int width, int height) override;
    void onKeyPressed(int key) override;
    void onMousePressed(int x, int y, int button) override;
    void onMouseDragged(int x, int y, int button) override;
    using ofBaseApp::onMouseReleased;
    void onMouseReleased(int x, int y, int button) override;

    ofQuorbel& client() { return board; }

private:
    // The board's rows are up to date: the link is open and the queries
    // answered.
    bool ready() const { return link.isOpen() && discovery.state() == PinDiscovery::State::Done; }
    bool picking() const { return link.state() == PanelLink::State::Picking; }
    void follow(PanelLink::Change change);
    void startAfresh();
    void buildView();
    void act(const PanelInput::Request& request);
    std::string statusLine() const;
    std::string linkWord() const;

    ofQuorbel board;
    StopSignals* stops_;
    bool keepFrames_;
    std::vector<PanelRow> rows_;
    PortPicker picker;
    PanelLink link;
    PinDiscovery discovery{board, sayOnConsole};
    PinSettings settings;
    PinFeatures features{board, rows_, settings};
    I2CArea i2cArea{board};
    PanelView view{board, rows_, settings, features, picker, i2cArea};
    PanelInput input{board, rows_, view, settings, features, picker, i2cArea};
    std::string problem;  // the reason shown on the second line, if any
    ofEventListener pinStates;
};
