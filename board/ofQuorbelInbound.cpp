// ofQuorbel: the pump, the Firmata parser and what each inbound message does
// to the client's state and events.

#include <firmata-client/ofQuorbel.h>

#include <firmata-client/ofSevenBit.h>
#include <firmata-client/ofTime.h>

#include <iterator>
#include <utility>

namespace {

// Inserts `value` at the front; drops the one oldest entry if the list is
// then longer than `max`. When an entry would be dropped, its node is moved
// to the front and takes the new value instead: the list ends up the same,
// but a full history (the usual case) costs no allocation per message, and a
// log entry reuses the storage of the one it replaces.
//
// A short full list (a history at its default length of 2) shifts its
// values one place back instead, the oldest falling off the end: the same
// list again, without relinking nodes.
constexpr std::size_t SHIFT_MAX = 4;

template <typename T>
void insertNewest(std::list<T>& list, T value, int max) {
    const std::size_t size = list.size();
    if (size == 0 || size < std::size_t(max)) {
        list.push_front(std::move(value));
    } else if (size <= SHIFT_MAX) {
        for (T& slot : list) std::swap(slot, value);
    } else {
        list.splice(list.begin(), list, std::prev(list.end()));
        list.front() = std::move(value);
    }
}

}  // namespace

template <typename Source>
void ofQuorbel::pump(Source& source) {
    pumpTime = -1;
    for (int parsed = 0; parsed < UPDATE_BYTES_MAX; ++parsed) {
        const int byte = source.readByte();
        if (byte == -1) return;
        parseByte(static_cast<unsigned char>(byte));
    }
}

void ofQuorbel::update() {
    // What a batch under way has collected, then output that a busy line
    // held back, go out first, without waiting.
    sendCollected();
    link.flush();
    pump(link);
    watchLink();
    if (linkState == ofLinkState::lost) forgetQuestions();
    followQuestions();
}

void ofQuorbel::update(ofByteSource& source) {
    // Messages from another source say nothing of the board on the link.
    const bool heard = messageParsed;
    pump(source);
    messageParsed = heard;
}

double ofQuorbel::readingTime() {
    // Every byte of one pump was fetched at about the same moment: one
    // clock read serves all its readings.
    if (pumpTime < 0) pumpTime = double(ofGetElapsedTimeMillis()) / 1000.0;
    return pumpTime;
}

void ofQuorbel::parseByte(unsigned char byte) {
    if (bytesPending < 0) {
        if (byte == END_SYSEX) {
            bytesPending = 0;
            messageParsed = true;
            // The handler gets the message by value; the buffer is empty
            // again when it returns.
            std::vector<unsigned char> message;
            message.swap(sysExBuffer);
            handleSysEx(message);
            // The pin tables come after the standard handling, outside the
            // overridable handler: a derived class sees every message as
            // before, and the tables stay the client's own.
            applyPinReply(message);
            applyI2CReply(message);
            applyFeatureReply(message);
        } else if (sysExBuffer.size() < SYSEX_BUFFER_MAX) {
            sysExBuffer.push_back(byte);
        } else {
            // Over-long: drop the message and go idle, so the rest of it is
            // absorbed as stray data bytes until the next status byte.
            sysExBuffer.clear();
            sysExBuffer.shrink_to_fit();
            bytesPending = 0;
        }
        return;
    }

    if (byte < 0x80) {
        // A data byte: stray while idle, otherwise the next one of the
        // message under way (the first lands at index 1, the second at 0).
        if (bytesPending == 0) return;
        --bytesPending;
        dataBytes[bytesPending] = byte;
        // The byte that completes a message is its second one, still at
        // hand: the dispatch need not read it back.
        if (bytesPending == 0) dispatchMessage(dataBytes[1], byte);
        return;
    }

    // A status byte. Recognised ones abandon any message under way.
    const int command = byte & 0xF0;
    if (command == DIGITAL_MESSAGE || command == ANALOG_MESSAGE) {
        pendingChannel = byte & 0x0F;
        pendingCommand = command;
        bytesPending = 2;
    } else if (byte == REPORT_VERSION) {
        pendingCommand = REPORT_VERSION;
        bytesPending = 2;
    } else if (byte == START_SYSEX) {
        sysExBuffer.clear();
        bytesPending = -1;
    } else if (byte < 0xF0) {
        // Unrecognised channel message: only moves the channel of the
        // message under way.
        pendingChannel = byte & 0x0F;
    }
    // Other system bytes (0xF1..0xFF but 0xF9) are ignored.
}

void ofQuorbel::dispatchMessage(unsigned char first, unsigned char second) {
    messageParsed = true;
    switch (pendingCommand) {
    case ANALOG_MESSAGE:
        applyAnalogReading(pendingChannel, ofValue14(first, second));
        break;
    case DIGITAL_MESSAGE:
        applyPortReport(pendingChannel, static_cast<unsigned char>(ofValue14(first, second) & 0xFF));
        break;
    case REPORT_VERSION:
        protocolMajor = first;
        protocolMinor = second;
        questionAnswered(ofQuestionKind::ProtocolVersion, -1, true);
        announcementQuestionAnswered(Question::version);
        ofNotifyEvent(protocolVersionReceivedEvent, protocolMajor, this);
        break;
    default:
        break;
    }
}

void ofQuorbel::applyAnalogReading(int analogPin, int reading) {
    // The message's nibble names channels 0..15, each with a table; the
    // test keeps that so should the tables ever shrink.
    if (analogPin < 0 || analogPin >= TOTAL_ANALOG_PINS) return;
    std::list<int>& history = analogHistories[analogPin];
    const bool first = history.empty();
    const int previous = first ? -1 : history.front();
    insertNewest(history, reading, analogHistoryMax);
    ++analogReadings[std::size_t(analogPin)];
    analogTimes[analogPin] = readingTime();
    if (first || history.front() == previous) return;
    ofNotifyEvent(analogPinChangedEvent, analogPin, this);
}

void ofQuorbel::applyPortReport(int port, unsigned char bits) {
    // Port 15 names pins 120..127, beyond the tables.
    if (port < 0 || port >= TOTAL_PORTS) return;
    for (int i = 0; i < 8; ++i) {
        const int pin = port * 8 + i;
        // A pull-up input is an input with its resistor on.
        if (pinModes[pin] != MODE_INPUT && pinModes[pin] != MODE_PULLUP) continue;
        std::list<int>& history = digitalHistories[pin];
        const bool first = history.empty();
        const int previous = first ? -1 : history.front();
        insertNewest(history, (bits >> i) & 1, digitalHistoryMax);
        digitalTimes[pin] = readingTime();
        if (first || history.front() == previous) continue;
        ofNotifyEvent(digitalPinChangedEvent, pin, this);
    }
}

void ofQuorbel::handleSysEx(const std::vector<unsigned char>& message) {
    if (message.empty()) return;  // no command byte
    switch (message[0]) {
    case REPORT_FIRMWARE:
        applyFirmwareReport(message);
        break;
    case STRING_DATA:
        applyString(message);
        break;
    default:
        applyOtherSysEx(message);
        break;
    }
}

void ofQuorbel::applyFirmwareReport(const std::vector<unsigned char>& message) {
    questionAnswered(ofQuestionKind::Firmware, -1, message.size() >= 3);
    if (message.size() < 3) return;  // no version bytes
    firmwareMajor = message[1];
    firmwareMinor = message[2];
    firmwareName = ofReadPairString(message, 3);
    // A board that announces itself again on the same line, unasked, has
    // restarted: its outputs are back at their start and nothing reports,
    // so what was sent before no longer holds. Forgotten before the
    // events, so a listener that sets the board up again gets every write
    // out. An answer to this client's own question is no announcement, nor
    // is the answer that the board's first announcement crossed (see the
    // header): a restarted board could not announce itself again so soon.
    const double t = ofGetElapsedTimef();
    const bool asked = announcementQuestionAnswered(Question::firmware);
    const bool crossed = !asked && crossedAnswerSince >= 0 && t - crossedAnswerSince < CROSSED_ANSWER_SECONDS;
    // Only the next report can be the crossed answer.
    crossedAnswerSince = asked && !announced ? t : -1;
    const bool answer = asked || crossed;
    const bool restarted = announced && !answer;
    if (restarted) {
        forgetSentValues();
        forgetReporting();
    }
    ofNotifyEvent(firmwareReceivedEvent, firmwareMajor, this);
    if (announced && !restarted) return;
    ofNotifyEvent(initializedEvent, firmwareMajor, this);
    // Set after the event, so its listeners still see the old answer of
    // isInitialized().
    announced = true;
    if (restarted) ofNotifyEvent(boardRestartedEvent, firmwareMajor, this);
}

void ofQuorbel::announcementQuestionAsked(Question question) {
    // Bytes for a closed link are dropped: nothing was asked.
    if (!link.isInitialized()) return;
    if (question == Question::version) {
        if (versionQuestionsAfter < 1 << 20) ++versionQuestionsAfter;
        return;
    }
    firmwareQuestions.push_back(versionQuestionsAfter);
    versionQuestionsAfter = 0;
    if (firmwareQuestions.size() > QUESTIONS_KEPT) {
        // The version questions before the oldest one are now before the
        // next.
        const int before = firmwareQuestions.front();
        firmwareQuestions.pop_front();
        firmwareQuestions.front() += before;
    }
}

bool ofQuorbel::announcementQuestionAnswered(Question question) {
    // The firmware answers in the order asked.
    if (question == Question::firmware) {
        if (firmwareQuestions.empty()) return false;
        // Version questions before it that found no answer were lost.
        firmwareQuestions.pop_front();
        return true;
    }
    while (!firmwareQuestions.empty()) {
        if (firmwareQuestions.front() > 0) {
            --firmwareQuestions.front();
            return true;
        }
        // This version report comes after the firmware question's answer
        // would have: that question was lost.
        firmwareQuestions.pop_front();
    }
    if (versionQuestionsAfter == 0) return false;
    --versionQuestionsAfter;
    return true;
}

void ofQuorbel::forgetAnnouncementQuestions() {
    firmwareQuestions.clear();
    versionQuestionsAfter = 0;
    crossedAnswerSince = -1;
}

void ofQuorbel::applyString(const std::vector<unsigned char>& message) {
    const std::string text = ofReadPairString(message, 1);
    insertNewest(stringLog, text, stringLogMax);
    ofNotifyEvent(stringReceivedEvent, text, this);
}

void ofQuorbel::applyOtherSysEx(const std::vector<unsigned char>& message) {
    insertNewest(sysExLog, message, sysExLogMax);
    ofNotifyEvent(sysExReceivedEvent, message, this);
}
