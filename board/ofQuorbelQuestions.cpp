// ofQuorbel: the paced questions and the confirmed writes.

#include <firmata-client/ofQuorbel.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <poll.h>

#include <firmata-client/ofLog.h>
#include <firmata-client/ofTime.h>

#include "ofQuorbelIndex.h"

namespace {

double now() { return ofGetElapsedTimef(); }

}  // namespace

bool ofQuorbel::askQuestion(ofQuestionKind kind, int subject, std::vector<unsigned char> bytes) {
    if (!link.isInitialized() || linkState == ofLinkState::lost) return false;
    pacer.ask(kind, subject, std::move(bytes));
    sendQuestions();
    return true;
}

void ofQuorbel::sendQuestions() {
    const std::vector<unsigned char> bytes = pacer.take(now());
    if (bytes.empty()) return;
    const OutputBatch whole(*this);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = bytes[i];
        // Data bytes are below 0x80: an F9 is a version request, and
        // F0 79 a firmware one.
        if (b == REPORT_VERSION) {
            versionAsked();
            announcementQuestionAsked(Question::version);
        }
        if (b == START_SYSEX && i + 1 < bytes.size() && bytes[i + 1] == REPORT_FIRMWARE)
            announcementQuestionAsked(Question::firmware);
        outgoing.push_back(b);
    }
}

bool ofQuorbel::askProtocolVersion() { return askQuestion(ofQuestionKind::ProtocolVersion, -1, {REPORT_VERSION}); }

bool ofQuorbel::askFirmware() {
    return askQuestion(ofQuestionKind::Firmware, -1, {START_SYSEX, REPORT_FIRMWARE, END_SYSEX});
}

bool ofQuorbel::askCapabilities() {
    return askQuestion(ofQuestionKind::Capabilities, -1, {START_SYSEX, CAPABILITY_QUERY, END_SYSEX});
}

bool ofQuorbel::askAnalogMapping() {
    return askQuestion(ofQuestionKind::AnalogMapping, -1, {START_SYSEX, ANALOG_MAPPING_QUERY, END_SYSEX});
}

bool ofQuorbel::askPinState(int pin) {
    if (!isPin(pin)) return false;
    return askQuestion(ofQuestionKind::PinState, pin,
                       {START_SYSEX, PIN_STATE_QUERY, static_cast<unsigned char>(pin), END_SYSEX});
}

bool ofQuorbel::askI2CRead(int address, int reg, int count, int flags) {
    // The checks and their warning lines are i2cRead()'s: it is asked to
    // send into a scratch batch, whose bytes become the question.
    std::vector<unsigned char> saved;
    saved.swap(outgoing);
    ++batchDepth;
    i2cRead(address, reg, count, flags);
    --batchDepth;
    std::vector<unsigned char> bytes;
    bytes.swap(outgoing);
    outgoing.swap(saved);
    if (bytes.empty()) return false;
    return askQuestion(ofQuestionKind::I2CRead, address, std::move(bytes));
}

int ofQuorbel::getQuestionsPending() const { return int(pacer.pending()); }

void ofQuorbel::setReceiveBufferBytes(int bytes) { pacer.setBudget(bytes); }

int ofQuorbel::getReceiveBufferBytes() const { return pacer.budget(); }

void ofQuorbel::setAnswerTimeout(double seconds) { pacer.setAnswerTimeout(seconds); }

void ofQuorbel::questionAnswered(ofQuestionKind kind, int subject, bool usable) {
    if (kind == ofQuestionKind::ProtocolVersion && usable) versionAnswered();
    pacer.answer(kind, subject, usable, now());
}

void ofQuorbel::versionAsked() {
    // Bytes for a closed link are dropped: nothing was asked.
    if (!link.isInitialized()) return;
    versionsOpen.push_back({++versionsSent, now()});
    if (versionsOpen.size() > VERSIONS_KEPT) versionsOpen.pop_front();
}

void ofQuorbel::forgetLostVersions(double t) {
    // The firmware answers in order and within the answer timeout: an F9
    // still open past it, with a later one sent, will get no answer.
    while (versionsOpen.size() > 1 && t - versionsOpen.front().at > pacer.answerTimeout()) versionsOpen.pop_front();
}

void ofQuorbel::versionAnswered() {
    forgetLostVersions(now());
    // A report with none open is the board's own (its announcement).
    if (versionsOpen.empty()) return;
    if (versionsOpen.front().number >= confirmFirst) confirmAnswered = true;
    versionsOpen.pop_front();
}

void ofQuorbel::followQuestions() {
    // The pump of a program that asks nothing reads no clock here.
    if (pacer.idle() && confirmState != ofConfirmState::waiting) return;
    for (const ofQuestion& q : pacer.expire(now())) {
        ofLog(OF_LOG_WARNING, "ofQuorbel: no answer to " + ofQuestionText(q) + " after " + std::to_string(q.tries) +
                                  " tries; given up");
        ofNotifyEvent(questionGivenUpEvent, q, this);
    }
    sendQuestions();
    followConfirm();
}

void ofQuorbel::forgetQuestions() {
    pacer.clear();
    versionsOpen.clear();
    if (confirmState == ofConfirmState::waiting) confirmState = ofConfirmState::failed;
}

bool ofQuorbel::startConfirm(double timeoutSeconds) {
    if (!link.isInitialized() || linkState == ofLinkState::lost) {
        confirmState = ofConfirmState::failed;
        return false;
    }
    const double t = now();
    // Only an answer to this F9, or to one sent after it, confirms.
    confirmFirst = versionsSent + 1;
    confirmAnswered = false;
    requestProtocolVersion();
    // The F9 before it that are past the answer timeout are not waited for.
    forgetLostVersions(t);
    confirmState = ofConfirmState::waiting;
    confirmAskedAt = t;
    confirmDeadline = t + (timeoutSeconds > 0 ? timeoutSeconds : CONFIRM_TIMEOUT_SECONDS);
    return true;
}

ofConfirmState ofQuorbel::getConfirmState() const { return confirmState; }

void ofQuorbel::followConfirm() {
    if (confirmState != ofConfirmState::waiting) return;
    if (confirmAnswered) {
        confirmState = ofConfirmState::confirmed;
        return;
    }
    if (!link.isInitialized() || linkState == ofLinkState::lost || linkState == ofLinkState::closed) {
        confirmState = ofConfirmState::failed;
        return;
    }
    const double t = now();
    if (t >= confirmDeadline) {
        confirmState = ofConfirmState::failed;
        return;
    }
    // The F9 may have been lost: a later one is answered after it.
    if (t - confirmAskedAt >= CONFIRM_REASK_SECONDS) {
        requestProtocolVersion();
        confirmAskedAt = t;
    }
}

bool ofQuorbel::confirm(double timeoutSeconds) {
    if (!startConfirm(timeoutSeconds)) return false;
    while (confirmState == ofConfirmState::waiting) {
        const int fd = link.fileDescriptor();
        if (fd >= 0 && !hasBufferedInput()) {
            pollfd p{fd, short(POLLIN | (hasQueuedOutput() ? POLLOUT : 0)), 0};
            ::poll(&p, 1, 10);
        } else if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        update();
    }
    return confirmState == ofConfirmState::confirmed;
}
