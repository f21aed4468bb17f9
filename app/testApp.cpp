#include "testApp.h"

#include <cstdio>
#include <string>

#include "ofAppRunner.h"
#include "ofBitmapFont.h"
#include <firmata-client/ofFormat.h>
#include "ofGraphics.h"
#include <firmata-client/ofSerial.h>
#include <firmata-client/ofTime.h>

namespace {
constexpr int OUTPUT_PIN = 48;
constexpr int INPUT_PIN = 8;
constexpr int SERVO_PIN = 0;
constexpr int ANALOG_INPUTS = 8;

// The reporting value that the monitor sends for its analog inputs. It is 2
// (the number MODE_ANALOG also has), not REPORT_ON.
constexpr int ANALOG_REPORT_VALUE = 2;

// Draws a square black, outlined white, with a white cross when `on`.
void drawSquare(int x, int y, int size, bool on) {
    ofFill();
    ofSetHexColor(0x000000);
    ofRect(float(x), float(y), float(size), float(size));
    ofSetColor(255, 255, 255);
    ofNoFill();
    ofRect(float(x), float(y), float(size), float(size));
    if (on) {
        ofLine(float(x), float(y), float(x + size), float(y + size));
        ofLine(float(x + size), float(y), float(x), float(y + size));
    }
}
}  // namespace

void testApp::onSetup() {
    ofSetVerticalSync(true);
    ofSetFrameRate(60);
    ofBackground(120, 120, 120);

    // A link that fails to open shows as a board that never becomes ready;
    // the serial port logs why. A device that is not there yet (a board
    // plugged in after the start) is looked for like one that went away.
    if (!board.connect(device, baud) && board.getLinkOpenProblem() == ofSerialOpenProblem::missing) {
        deviceAwaited = true;
        nextLookAt = ofGetElapsedTimef() + RECONNECT_INTERVAL_S;
    }

    configured = false;
    outputX = 20;
    outputY = 30;
    outputSize = 100;
    outputOn = false;
    inputX = 150;
    inputY = 30;
    inputSize = 100;
    inputOn = false;
    servoAngle = 0.0f;
}

void testApp::onUpdate() {
    if (deviceAwaited) {
        // Nothing has been opened yet: as before any board is ready, nothing
        // moves until it has appeared and settled.
        if (deviceOpened()) {
            deviceAwaited = false;
            printStatus(ofSerialDevicePath(device) + " has appeared; configuring the board after the settle delay");
        }
        return;
    }
    if (boardGone) {
        lookForBoard();
        advanceSweep();
        return;
    }
    if (!board.isReady()) {
        // Settling again after the board came back: the sweep goes on.
        if (resendOutputs) advanceSweep();
        return;
    }
    if (!configured) {
        configureBoard();
        configured = true;
        configuredAt = ofGetElapsedTimef();
        silenceChecked = false;
    }
    exchangeWithBoard();
}

void testApp::configureBoard() {
    board.setPinMode(OUTPUT_PIN, MODE_OUTPUT);
    board.setPinMode(INPUT_PIN, MODE_INPUT);
    board.setPinMode(SERVO_PIN, MODE_SERVO);
    for (int i = 0; i < ANALOG_INPUTS; ++i) board.setAnalogReporting(i, ANALOG_REPORT_VALUE);
}

void testApp::exchangeWithBoard() {
    // Parse what has arrived first, so the read below reflects it.
    board.update();
    if (board.isLinkLost()) {
        boardWentAway();
        advanceSweep();
        return;
    }
    reportIdentity();
    reportSilence();

    // The client sends only when the value differs from the one it last
    // sent, except right after the board came back, which has forgotten.
    board.writeDigital(OUTPUT_PIN, outputOn ? 1 : 0, resendOutputs);
    inputOn = board.readDigital(INPUT_PIN) == 1;

    // Written before it is advanced, so a dragged angle goes out unchanged.
    board.writeAnalog(SERVO_PIN, int(servoAngle), resendOutputs);
    resendOutputs = false;

    advanceSweep();
}

void testApp::advanceSweep() {
    // 0.1 is added in double precision and the sum stored as a float: the
    // angle accumulates in single precision (1.0000001 after ten frames).
    // A sweep writes 0..179 once each; 180 is never written, since the
    // increment that passes 180 resets the angle in the same frame.
    servoAngle = float(double(servoAngle) + 0.1);
    if (servoAngle > 180.0) servoAngle = 0.0f;
}

void testApp::reportIdentity() {
    if (identified || !board.isInitialized()) return;
    identified = true;
    printStatus("board identified: firmware " + board.getFirmwareName() + " " +
                ofToString(board.getFirmwareMajor()) + "." + ofToString(board.getFirmwareMinor()) +
                ", protocol " + ofToString(board.getProtocolMajor()) + "." +
                ofToString(board.getProtocolMinor()));
}

void testApp::reportSilence() {
    if (silenceChecked || ofGetElapsedTimef() - configuredAt < SILENCE_S) return;
    silenceChecked = true;
    if (board.getBytesReceived() > 0) return;
    const std::string path = ofSerialDevicePath(device);
    const std::string probe = "firmata-probe " + path + (baud == 57600 ? "" : " --baud " + ofToString(baud));
    printStatus("nothing answers on " + path + ": check the baud rate (" + ofToString(baud) +
                "), that the board runs Firmata, and what `" + probe + "` says");
}

void testApp::boardWentAway() {
    // Closing at once also frees the device for the system to hand out
    // again under the same name when the board is plugged back in.
    board.disconnect();
    boardGone = true;
    nextLookAt = ofGetElapsedTimef() + RECONNECT_INTERVAL_S;
    printStatus("the board on " + ofSerialDevicePath(device) + " is gone; waiting for it to come back");
}

bool testApp::deviceOpened() {
    const double now = ofGetElapsedTimef();
    if (now < nextLookAt) return false;
    nextLookAt = now + RECONNECT_INTERVAL_S;
    if (!ofSerialDevicePresent(device)) return false;
    // A device that is there but cannot be opened is logged by the port.
    return board.reconnect(device, baud);
}

void testApp::lookForBoard() {
    if (!deviceOpened()) return;
    boardGone = false;
    configured = false;
    resendOutputs = true;
    identified = false;
    printStatus("the board on " + ofSerialDevicePath(device) + " is back; configuring it after the settle delay");
}

void testApp::printStatus(const std::string& line) {
    std::printf("firmata-monitor: %s\n", line.c_str());
    std::fflush(stdout);
}

void testApp::onDraw() {
    ofSetColor(255, 255, 255);
    ofDrawBitmapString("Pin 48 OUTPUT", 20, 20);
    drawSquare(outputX, outputY, outputSize, outputOn);
    drawSquare(inputX, inputY, inputSize, inputOn);
    ofDrawBitmapString("Pin 8 INPUT", 150, 20);
    ofDrawBitmapString("Pin 7 PWM", 280, 20);
    ofDrawBitmapString(ofToString(pwmValue), 280, 40);

    for (int i = 0; i < ANALOG_INPUTS; ++i) {
        std::string row = "Analog " + ofToString(i) + " " + ofToString(board.readAnalog(i));
        ofDrawBitmapString(row, 400, float(20 + 20 * i));
    }
    ofDrawBitmapString("Digital " + ofToString(INPUT_PIN) + " " + ofToString(board.readDigital(INPUT_PIN)), 400, 180);
    ofDrawBitmapString("Servo " + ofToString(SERVO_PIN) + " " + ofToString(double(servoAngle), 7), 400, 200);
}

void testApp::onMouseDragged(int x, int /*y*/, int /*button*/) { servoAngle = float(x); }

void testApp::onMousePressed(int x, int y, int /*button*/) {
    if (x >= outputX && x <= outputX + outputSize && y >= outputY && y <= outputY + outputSize) {
        outputOn = !outputOn;
    }
}

void testApp::onWindowResized(int /*width*/, int /*height*/) {}
void testApp::onKeyPressed(int /*key*/) {}
void testApp::onKeyReleased(int /*key*/) {}
void testApp::onMouseMoved(int /*x*/, int /*y*/) {}
void testApp::onMouseReleased(int /*x*/, int /*y*/, int /*button*/) {}
