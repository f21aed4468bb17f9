// ofQuorbel: liveness. What the client knows of the board at the other end
// of the link, from what it reads, and the opt-in handshake that asks a
// board that has not answered yet.

#include <firmata-client/ofQuorbel.h>

#include <algorithm>

#include <firmata-client/ofNetworkLink.h>
#include <firmata-client/ofTime.h>

const char* ofLinkStateName(ofLinkState state) {
    switch (state) {
    case ofLinkState::closed: return "closed";
    case ofLinkState::opened: return "opened";
    case ofLinkState::answering: return "answering";
    case ofLinkState::silent: return "silent";
    case ofLinkState::lost: return "lost";
    }
    return "closed";
}

ofLinkState ofQuorbel::getLinkState() const { return linkState; }

void ofQuorbel::setLinkState(ofLinkState state) {
    if (state == linkState) return;
    linkState = state;
    ofNotifyEvent(linkStateChangedEvent, linkState, this);
}

void ofQuorbel::startHandshake() {
    handshake = true;
    const double now = ofGetElapsedTimef();
    // The board is given its time from now on before it counts as silent.
    quietSince = now;
    if (linkState == ofLinkState::opened || linkState == ofLinkState::silent) {
        askForAnswer(false);
        lastAskAt = now;
    }
}

void ofQuorbel::stopHandshake() { handshake = false; }

bool ofQuorbel::isHandshaking() const { return handshake; }

void ofQuorbel::setSilenceSeconds(double seconds) {
    if (seconds > 0.0) silenceSeconds = seconds;
}

double ofQuorbel::getSilenceSeconds() const { return silenceSeconds; }

void ofQuorbel::linkOpenedOrClosed() {
    messageParsed = false;
    reportingSentOnLink = false;
    const double now = ofGetElapsedTimef();
    quietSince = now;
    lastRenewAt = now;
    // A handshake asks at the next pump, as soon as the link can carry it.
    lastAskAt = -1e9;
    setLinkState(linkOpen && link.isInitialized() ? ofLinkState::opened : ofLinkState::closed);
}

void ofQuorbel::askForAnswer(bool versionOnly) {
    OutputBatch batch(*this);
    requestProtocolVersion();
    if (!versionOnly) requestFirmware();
}

bool ofQuorbel::boardExpectedToTalk() const {
    if (handshake) return true;
    // The table outlives the line: a board on a line opened since has been
    // told nothing yet (one that restarted reports nothing until told).
    if (!reportingSentOnLink) return false;
    for (int value : analogReporting)
        if (value != REPORT_OFF) return true;
    return false;
}

double ofQuorbel::quietAllowed() const {
    // A board told to report seldom is given two of its intervals.
    return std::max(silenceSeconds, 2.0 * samplingInterval / 1000.0);
}

void ofQuorbel::watchLink() {
    if (linkState == ofLinkState::closed || linkState == ofLinkState::lost) {
        messageParsed = false;
        return;
    }
    // The board was heard: a later loss of the line is a new one, which the
    // port says again.
    if (messageParsed) link.boardHeard();
    if (link.hasReadFailed()) {
        messageParsed = false;
        setLinkState(ofLinkState::lost);
        return;
    }
    const double now = ofGetElapsedTimef();
    if (messageParsed) {
        messageParsed = false;
        quietSince = now;
        setLinkState(ofLinkState::answering);
    } else if (boardExpectedToTalk() && now - quietSince > quietAllowed()) {
        setLinkState(ofLinkState::silent);
    }

    if (handshake && now - lastAskAt >= HANDSHAKE_INTERVAL_SECONDS) {
        // Not answering yet: ask for the versions; answering: only when it
        // has been quiet that long, for the version alone.
        if (linkState != ofLinkState::answering) {
            askForAnswer(false);
            lastAskAt = now;
        } else if (now - quietSince >= HANDSHAKE_INTERVAL_SECONDS) {
            askForAnswer(true);
            lastAskAt = now;
        }
    }

    // A silent board on the network: a new connection every few seconds, so
    // that a serial server in front of it opens the board afresh.
    if (linkState == ofLinkState::silent && now - lastRenewAt >= NETWORK_RENEW_SECONDS) {
        lastRenewAt = now;
        link.renewConnection();
    }
}
