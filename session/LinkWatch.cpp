#include "LinkWatch.h"

#include <firmata-client/ofFormat.h>
#include <firmata-client/ofNetworkLink.h>
#include <firmata-client/ofSerial.h>
#include <firmata-client/ofTime.h>

LinkWatch::LinkWatch(ofQuorbel& board) : board_(board) {
    // The client tells a restart from an answer (ofQuorbel.h).
    restarts_ = ofAddListener(board_.boardRestartedEvent, [this](const int&) { restarted_ = true; });
}

bool LinkWatch::open(const std::string& device, int baud) {
    device_ = device;
    baud_ = baud;
    news_.clear();
    everAnswered_ = answered_ = awaiting_ = goneSaid_ = silentSaid_ = false;
    identified_ = restarted_ = expecting_ = false;
    if (board_.connect(device_, baud_)) {
        phase_ = Phase::Open;
        return true;
    }
    // A device that is not there yet (a board plugged in after the start) is
    // looked for like one that went away; one that is there but cannot be
    // opened has been explained by the port.
    const bool missing = board_.getLinkOpenProblem() == ofSerialOpenProblem::missing;
    phase_ = missing || retryAll_ ? Phase::Missing : Phase::Closed;
    nextLookAt_ = ofGetElapsedTimef() + RETRY_SECONDS;
    return false;
}

const std::vector<LinkWatch::News>& LinkWatch::update() {
    news_.clear();
    switch (phase_) {
    case Phase::Closed: break;
    case Phase::Missing:
        if (lookAgain()) {
            phase_ = Phase::Open;
            news_.push_back(News::Appeared);
        }
        break;
    case Phase::Gone:
        if (lookAgain()) {
            // A new line: what was heard on the old one no longer counts.
            phase_ = Phase::Open;
            answered_ = identified_ = restarted_ = false;
            news_.push_back(News::Reopened);
        }
        break;
    case Phase::Open:
        board_.update();
        if (board_.isLinkLost()) {
            lineLost();
            break;
        }
        followLinkState();
        if (!identified_ && board_.isInitialized()) {
            identified_ = true;
            news_.push_back(News::Identified);
        }
        if (restarted_) {
            restarted_ = false;
            news_.push_back(News::Restarted);
        }
        checkExpectation();
        break;
    }
    return news_;
}

void LinkWatch::expectAnswer(double seconds) {
    expecting_ = true;
    expectedFrom_ = ofGetElapsedTimef();
    expectedWithin_ = seconds;
}

bool LinkWatch::lookAgain() {
    const double now = ofGetElapsedTimef();
    if (now < nextLookAt_) return false;
    nextLookAt_ = now + RETRY_SECONDS;
    // Quiet while the device is not there; a device that is there but
    // cannot be opened is logged by the port.
    return board_.reconnect(device_, baud_);
}

void LinkWatch::lineLost() {
    // Closing at once also frees the device for the system to hand out
    // again under the same name when the board is plugged back in.
    board_.disconnect();
    phase_ = Phase::Gone;
    awaiting_ = true;
    silentSaid_ = false;
    expecting_ = false;
    nextLookAt_ = ofGetElapsedTimef() + RETRY_SECONDS;
    if (goneSaid_) return;
    goneSaid_ = true;
    news_.push_back(News::Gone);
}

void LinkWatch::followLinkState() {
    const ofLinkState state = board_.getLinkState();
    if (state == ofLinkState::answering) {
        const bool wasSilent = silentSaid_;
        answered_ = true;
        silentSaid_ = false;
        goneSaid_ = false;
        if (awaiting_) {
            awaiting_ = false;
            everAnswered_ = true;
            news_.push_back(wasSilent ? News::Resumed : News::Back);
        } else if (!everAnswered_) {
            everAnswered_ = true;
            news_.push_back(News::Answering);
        }
        return;
    }
    // Silent is said of a board that answered on this line; one that never
    // did is NothingAnswers.
    if (state == ofLinkState::silent && answered_ && !silentSaid_) {
        silentSaid_ = true;
        awaiting_ = true;
        news_.push_back(News::Silent);
    }
}

void LinkWatch::checkExpectation() {
    if (!expecting_ || ofGetElapsedTimef() - expectedFrom_ < expectedWithin_) return;
    expecting_ = false;
    if (board_.getBytesReceived() == 0) news_.push_back(News::NothingAnswers);
}

std::string LinkWatch::boardOnDevice() const { return "the board on " + ofSerialDevicePath(device_); }

std::string LinkWatch::text(News news) const {
    const std::string path = ofSerialDevicePath(device_);
    const ofNetworkName::Kind kind = ofParseNetworkName(device_).kind;
    switch (news) {
    case News::Appeared: return path + " has appeared";
    case News::Reopened: return "";
    case News::Answering: return boardOnDevice() + " answers";
    case News::Back:
    case News::Resumed: return boardOnDevice() + " is back";
    case News::Silent: {
        // What the client does meanwhile: on the network it makes a new
        // connection every few seconds.
        const std::string every = ofToString(ofQuorbel::NETWORK_RENEW_SECONDS, 0) + " s";
        switch (kind) {
        case ofNetworkName::CONNECT: return boardOnDevice() + " is silent; connecting to it again every " + every + " until it answers";
        case ofNetworkName::LISTEN:
            return boardOnDevice() + " is silent; dropping its connection every " + every + " until it answers on a new one";
        case ofNetworkName::SERIAL: break;
        }
        return boardOnDevice() + " is silent; waiting for it to answer";
    }
    case News::Gone: return boardOnDevice() + " is gone; waiting for it to come back";
    case News::Identified:
        return "board identified: firmware " + board_.getFirmwareName() + " " + ofToString(board_.getFirmwareMajor()) +
               "." + ofToString(board_.getFirmwareMinor()) + ", protocol " + ofToString(board_.getProtocolMajor()) +
               "." + ofToString(board_.getProtocolMinor());
    case News::Restarted: return boardOnDevice() + " has restarted";
    case News::NothingAnswers: {
        // The baud rate does not apply to a board on the network.
        if (kind != ofNetworkName::SERIAL)
            return "nothing answers on " + path + ": check that the board runs Firmata, and what `firmata-probe " + path +
                   "` says";
        const std::string probe = "firmata-probe " + path + (baud_ == 57600 ? "" : " --baud " + ofToString(baud_));
        return "nothing answers on " + path + ": check the baud rate (" + ofToString(baud_) +
               "), that the board runs Firmata, and what `" + probe + "` says";
    }
    }
    return "";
}
