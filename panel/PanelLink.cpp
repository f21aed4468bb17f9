#include "PanelLink.h"

#include <utility>

#include "OpenFailure.h"

#include <firmata-client/ofFormat.h>
#include <firmata-client/ofSerial.h>
#include <firmata-client/ofTime.h>


PanelLink::PanelLink(ofQuorbel& board, std::string device, int baud, PanelSay say)
    : board_(board),
      device_(std::move(device)),
      baud_(baud),
      say_(std::move(say)),
      state_(device_.empty() ? State::Picking : State::Starting),
      restarts_(ofAddListener(board.boardRestartedEvent, [this](const int&) { restarted_ = true; })) {}

PanelLink::Change PanelLink::open(const std::string& device) {
    device_ = device;
    return openNow(false);
}

PanelLink::Change PanelLink::openNow(bool again) {
    identified_ = false;
    // The device listing only with the first attempt.
    const bool opened = listed_ ? board_.reconnect(device_, baud_) : board_.connect(device_, baud_);
    listed_ = true;
    nextLookAt_ = ofGetElapsedTimef() + RETRY_S;
    if (!opened) {
        // A network board is looked for by the reconnect itself (a connect
        // attempt, or the listening socket): not there yet is the look's
        // quiet answer, and the board is still gone.
        if (again && ofParseNetworkName(device_).kind != ofNetworkName::SERIAL) return Change::None;
        // Said once; the looks that follow are quiet until it opens.
        const bool first = state_ != State::Unopened;
        state_ = State::Unopened;
        if (!first) return Change::None;
        problem_ = openFailureText(board_.getLinkOpenProblem(), device_, baud_);
        say_(problem_ + "; trying again once a second");
        return Change::OpenFailed;
    }
    problem_.clear();
    // "Back" only once the board answers.
    returning_ = backPending_ = again;
    silentSaid_ = false;
    state_ = State::Open;
    return Change::Opened;
}

PanelLink::Change PanelLink::lookForDevice(double now) {
    if (now < nextLookAt_) return Change::None;
    nextLookAt_ = now + RETRY_S;
    if (!ofSerialDevicePresent(device_)) return Change::None;
    return openNow(state_ == State::Gone);
}

PanelLink::Change PanelLink::update(double now, bool firstFrameShown) {
    switch (state_) {
    case State::Picking: return Change::None;
    case State::Starting: return firstFrameShown ? openNow(false) : Change::None;
    case State::Unopened:
    case State::Gone: return lookForDevice(now);
    case State::Open: break;
    }
    restarted_ = false;
    board_.update();
    if (board_.isLinkLost()) {
        board_.disconnect();
        silentSaid_ = backPending_ = false;
        state_ = State::Gone;
        nextLookAt_ = ofGetElapsedTimef() + RETRY_S;
        // Once per loss: a line that opens and is lost again before the
        // board answered (a network server with no board behind it) is the
        // same loss.
        if (!goneSaid_) say_("the board on " + ofSerialDevicePath(device_) + " is gone; waiting for it to come back");
        goneSaid_ = true;
        return Change::Lost;
    }
    Change change = follow();
    sayIdentity();
    if (restarted_ && change == Change::None) change = Change::Restarted;
    return change;
}

PanelLink::Change PanelLink::follow() {
    const ofLinkState link = board_.getLinkState();
    const std::string device = ofSerialDevicePath(device_);
    if (link == ofLinkState::silent && !silentSaid_) {
        silentSaid_ = true;
        say_("the board on " + device + " is silent; nothing has come from it for " +
             ofToString(int(board_.getSilenceSeconds() + 0.5)) + " s, asking it again once a second");
    }
    if (link != ofLinkState::answering) return Change::None;
    goneSaid_ = false;
    Change change = Change::None;
    if (silentSaid_) {
        // It may have started afresh meanwhile (behind a network server):
        // as after a replug.
        silentSaid_ = false;
        returning_ = backPending_ = true;
        change = Change::Resumed;
    }
    if (backPending_) {
        backPending_ = false;
        say_("the board on " + device + " is back; asking it for its pins again");
    }
    return change;
}

void PanelLink::sayIdentity() {
    if (identified_ || !board_.isInitialized()) return;
    identified_ = true;
    say_("board identified: firmware " + board_.getFirmwareName() + " " + ofToString(board_.getFirmwareMajor()) + "." +
         ofToString(board_.getFirmwareMinor()) + ", protocol " + ofToString(board_.getProtocolMajor()) + "." +
         ofToString(board_.getProtocolMinor()));
}
