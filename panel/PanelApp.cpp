/*
 * Ties the panel together: each frame it moves the link, then the pin discovery, then the
 * settings, features and I2C area one step on. Until a device is picked only the port list is
 * refreshed, and until the link is open only the link is updated. Link changes, from a frame or
 * from the user's choice of a port, go through follow(), which restarts discovery when the board
 * has to be asked afresh. Once discovery is answered, buildView() replaces the rows that the view
 * and the later steps work on. Input handlers return requests, which act() carries out.
 */
#include "PanelApp.h"

#include "LeaveQuiet.h"

#include <cstdlib>

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include <firmata-client/ofFormat.h>
#include <firmata-client/ofSerial.h>
#include <firmata-client/ofTime.h>

PanelApp::PanelApp(const PanelOptions& options, PortPicker::Listing listing, StopSignals* stops)
    : stops_(stops),
      keepFrames_(!options.wholeFrames),
      picker(std::move(listing)),
      link(board, options.device, options.baud, sayOnConsole),
      settings(board, rows_, options),
      pinStates(ofAddListener(board.pinStateReceivedEvent, [this](const int& pin) {
          // The range check also covers the time before the first view, when rows_ is empty and no
          // pin number fits.
          if (ready() && pin >= 0 && pin < int(rows_.size()) && rows_[std::size_t(pin)].live) settings.takeOver(pin);
      })) {}

void PanelApp::onSetup() {
    ofSetVerticalSync(true);
    ofSetFrameRate(60);
    ofKeepFrames(keepFrames_);
    // Escape closes a menu first; onKeyPressed quits.
    ofSetEscapeQuits(false);
    ofBackground(120, 120, 120);
    ofSetWindowTitle("firmata-panel");
    view.resize(ofGetWidth(), ofGetHeight());
    // Plots show at least the latest Plot::WIDTH readings.
    board.setAnalogHistoryMax(Plot::WIDTH);
    // The panel may speak first: the board is asked until it answers.
    board.startHandshake();
    // Fills the port list before the first update, so it need not wait a frame.
    if (picking()) picker.refresh(ofGetElapsedTimef());
}

void PanelApp::onUpdate() {
    // Through the exit path, as Escape: onExit leaves the board quiet.
    if (stops_ && stops_->stopped()) std::exit(PANEL_STOPPED);
    const double now = ofGetElapsedTimef();
    if (picking()) {
        picker.refresh(now);
        return;
    }
    if (!link.isOpen()) {
        follow(link.update(now, ofGetFrameNum() > 0));
        return;
    }
    const PanelLink::Change change = link.update(now, true);
    // A lost link ends the frame before the batch is opened, so no step below sends commands to a
    // line that is gone.
    if (change == PanelLink::Change::Lost) {
        follow(change);
        return;
    }
    // The frame's commands go out with one write.
    const ofQuorbel::OutputBatch batch(board);
    // Comes before discovery.update(), so that a restart or return noticed in this frame starts
    // the survey anew before it is moved on.
    follow(change);
    switch (discovery.update(now)) {
    case PinDiscovery::Step::Unanswered: problem = discovery.problem(); break;
    case PinDiscovery::Step::Answered: buildView(); break;
    case PinDiscovery::Step::None: break;
    }
    if (!ready()) return;
    settings.writeValues();
    features.update(now);
    i2cArea.update();
    // I2C is on: the board put its I2C pins in I2C mode.
    if (i2cArea.takeConfigured()) settings.boardTookI2CPins();
}

// Does nothing on a closed or lost link, where no command would arrive and no answer could be
// awaited.
void PanelApp::onExit() {
    if (!link.isOpen() || board.isLinkLost()) return;
    int off = 0;
    {
        const ofQuorbel::OutputBatch batch(board);
        if (i2cArea.live()) {
            i2cArea.stopLive();
            ++off;
        }
        off += switchOffReports(board);
    }
    // With nothing switched off there is nothing to prove, and the exit does not wait for an
    // answer.
    if (off > 0 && !board.confirm())
        sayOnConsole("the board on " + ofSerialDevicePath(link.device()) +
                     " did not confirm that the panel's reports are off");
}

// A restart of a board already set up falls through to the same steps as a resumed link. A lost
// link only closes the menu and ends the drag; rows and discovery stay as they are until the link
// resumes or is opened again.
void PanelApp::follow(PanelLink::Change change) {
    switch (change) {
    case PanelLink::Change::Opened:
        problem.clear();
        startAfresh();
        break;
    case PanelLink::Change::OpenFailed: problem = link.problem(); break;
    case PanelLink::Change::Restarted:
        // Before the panel has set the board up there is nothing to set up
        // again: the survey under way asks what the board is now. (An
        // announcement that crosses the handshake's first questions makes
        // their answers look like one more.)
        if (!ready()) break;
        sayOnConsole("the board on " + ofSerialDevicePath(link.device()) +
                     " has restarted; asking it for its pins again");
        [[fallthrough]];
    case PanelLink::Change::Resumed:
        startAfresh();
        view.menu().close();
        input.endDrag();
        break;
    case PanelLink::Change::Lost:
        view.menu().close();
        input.endDrag();
        break;
    case PanelLink::Change::None: break;
    }
}

// Leaves rows_ alone: the old rows stay until buildView() has new ones to put in their place.
void PanelApp::startAfresh() {
    settings.forgetTakeOvers();
    features.reset();
    discovery.restart();
}

void PanelApp::buildView() {
    // The rows come first, because the I2C check, the channel count and the pin state questions
    // below all read them.
    rows_ = panelRowsOf(board);
    i2cArea.reset(listsI2C(rows_));
    view.newRows();
    input.endDrag();
    problem.clear();
    link.settled();
    settings.restore();
    view.fitWindow(statusLine());
    int channels = 0;
    // The comparison adds 1 or 0: channels of -1, 0 and 1 count as two analog inputs.
    for (const PanelRow& r : rows_) channels += r.channel >= 0;
    sayOnConsole("the board lists " + ofToString(int(rows_.size())) + " pins, " + ofToString(channels) +
                 " of them analog inputs");
    // Asked last, when the new rows are in place, so that the pin state listener can match the
    // replies to them.
    discovery.askPinStates(rows_);
}

void PanelApp::act(const PanelInput::Request& request) {
    switch (request.what) {
    case PanelInput::Request::What::Quit: ofExit(); break;
    // Opening by hand reports its result as a change, handled just like one that link.update()
    // finds.
    case PanelInput::Request::What::Open: follow(link.open(request.device)); break;
    case PanelInput::Request::What::Nothing: break;
    }
}

void PanelApp::onWindowResized(int width, int height) { view.resize(width, height); }
void PanelApp::onKeyPressed(int key) { act(input.keyPressed(key, picking())); }
void PanelApp::onMousePressed(int x, int y, int button) { act(input.mousePressed(x, y, button, picking(), ready())); }
void PanelApp::onMouseDragged(int x, int, int) { input.mouseDragged(x, ready()); }
void PanelApp::onMouseReleased(int, int, int) { input.mouseReleased(); }

void PanelApp::onDraw() { view.draw(statusLine(), problem, picking(), ready()); }

std::string PanelApp::statusLine() const {
    if (picking()) return "";
    // The link's word right after the device, so that a narrow window cuts
    // the firmware's name rather than it.
    std::string line = ofSerialDevicePath(link.device()) + "  " + linkWord();
    // The names and versions are added only once the board has identified itself; before that the
    // line ends after the link's word.
    if (board.isInitialized() || link.identified())
        line += "  firmware " + board.getFirmwareName() + " " + ofToString(board.getFirmwareMajor()) + "." +
                ofToString(board.getFirmwareMinor()) + "  protocol " + ofToString(board.getProtocolMajor()) + "." +
                ofToString(board.getProtocolMinor());
    return line;
}

// Goes from the outermost cause inward: first whether the port is open, then whether the board
// answers, then how far the survey has come. An earlier match hides the later ones, so a board
// whose pins are known still reads "silent" when it stops answering.
std::string PanelApp::linkWord() const {
    switch (link.state()) {
    case PanelLink::State::Starting: return "opening";
    case PanelLink::State::Unopened: return "closed, retrying";
    case PanelLink::State::Gone: return "gone";
    default: break;
    }
    const ofLinkState state = board.getLinkState();
    // Tested apart from the general case below, which would otherwise call a silent board one
    // still being waited for.
    if (state == ofLinkState::silent) return "silent";
    if (state != ofLinkState::answering) return "waiting for the board";
    if (ready()) return "ready";
    return link.returning() ? "back"
           : discovery.state() == PinDiscovery::State::Waiting ? "waiting for the board"
                                                               : "asking for its pins";
}
