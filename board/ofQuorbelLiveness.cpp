// ofQuorbel: liveness. What the client knows of the board at the other end
// of the link, from what it reads, and the opt-in handshake that asks a
// board that has not answered yet.

#include <firmata-client/ofQuorbel.h>

#include <algorithm>
#include <climits>
#include <cmath>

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
    // Questions asked on the old line get no answer on the new one.
    forgetAnnouncementQuestions();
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

namespace {

// Milliseconds from `now` until `at` (seconds on the kit's millisecond
// clock), rounded up past the float noise of the readings; 0 when it has
// come.
int millisUntil(double at, double now) {
    const double ms = std::ceil((at - now) * 1000.0 - 0.01);
    if (ms <= 0) return 0;
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

// The earlier of two timeouts, -1 meaning none.
int earlier(int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

}  // namespace

int ofQuorbel::getNextUpdateTimeoutMs() const {
    if (link.bufferedBytes() > 0) return 0;
    if (linkState == ofLinkState::closed || linkState == ofLinkState::lost) return -1;
    const double now = ofGetElapsedTimef();
    int timeout = -1;
    // No board on a network line yet: the port looks for it in update().
    if (link.fileDescriptor() < 0) timeout = NETWORK_LOOK_MILLIS;
    if (settleDelay && linkOpen && now - double(connectedAt) <= SETTLE_SECONDS)
        // Ready once more than the settle time has passed: a millisecond on.
        timeout = earlier(timeout, millisUntil(double(connectedAt) + SETTLE_SECONDS + 0.001, now));
    if (linkState != ofLinkState::silent && boardExpectedToTalk())
        // Silent once the quiet is longer than allowed: a millisecond on.
        timeout = earlier(timeout, millisUntil(quietSince + quietAllowed() + 0.001, now));
    if (handshake) {
        double next = lastAskAt + HANDSHAKE_INTERVAL_SECONDS;
        if (linkState == ofLinkState::answering) next = std::max(next, quietSince + HANDSHAKE_INTERVAL_SECONDS);
        timeout = earlier(timeout, millisUntil(next, now));
    }
    if (linkState == ofLinkState::silent && link.isNetwork())
        timeout = earlier(timeout, millisUntil(lastRenewAt + NETWORK_RENEW_SECONDS, now));
    return timeout;
}
