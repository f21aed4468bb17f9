// ofQuorbel: state, connection, readiness, limits and accessors.
// The parser is in ofQuorbelInbound.cpp, the commands in ofQuorbelOutbound.cpp,
// the pin tables from the board's replies in ofQuorbelPins.cpp.

#include <firmata-client/ofQuorbel.h>

#include <firmata-client/ofCaptureWriter.h>
#include <firmata-client/ofTime.h>

#include "ofQuorbelIndex.h"

ofQuorbel::ofQuorbel() {
    // Until told otherwise the client assumes analog mode for pins 0..7 and
    // output mode for the rest; nothing is sent for that assumption.
    for (int pin = 0; pin < TOTAL_PINS; ++pin) pinModes[pin] = pin < 8 ? MODE_ANALOG : MODE_OUTPUT;
    // In these tables -1 stands for "nothing known yet", which the accessors pass on unchanged.
    // Port values start at 0 instead, with all bits low.
    pinValues.fill(-1);
    portValues.fill(0);
    portReporting.fill(REPORT_OFF);
    pinReporting.fill(REPORT_OFF);
    analogReporting.fill(REPORT_OFF);
    servoValues.fill(-1);
    analogTimes.fill(-1);
    digitalTimes.fill(-1);
    analogChannels.fill(-1);
    pinsForChannel.fill(-1);
    reportedModes.fill(-1);
    reportedStates.fill(-1);
}

// Closes without sending what is still collected; disconnect() is the way to get that out first.
ofQuorbel::~ofQuorbel() { link.close(); }

bool ofQuorbel::connect(const std::string& device, int baud) { return openLink(device, baud, true); }

bool ofQuorbel::reconnect(const std::string& device, int baud) { return openLink(device, baud, false); }

// connect() and reconnect() share this path and differ only in whether the devices are listed and
// the link is set up or reopened. Everything belonging to the old line is reset before the new one
// opens, and linkOpenedOrClosed() runs after a failed opening as well.
bool ofQuorbel::openLink(const std::string& device, int baud, bool listDevices) {
    // The settle delay in isReady() counts from here, so the time the opening takes is part of it.
    connectedAt = ofGetElapsedTimef();
    announced = false;
    if (listDevices) link.listDevices();
    // Bytes collected for the old line are not meant for the new one.
    outgoing.clear();
    forgetQuestions();
    linkOpen = listDevices ? link.setup(device, baud) : link.reopen(device, baud);
    linkOpenedOrClosed();
    return linkOpen;
}

// Puts the sent values back to what the constructor set, so that no old value is taken for one the
// board still has. The pin modes are not touched.
void ofQuorbel::forgetSentValues() {
    pinValues.fill(-1);
    servoValues.fill(-1);
    portValues.fill(0);
}

void ofQuorbel::forgetReporting() {
    analogReporting.fill(REPORT_OFF);
    portReporting.fill(REPORT_OFF);
    pinReporting.fill(REPORT_OFF);
    // The firmware's continuous I2C reads ended with its restart.
    continuousReads.clear();
    continuousReadCount = 0;
}

// The order matters: collected bytes go to the link first, then get up to DRAIN_TIMEOUT_MS to
// leave it, and only then is it closed. Closing earlier would lose them.
void ofQuorbel::disconnect() {
    sendCollected();
    link.drain(DRAIN_TIMEOUT_MS);
    link.close();
    forgetQuestions();
    linkOpenedOrClosed();
}

// With the settle delay on, an open link counts as ready only once more than SETTLE_SECONDS have
// passed since openLink() began. With it off, the answer is simply whether the link opened.
bool ofQuorbel::isReady() const {
    if (!settleDelay) return linkOpen;
    const double now = ofGetElapsedTimef();
    if (now - double(connectedAt) > SETTLE_SECONDS) return linkOpen;
    return false;
}

void ofQuorbel::setUseSettleDelay(bool on) { settleDelay = on; }

// openLink() clears this, so each new connection has to be announced afresh.
bool ofQuorbel::isInitialized() const { return announced; }

bool ofQuorbel::isLinkLost() const { return link.hasReadFailed(); }

ofSerialOpenProblem ofQuorbel::getLinkOpenProblem() const { return link.openProblem(); }

int ofQuorbel::getFileDescriptor() const {
    // A lost line's descriptor polls ready for ever (POLLHUP): a loop that
    // waited on it would spin.
    if (linkState == ofLinkState::closed || linkState == ofLinkState::lost) return -1;
    return link.fileDescriptor();
}

// Counts what the link has queued, not the bytes still collected in `outgoing`.
bool ofQuorbel::hasQueuedOutput() const { return link.queuedBytes() > 0; }

bool ofQuorbel::hasBufferedInput() const { return link.bufferedBytes() > 0; }

std::uint64_t ofQuorbel::getBytesReceived() const { return link.bytesReceived(); }

// The link takes over ownership of the writer.
void ofQuorbel::setLinkCapture(std::unique_ptr<ofCaptureWriter> capture) { link.setCapture(std::move(capture)); }

void ofQuorbel::setAnalogHistoryMax(int n) {
    // A limit below 2 is ignored and the former one stays, so a history can keep a previous
    // reading next to the newest.
    if (n > 1) analogHistoryMax = n;
}

void ofQuorbel::setDigitalHistoryMax(int n) {
    if (n > 1) digitalHistoryMax = n;
}

void ofQuorbel::setSysExLogMax(int n) {
    // Unlike the histories, a log may be limited to a single entry.
    if (n > 0) sysExLogMax = n;
}

void ofQuorbel::setStringLogMax(int n) {
    if (n > 0) stringLogMax = n;
}

// The newest reading is at the front. -1 means either that the input does not exist or that it has
// no reading yet.
int ofQuorbel::readAnalog(int analogPin) const {
    if (!isAnalogInput(analogPin)) return -1;
    const std::list<int>& history = analogHistories[analogPin];
    return history.empty() ? -1 : history.front();
}

// Where the value comes from depends on the mode: inputs give the newest level the board reported,
// an output gives the value last recorded for it here. In any other mode the answer is -1, even if
// the pin has older digital readings.
int ofQuorbel::readDigital(int pin) const {
    if (!isPin(pin)) return -1;
    switch (pinModes[pin]) {
    case MODE_INPUT:
    case MODE_PULLUP:
        return digitalHistories[pin].empty() ? -1 : digitalHistories[pin].front();
    case MODE_OUTPUT:
        return pinValues[pin];
    default:
        return -1;
    }
}

// pinValues is shared with digital outputs, so the mode check keeps an output's level from being
// read as a duty value.
int ofQuorbel::readPwm(int pin) const { return isPin(pin) && pinModes[pin] == MODE_PWM ? pinValues[pin] : -1; }

int ofQuorbel::readServo(int pin) const {
    return isPin(pin) && pinModes[pin] == MODE_SERVO ? servoValues[pin] : -1;
}

int ofQuorbel::getPinMode(int pin) const { return isPin(pin) ? pinModes[pin] : -1; }

int ofQuorbel::getPinReporting(int pin) const { return isPin(pin) ? pinReporting[pin] : -1; }

int ofQuorbel::getPortReporting(int port) const { return isPort(port) ? portReporting[port] : -1; }

int ofQuorbel::getAnalogReporting(int analogPin) const {
    return isAnalogInput(analogPin) ? analogReporting[analogPin] : -1;
}

int ofQuorbel::getProtocolMajor() const { return protocolMajor; }

int ofQuorbel::getProtocolMinor() const { return protocolMinor; }

int ofQuorbel::getFirmwareMajor() const { return firmwareMajor; }

int ofQuorbel::getFirmwareMinor() const { return firmwareMinor; }

// The pointer leads to the live list, which changes as readings arrive; it is null for an input
// that does not exist.
const std::list<int>* ofQuorbel::getAnalogHistory(int analogPin) const {
    return isAnalogInput(analogPin) ? &analogHistories[analogPin] : nullptr;
}

std::uint64_t ofQuorbel::getAnalogReadingCount(int analogPin) const {
    return isAnalogInput(analogPin) ? analogReadings[std::size_t(analogPin)] : 0;
}

const std::list<int>* ofQuorbel::getDigitalHistory(int pin) const {
    return isPin(pin) ? &digitalHistories[pin] : nullptr;
}

double ofQuorbel::getAnalogReadingTime(int analogPin) const {
    return isAnalogInput(analogPin) ? analogTimes[analogPin] : -1;
}

double ofQuorbel::getDigitalReadingTime(int pin) const { return isPin(pin) ? digitalTimes[pin] : -1; }

const std::list<std::vector<unsigned char>>* ofQuorbel::getSysExLog() const { return &sysExLog; }

const std::list<std::string>* ofQuorbel::getStringLog() const { return &stringLog; }

// Returns a copy, unlike getSysExLog(), so it stays valid when the log changes. An empty vector
// means nothing is logged.
std::vector<unsigned char> ofQuorbel::getLastSysEx() const {
    return sysExLog.empty() ? std::vector<unsigned char>() : sysExLog.front();
}

std::string ofQuorbel::getLastString() const {
    return stringLog.empty() ? std::string() : stringLog.front();
}

std::string ofQuorbel::getFirmwareName() const { return firmwareName; }

// Both bytes should be below 128: 0x68 and 0x07 give 7 * 128 + 104 = 1000. A set top bit in lsb
// would overlap the lowest bit of msb.
int ofQuorbel::combine7bitBytes(unsigned char lsb, unsigned char msb) { return (msb << 7) | lsb; }

// The pin tables take any number: outside them, the answer for an unknown
// pin or channel.

int ofQuorbel::getCapabilityPinCount() const { return capabilityPinCount; }

bool ofQuorbel::isPinOffLimits(int pin) const {
    // No pin count means the capabilities are not known yet, and then no pin is ruled out.
    if (capabilityPinCount == 0) return false;
    if (pin < 0 || pin >= capabilityPinCount) return true;
    // One mode other than serial is enough to make the pin usable. A pin without any modes falls
    // through the loop and is off limits, like one that offers serial only.
    for (const PinCapability& c : supportedModes[pin])
        if (c.mode != MODE_SERIAL) return false;
    return true;
}

const std::vector<PinCapability>& ofQuorbel::getSupportedModes(int pin) const {
    // Returning the shared empty list keeps the reference valid for a pin outside the table.
    return isPin(pin) ? supportedModes[pin] : noModes;
}

bool ofQuorbel::supportsMode(int pin, int mode) const {
    if (!isPin(pin)) return false;
    for (const PinCapability& c : supportedModes[pin])
        if (c.mode == mode) return true;
    return false;
}

int ofQuorbel::getAnalogChannel(int pin) const { return isPin(pin) ? analogChannels[pin] : -1; }

int ofQuorbel::getPinForAnalogChannel(int channel) const {
    // Channels are checked against the size of their own table, since they are numbered apart from
    // the pins.
    return channel >= 0 && channel < int(pinsForChannel.size()) ? pinsForChannel[channel] : -1;
}

int ofQuorbel::getAnalogMappingPinCount() const { return mappingPinCount; }

int ofQuorbel::getAnalogChannelCount() const { return analogChannelCount; }

int ofQuorbel::getReportedPinMode(int pin) const { return isPin(pin) ? reportedModes[pin] : -1; }

// -1 covers both a pin outside the table and one whose state has not been reported.
long long ofQuorbel::getReportedPinState(int pin) const { return isPin(pin) ? reportedStates[pin] : -1; }
