#include "testApp.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "ofAppRunner.h"
#include "ofBitmapFont.h"
#include <firmata-client/ofFormat.h>
#include "ofGraphics.h"
#include <firmata-client/ofSerial.h>
#include <firmata-client/ofTime.h>

namespace {
// The right-hand column: left edge, first baseline and row spacing.
constexpr int COLUMN_X = 400;
constexpr int COLUMN_TOP = 20;
constexpr int ROW_SPACING = 20;
// The window's height when the column fits it.
constexpr int MIN_WINDOW_HEIGHT = 300;

int columnRows(const MonitorSetup& setup) { return setup.analogInputs + 1 + (setup.hasServo() ? 1 : 0); }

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

int testApp::windowHeight(const MonitorSetup& setup) {
    // Below the last row as much room as above the first.
    const int lastBaseline = COLUMN_TOP + ROW_SPACING * (columnRows(setup) - 1);
    return std::max(MIN_WINDOW_HEIGHT, lastBaseline + COLUMN_TOP);
}

void testApp::onSetup() {
    ofSetVerticalSync(true);
    ofSetFrameRate(60);
    ofBackground(120, 120, 120);
    // A link that fails to open shows as a board that never becomes ready;
    // the serial port logs why. A device that is not there yet (a board
    // plugged in after the start) is looked for like one that went away.
    link.open(device, baud);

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
    if (link.phase() == LinkWatch::Phase::Missing) {
        // Nothing has been opened yet: as before any board is ready, nothing
        // moves until it has appeared and settled.
        followLink();
        return;
    }
    if (link.phase() == LinkWatch::Phase::Gone) {
        followLink();
        advanceSweep();
        return;
    }
    if (!board.isReady()) {
        // Settling again after the line came back: the sweep goes on, and
        // the line is read (nothing is written) so that the board's answer,
        // or a line lost again at once, is known.
        if (resendOutputs) {
            pumpBoard();
            advanceSweep();
        }
        return;
    }
    if (!configured) {
        if (check) {
            if (!checkBoard()) return;
        } else {
            configureBoard(monitorParts(setup));
        }
        configured = true;
        // Nothing at all from the board by then is said once.
        link.expectAnswer(SILENCE_S);
    }
    exchangeWithBoard();
}

void testApp::configureBoard(const std::vector<MonitorPart>& parts) {
    // The whole configuration goes to the line with one write.
    const ofQuorbel::OutputBatch whole(board);
    outputSetUp = false;
    servoSetUp = false;
    for (const MonitorPart& part : parts) {
        if (!part.ok) continue;
        if (part.analogInput >= 0) {
            board.setAnalogReporting(part.analogInput, ANALOG_REPORT_VALUE);
            continue;
        }
        board.setPinMode(part.pin, part.mode);
        outputSetUp = outputSetUp || part.mode == MODE_OUTPUT;
        servoSetUp = servoSetUp || part.mode == MODE_SERVO;
    }
    // After the reporting switches, and only when asked for: the default
    // configuration's bytes stay as they are.
    if (samplingMs > 0) board.setSamplingInterval(samplingMs);
}

bool testApp::checkBoard() {
    if (!checkAsked) {
        // Both queries in one write; what came before is not this board's
        // answer (the client keeps its tables across a reconnection).
        survey.start();
        checkAsked = true;
    }
    if (!pumpBoard()) {
        advanceSweep();
        return false;
    }
    if (survey.update()) {
        advanceSweep();
        return false;
    }
    if (survey.state() != BoardSurvey::State::Done) {
        // No usable answer in time, whatever came: as without the check.
        printStatus("no answer to the pin queries in " + ofToString(CHECK_WAIT_S, 0) +
                    " s; setting up everything without the check");
        configureBoard(monitorParts(setup));
        return true;
    }
    const std::vector<MonitorPart> parts = checkMonitorSetup(setup, board);
    for (const MonitorPart& part : parts)
        if (!part.ok && saidLeftOut.insert(part.name).second) printStatus("left out " + part.name + ": " + part.why);
    configureBoard(parts);
    return true;
}

void testApp::exchangeWithBoard() {
    // Parse what has arrived first, so the read below reflects it.
    if (!pumpBoard()) {
        advanceSweep();
        return;
    }
    // A board that answered again after a silence is set up again from the
    // next frame on.
    if (!configured) {
        advanceSweep();
        return;
    }

    // This frame's writes go to the line with one write.
    const ofQuorbel::OutputBatch whole(board);

    // The client sends only when the value differs from the one it last
    // sent, except right after the board came back, which has forgotten.
    // A part left out of the configuration gets no writes either.
    if (outputSetUp) board.writeDigital(setup.outputPin, outputOn ? 1 : 0, resendOutputs);
    inputOn = board.readDigital(setup.inputPin) == 1;

    // Written before it is advanced, so a dragged angle goes out unchanged.
    if (servoSetUp) writeServoAngle();
    resendOutputs = false;

    advanceSweep();
}

void testApp::writeServoAngle() {
    // The client sends the analog message for pins 0..15 and the extended
    // analog message, which names the whole pin, for the pins above: the
    // standard firmware takes both, and no servo sysex.
    board.writeAnalog(setup.servoPin, int(servoAngle), resendOutputs);
}

void testApp::advanceSweep() {
    // 0.1 is added in double precision and the sum stored as a float: the
    // angle accumulates in single precision (1.0000001 after ten frames).
    // A sweep writes 0..179 once each; 180 is never written, since the
    // increment that passes 180 resets the angle in the same frame.
    servoAngle = float(double(servoAngle) + 0.1);
    if (servoAngle > 180.0) servoAngle = 0.0f;
}

bool testApp::pumpBoard() {
    followLink();
    return link.phase() == LinkWatch::Phase::Open;
}

void testApp::followLink() {
    for (const LinkWatch::News news : link.update()) {
        switch (news) {
        case LinkWatch::News::Appeared:
            printStatus(link.text(news) + "; configuring the board after the settle delay");
            break;
        case LinkWatch::News::Reopened:
            // Set up from scratch once it has settled, the outputs forced:
            // a board resets when its port opens, and forgets.
            setUpAgain();
            break;
        case LinkWatch::News::Resumed:
            // As after a replug: the board may have been reset and forgotten
            // its set-up. The link is open and the board talks, so the next
            // frame sets it up.
            setUpAgain();
            printStatus(link.text(news) + "; configuring it again");
            break;
        case LinkWatch::News::Back:
            printStatus(link.text(news) + (board.isReady() ? "" : "; configuring it after the settle delay"));
            break;
        case LinkWatch::News::Restarted:
            // Already being set up again (back after a silence, settling):
            // that set-up is the one a restarted board needs.
            if (!configured) break;
            setUpAgain();
            printStatus(link.text(news) + "; configuring it again");
            break;
        case LinkWatch::News::Answering: break;
        case LinkWatch::News::Silent:
        case LinkWatch::News::Gone:
        case LinkWatch::News::Identified:
        case LinkWatch::News::NothingAnswers: printStatus(link.text(news)); break;
        }
    }
}

void testApp::setUpAgain() {
    configured = false;
    checkAsked = false;
    resendOutputs = true;
}

void testApp::printStatus(const std::string& line) {
    std::printf("firmata-monitor: %s\n", line.c_str());
    std::fflush(stdout);
}

void testApp::onDraw() {
    ofSetColor(255, 255, 255);
    ofDrawBitmapString("Pin " + ofToString(setup.outputPin) + " OUTPUT", 20, 20);
    drawSquare(outputX, outputY, outputSize, outputOn);
    drawSquare(inputX, inputY, inputSize, inputOn);
    ofDrawBitmapString("Pin " + ofToString(setup.inputPin) + " INPUT", 150, 20);
    ofDrawBitmapString("Pin 7 PWM", 280, 20);
    ofDrawBitmapString(ofToString(pwmValue), 280, 40);

    int y = COLUMN_TOP;
    for (int i = 0; i < setup.analogInputs; ++i, y += ROW_SPACING) {
        std::string row = "Analog " + ofToString(i) + " " + ofToString(board.readAnalog(i));
        ofDrawBitmapString(row, COLUMN_X, float(y));
    }
    ofDrawBitmapString("Digital " + ofToString(setup.inputPin) + " " + ofToString(board.readDigital(setup.inputPin)),
                       COLUMN_X, float(y));
    y += ROW_SPACING;
    if (setup.hasServo())
        ofDrawBitmapString("Servo " + ofToString(setup.servoPin) + " " + ofToString(double(servoAngle), 7), COLUMN_X,
                           float(y));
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
