// The monitor's hooks driven in-process, with its board client connected to a
// pseudo-terminal that plays the board. No window: drawing is not exercised
// here (the end-to-end tests look at the real window's pixels).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DeviceLink.h"
#include "LoopbackSocket.h"
#include "PtyPair.h"
#include "SimHarness.h"
#include <firmata-client/ofFormat.h>
#include <firmata-client/ofTime.h>
#include "testApp.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A set-up monitor whose device is `device` (as the command line gives it).
std::unique_ptr<testApp> setUpMonitor(const std::string& device, bool settleDelay) {
    auto app = std::unique_ptr<testApp>(new testApp());
    app->device = device;
    app->onSetup();
    app->board.setUseSettleDelay(settleDelay);
    return app;
}

// A set-up monitor whose board is `pty`.
std::unique_ptr<testApp> setUpMonitor(const PtyPair& pty, bool settleDelay) {
    return setUpMonitor(pty.slavePath(), settleDelay);
}

const Bytes kConfiguration = {
    0xF4, 0x30, 0x01, 0xD6, 0x00,  // pin 48 output, port 6 reporting off
    0xF4, 0x08, 0x00, 0xD1, 0x01,  // pin 8 input, port 1 reporting on
    0xF4, 0x00, 0x04, 0xD0, 0x00,  // pin 0 servo, port 0 reporting off
    0xC0, 0x02, 0xC1, 0x02, 0xC2, 0x02, 0xC3, 0x02,
    0xC4, 0x02, 0xC5, 0x02, 0xC6, 0x02, 0xC7, 0x02,
};

// The servo values (pin 0) in a stream of outbound messages.
std::vector<int> servoWrites(const Bytes& out) {
    std::vector<int> values;
    for (size_t i = 0; i + 2 < out.size(); ++i) {
        if (out[i] == 0xE0) {
            values.push_back(out[i + 1] | (out[i + 2] << 7));
            i += 2;
        }
    }
    return values;
}

// Everything the monitor's client has written to `pty` so far: the client is
// made to write a marker byte last and the line is read up to it.
Bytes sentSoFar(testApp& app, const PtyPair& pty) {
    constexpr uint8_t MARKER = 0xF5;  // an undefined status byte the monitor never sends
    app.board.putByte(MARKER);
    std::optional<Bytes> out = pty.receiveUpTo(MARKER);
    if (!out) ADD_FAILURE() << "marker not received";
    return out.value_or(Bytes{});
}

size_t countDigitalMessages(const Bytes& out) {
    size_t n = 0;
    for (uint8_t b : out) n += (b == 0x96);
    return n;
}

}  // namespace

TEST(MonitorBehaviour, SetUpValues) {
    PtyPair pty;
    auto app = setUpMonitor(pty, true);
    EXPECT_FALSE(app->configured);
    EXPECT_EQ(app->outputX, 20);
    EXPECT_EQ(app->outputY, 30);
    EXPECT_EQ(app->outputSize, 100);
    EXPECT_FALSE(app->outputOn);
    EXPECT_EQ(app->inputX, 150);
    EXPECT_EQ(app->inputY, 30);
    EXPECT_EQ(app->inputSize, 100);
    EXPECT_FALSE(app->inputOn);
    EXPECT_EQ(app->pwmValue, 0);  // never assigned: zero from value-initialisation
    EXPECT_EQ(app->servoAngle, 0.0f);
}

TEST(MonitorBehaviour, NothingHappensBeforeTheBoardIsReady) {
    PtyPair pty;
    auto app = setUpMonitor(pty, true);  // the real 10 s settle delay
    pty.send({0xE3, 0x7F, 0x07});         // a reading waits on the line
    app->onMousePressed(50, 50, 0);
    app->onMouseDragged(42, 0, 0);
    for (int i = 0; i < 30; ++i) app->onUpdate();

    EXPECT_TRUE(sentSoFar(*app, pty).empty()) << "no byte may be written before ready";
    EXPECT_EQ(app->board.readAnalog(3), -1) << "the client must not be pumped before ready";
    EXPECT_FALSE(app->configured);
    EXPECT_FALSE(app->inputOn);
    EXPECT_TRUE(app->outputOn);  // presses still toggle
    EXPECT_EQ(app->servoAngle, 42.0f);  // drags still set the angle, no sweep
}

TEST(MonitorBehaviour, FirstReadyFrameSendsConfigurationThenBothWrites) {
    PtyPair pty;
    auto app = setUpMonitor(pty, false);
    pty.send({0xE3, 0x7F, 0x07});
    app->onUpdate();

    Bytes expected = kConfiguration;
    expected.insert(expected.end(), {0x96, 0x00, 0x00, 0xE0, 0x00, 0x00});
    EXPECT_EQ(sentSoFar(*app, pty), expected);
    EXPECT_TRUE(app->configured);
    EXPECT_EQ(app->board.readAnalog(3), 1023);  // pumped in the same frame

    // The configuration is sent once only.
    app->onUpdate();
    Bytes second = sentSoFar(*app, pty);
    EXPECT_EQ(second, Bytes({}));  // angle 0.1 -> still 0, nothing changes
}

TEST(MonitorBehaviour, SweepAccumulatesInSinglePrecision) {
    PtyPair pty;
    auto app = setUpMonitor(pty, false);
    for (int i = 0; i < 10; ++i) app->onUpdate();
    EXPECT_EQ(ofToString(double(app->servoAngle), 7), "1.0000001");
    for (int i = 10; i < 100; ++i) app->onUpdate();
    EXPECT_EQ(ofToString(double(app->servoAngle), 7), "10.0000019");
}

TEST(MonitorBehaviour, SweepWritesEachWholeDegreeOnceAndNever180) {
    PtyPair pty;
    auto app = setUpMonitor(pty, false);
    Bytes out;
    for (int frame = 0; frame < 1800; ++frame) {
        app->onUpdate();
        if (frame % 100 == 0) {  // keep the pty's buffer from filling up
            Bytes part = pty.received(0);
            out.insert(out.end(), part.begin(), part.end());
        }
    }
    Bytes rest = sentSoFar(*app, pty);
    out.insert(out.end(), rest.begin(), rest.end());

    std::vector<int> values = servoWrites(out);
    std::vector<int> expected;
    for (int v = 0; v <= 179; ++v) expected.push_back(v);
    EXPECT_EQ(values, expected);
    EXPECT_EQ(app->servoAngle, 0.0f) << "the 1800th increment passes 180 and resets";
}

TEST(MonitorBehaviour, PressHitTestIsInclusiveOnAllFourEdges) {
    struct Case { int x, y; bool toggles; };
    const Case cases[] = {
        {20, 30, true}, {120, 130, true}, {120, 30, true}, {20, 130, true}, {70, 80, true},
        {19, 30, false}, {121, 80, false}, {70, 131, false}, {70, 29, false},
        {200, 80, false},  // the input square does not react
    };
    PtyPair pty;
    auto app = setUpMonitor(pty, true);
    for (const Case& c : cases) {
        for (int button : {0, 1, 2}) {
            bool before = app->outputOn;
            app->onMousePressed(c.x, c.y, button);
            EXPECT_EQ(app->outputOn != before, c.toggles) << "press at (" << c.x << ", " << c.y << ") button " << button;
        }
    }
}

TEST(MonitorBehaviour, ToggleReachesTheBoardOnceAndDoublePressSendsNothing) {
    PtyPair pty;
    auto app = setUpMonitor(pty, false);
    app->onUpdate();
    sentSoFar(*app, pty);  // the configuration and first writes

    app->onMousePressed(50, 50, 0);
    app->onMousePressed(60, 60, 2);  // two presses between frames: back to off
    app->onUpdate();
    EXPECT_EQ(countDigitalMessages(sentSoFar(*app, pty)), 0u);

    app->onMousePressed(50, 50, 0);
    app->onUpdate();
    app->onUpdate();
    Bytes out = sentSoFar(*app, pty);
    ASSERT_EQ(countDigitalMessages(out), 1u);
    const Bytes on = {0x96, 0x01, 0x00};
    EXPECT_NE(std::search(out.begin(), out.end(), on.begin(), on.end()), out.end());
}

TEST(MonitorBehaviour, DragBeyond180IsWrittenOnceThenTheSweepRestarts) {
    PtyPair pty;
    auto app = setUpMonitor(pty, false);
    app->onUpdate();
    sentSoFar(*app, pty);

    app->onMouseDragged(500, 10, 0);
    app->onUpdate();
    EXPECT_EQ(servoWrites(sentSoFar(*app, pty)), std::vector<int>({500}));
    EXPECT_EQ(app->servoAngle, 0.0f);

    // A negative angle goes out as its low 14 bits (-5 is 7B 7F) and the
    // sweep climbs from there.
    app->onMouseDragged(-5, 10, 0);
    app->onUpdate();
    EXPECT_EQ(sentSoFar(*app, pty), Bytes({0xE0, 0x7B, 0x7F}));
    EXPECT_FLOAT_EQ(app->servoAngle, -4.9f);
}

TEST(MonitorBehaviour, InputIsOnOnlyWhenPin8ReadsOne) {
    PtyPair pty;
    auto app = setUpMonitor(pty, false);
    app->onUpdate();  // no report yet: the client answers -1 for pin 8
    EXPECT_EQ(app->board.readDigital(8), -1);
    EXPECT_FALSE(app->inputOn);

    pty.send({0x91, 0x01, 0x00});  // port 1, pin 8 high
    app->onUpdate();
    EXPECT_TRUE(app->inputOn);

    pty.send({0x91, 0x00, 0x00});
    app->onUpdate();
    EXPECT_FALSE(app->inputOn);
}

namespace {
// Runs `frames` updates with standard output captured; answers the output.
std::string updatesSaying(testApp& app, int frames) {
    testing::internal::CaptureStdout();
    for (int i = 0; i < frames; ++i) app.onUpdate();
    return testing::internal::GetCapturedStdout();
}
}  // namespace

TEST(MonitorBehaviour, ABoardThatGoesAwayIsAwaitedQuietlyAndSetUpAgainWhenItReturns) {
    ofManualClock clock;  // the looks for the device, a second apart
    auto first = std::make_unique<PtyPair>();
    DeviceLink device(first->slavePath());
    testing::internal::CaptureStdout();
    auto app = setUpMonitor(device.path(), false);
    testing::internal::GetCapturedStdout();
    // The board announces itself: protocol 2.5, firmware "Ab" 2.5.
    first->send({0xF9, 0x02, 0x05, 0xF0, 0x79, 0x02, 0x05, 0x41, 0x00, 0x62, 0x00, 0xF7});
    std::string said = updatesSaying(*app, 1);
    EXPECT_EQ(said, "firmata-monitor: board identified: firmware Ab 2.5, protocol 2.5\n");
    app->onMousePressed(50, 50, 0);
    EXPECT_EQ(updatesSaying(*app, 5), "");  // the identification is said once
    sentSoFar(*app, *first);

    // Unplugged: the failed read logs as always, the monitor says once that
    // the board is gone, and then neither reads nor writes the dead line.
    device.remove();
    first->hangUp();
    said = updatesSaying(*app, 60);
    EXPECT_EQ(said, "OF_ERROR: ofSerial: trouble reading from port\n"
                    "firmata-monitor: the board on " + device.path() +
                        " is gone; waiting for it to come back\n");
    // The display goes on: the toggle and the sweep still work.
    const float angle = app->servoAngle;
    app->onMousePressed(50, 50, 0);
    app->onMousePressed(50, 50, 0);
    EXPECT_EQ(updatesSaying(*app, 10), "");
    EXPECT_GT(app->servoAngle, angle);
    EXPECT_TRUE(app->outputOn);

    // Plugged in again, at the same name: the next look, a second after the
    // board went away, opens the device again, without the device listing.
    PtyPair second;
    device.pointTo(second.slavePath());
    clock.advanceMillis(999);
    EXPECT_EQ(updatesSaying(*app, 3), "") << "looked before the second was up";
    // A device that opens is not a board: nothing is said yet.
    clock.advanceMillis(1);
    EXPECT_EQ(updatesSaying(*app, 1), "");

    // The next ready frame configures the board again and sends the outputs'
    // current values, though the client had sent them to the first board;
    // what the board sent says that it is back.
    second.send({0xE3, 0x11, 0x00});
    const int written = int(app->servoAngle);
    EXPECT_EQ(updatesSaying(*app, 1), "firmata-monitor: the board on " + device.path() + " is back\n");
    Bytes expected = kConfiguration;
    expected.insert(expected.end(), {0x96, 0x01, 0x00, 0xE0, uint8_t(written & 0x7F), uint8_t(written >> 7)});
    EXPECT_EQ(sentSoFar(*app, second), expected);
    EXPECT_EQ(app->board.readAnalog(3), 0x11);
    EXPECT_TRUE(app->configured);
}

TEST(MonitorBehaviour, ADeviceMissingAtTheStartIsLookedForAndSetUpAfterTheSettleDelay) {
    ofManualClock clock;
    DeviceLink device;  // no board behind the name yet
    testing::internal::CaptureStdout();
    auto app = setUpMonitor(device.path(), true);
    const std::string start = testing::internal::GetCapturedStdout();
    EXPECT_NE(start.find("OF_ERROR: ofSerial: unable to open port\n"), std::string::npos) << start;

    // Looked for about once a second, quietly; nothing moves meanwhile.
    for (int ms = 0; ms < 3000; ms += 100) {
        clock.advanceMillis(100);
        EXPECT_EQ(updatesSaying(*app, 1), "") << "at " << ms + 100 << " ms";
    }
    EXPECT_EQ(app->servoAngle, 0.0f);

    // Plugged in 3 s after the start: the next look opens it and says so.
    PtyPair pty;
    device.pointTo(pty.slavePath());
    clock.advanceMillis(1000);
    EXPECT_EQ(updatesSaying(*app, 1), "firmata-monitor: " + device.path() +
                                          " has appeared; configuring the board after the settle delay\n");

    // The settle delay counts from there: nothing is sent for 10 s, then the
    // first ready frame configures the board and writes both outputs.
    clock.advanceMillis(10000);
    EXPECT_EQ(updatesSaying(*app, 3), "");
    EXPECT_FALSE(app->configured);
    EXPECT_EQ(sentSoFar(*app, pty), Bytes{});
    clock.advanceMillis(1);
    app->onUpdate();
    EXPECT_TRUE(app->configured);
    Bytes expected = kConfiguration;
    expected.insert(expected.end(), {0x96, 0x00, 0x00, 0xE0, 0x00, 0x00});
    EXPECT_EQ(sentSoFar(*app, pty), expected);
}

TEST(MonitorBehaviour, ASilentBoardIsSaidOnceFiveSecondsAfterTheConfiguration) {
    struct Case {
        const char* what;
        Bytes board;         // what the board sends before the configuration
        std::string said;    // the monitor's line 5 s after it, "" for none
    };
    ofManualClock clock;
    DeviceLink device;
    const Case cases[] = {
        {"silent", {}, "firmata-monitor: nothing answers on " + device.path() +
                           ": check the baud rate (57600), that the board runs Firmata, and what `firmata-probe " +
                           device.path() + "` says\n"},
        // Any byte at all: the board talks, even if nothing is understood.
        {"one stray byte", {0x42}, ""},
    };
    for (const Case& c : cases) {
        PtyPair pty;
        device.pointTo(pty.slavePath());
        testing::internal::CaptureStdout();
        auto app = setUpMonitor(device.path(), false);
        testing::internal::GetCapturedStdout();
        if (!c.board.empty()) pty.send(c.board);
        app->onUpdate();  // configures
        ASSERT_TRUE(app->configured) << c.what;
        clock.advanceMillis(4999);
        EXPECT_EQ(updatesSaying(*app, 3), "") << c.what << ": too early";
        clock.advanceMillis(1);
        EXPECT_EQ(updatesSaying(*app, 1), c.said) << c.what;
        clock.advanceMillis(60000);
        EXPECT_EQ(updatesSaying(*app, 3), "") << c.what << ": said twice";
        // Nothing was sent to ask: only the configuration and the outputs
        // (the sweep has not reached 1 degree).
        Bytes expected = kConfiguration;
        expected.insert(expected.end(), {0x96, 0x00, 0x00, 0xE0, 0x00, 0x00});
        EXPECT_EQ(sentSoFar(*app, pty), expected) << c.what;
    }
}

// A silent board on the network: the line names no baud rate, which does
// not apply there, and the probe's command takes none.
TEST(MonitorBehaviour, ASilentNetworkBoardIsSaidWithoutABaudRate) {
    ofManualClock clock;
    LoopbackListener board;
    const std::string name = "tcp://127.0.0.1:" + std::to_string(board.port());
    testing::internal::CaptureStdout();
    auto app = setUpMonitor(name, false);
    app->baud = 115200;
    testing::internal::GetCapturedStdout();
    const LoopbackSocket connection = board.accept(5000);
    ASSERT_GE(connection.fd(), 0);
    for (int i = 0; i < 100 && !app->configured; ++i) {
        app->onUpdate();
        ofSleepMillis(10);
    }
    ASSERT_TRUE(app->configured);
    clock.advanceMillis(5000);
    EXPECT_EQ(updatesSaying(*app, 1), "firmata-monitor: nothing answers on " + name +
                                          ": check that the board runs Firmata, and what `firmata-probe " + name +
                                          "` says\n");
}

// The first ready frame with other pins: the configuration and the first
// writes name the set-up's pins; without a servo nothing is sent for one,
// and a servo above pin 15 (beyond an analog message's nibble) is written
// with the extended analog message, which names the whole pin.
TEST(MonitorBehaviour, FirstReadyFrameFollowsThePinsOfTheSetUp) {
    struct Case {
        int output, input, servo, analog;
        Bytes firstFrame;
    };
    const Bytes reportingOf6 = {0xC0, 0x02, 0xC1, 0x02, 0xC2, 0x02, 0xC3, 0x02, 0xC4, 0x02, 0xC5, 0x02};
    Bytes reportingOf16;
    for (uint8_t a = 0; a < 16; ++a) reportingOf16.insert(reportingOf16.end(), {uint8_t(0xC0 | a), 0x02});
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const Case cases[] = {
        {13, 2, 9, 6,
         join({{0xF4, 0x0D, 0x01, 0xD1, 0x00, 0xF4, 0x02, 0x00, 0xD0, 0x01, 0xF4, 0x09, 0x04, 0xD1, 0x00}, reportingOf6,
               {0x91, 0x00, 0x00, 0xE9, 0x00, 0x00}})},
        {48, 8, MonitorSetup::NO_SERVO, 0,
         {0xF4, 0x30, 0x01, 0xD6, 0x00, 0xF4, 0x08, 0x00, 0xD1, 0x01, 0x96, 0x00, 0x00}},
        {5, 6, 40, 16,
         join({{0xF4, 0x05, 0x01, 0xD0, 0x00, 0xF4, 0x06, 0x00, 0xD0, 0x01, 0xF4, 0x28, 0x04, 0xD5, 0x00}, reportingOf16,
               {0x90, 0x00, 0x00, 0xF0, 0x6F, 0x28, 0x00, 0x00, 0xF7}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("servo " + std::to_string(c.servo));
        PtyPair pty;
        auto app = std::unique_ptr<testApp>(new testApp());
        app->device = pty.slavePath();
        app->setup.outputPin = c.output;
        app->setup.inputPin = c.input;
        app->setup.servoPin = c.servo;
        app->setup.analogInputs = c.analog;
        app->onSetup();
        app->board.setUseSettleDelay(false);
        app->onUpdate();
        EXPECT_EQ(sentSoFar(*app, pty), c.firstFrame);

        // Fifteen frames sweep 1.5 degrees: one more servo write, if any.
        for (int i = 0; i < 15; ++i) app->onUpdate();
        const Bytes later = sentSoFar(*app, pty);
        if (c.servo == MonitorSetup::NO_SERVO) EXPECT_EQ(later, Bytes{});
        else if (c.servo < 16) EXPECT_EQ(later, (Bytes{uint8_t(0xE0 | c.servo), 0x01, 0x00}));
        else EXPECT_EQ(later, (Bytes{0xF0, 0x6F, uint8_t(c.servo), 0x01, 0x00, 0xF7}));
    }
}

// --sampling: the interval goes out once per configuration, right after the
// reporting switches and before the first writes; without it the
// configuration is the same bytes as ever.
TEST(MonitorBehaviour, TheSamplingIntervalFollowsTheReportingSwitches) {
    struct Case {
        int samplingMs;
        Bytes afterReporting;
    };
    const Case cases[] = {
        {0, {}},
        {100, {0xF0, 0x7A, 0x64, 0x00, 0xF7}},
        {1, {0xF0, 0x7A, 0x01, 0x00, 0xF7}},
        {16383, {0xF0, 0x7A, 0x7F, 0x7F, 0xF7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("sampling " + std::to_string(c.samplingMs));
        PtyPair pty;
        auto app = std::unique_ptr<testApp>(new testApp());
        app->device = pty.slavePath();
        app->samplingMs = c.samplingMs;
        app->onSetup();
        app->board.setUseSettleDelay(false);
        app->onUpdate();
        Bytes expected = kConfiguration;
        expected.insert(expected.end(), c.afterReporting.begin(), c.afterReporting.end());
        expected.insert(expected.end(), {0x96, 0x00, 0x00, 0xE0, 0x00, 0x00});
        EXPECT_EQ(sentSoFar(*app, pty), expected);
        for (int i = 0; i < 15; ++i) app->onUpdate();
        EXPECT_EQ(sentSoFar(*app, pty), (Bytes{0xE0, 0x01, 0x00})) << "the interval is sent once";
    }
}

// A servo above pin 15 on the simulated board, which answers as the
// standard firmware: the sweep reaches the pin (the firmware drops the old
// servo sysex), as the board's own pin state reply confirms.
TEST(MonitorBehaviour, AServoAbove15SweepsOnTheSimulatedBoard) {
    SimProcess sim({});
    ASSERT_FALSE(sim.slavePath().empty());
    auto app = std::unique_ptr<testApp>(new testApp());
    app->device = sim.slavePath();
    app->setup.servoPin = 20;
    testing::internal::CaptureStdout();  // the device listing
    app->onSetup();
    testing::internal::GetCapturedStdout();
    app->board.setUseSettleDelay(false);
    // 100 frames sweep 0 to 9.9 degrees: whole degrees 0..9 are written.
    for (int frame = 0; frame < 100; ++frame) {
        app->onUpdate();
        ofSleepMillis(2);
    }
    EXPECT_FALSE(sim.waitLine("] pin 20 mode SERVO").empty());
    for (int degree = 0; degree <= 9; ++degree) {
        const std::string line = "] servo 20 = " + std::to_string(degree) + " (";
        EXPECT_FALSE(sim.waitLine(line).empty()) << line;
    }
    for (const std::string& line : sim.lines()) EXPECT_EQ(line.find("ignored"), std::string::npos) << line;

    app->board.requestPinState(20);
    const double until = ofGetElapsedTimef() + 5.0;
    while (app->board.getReportedPinState(20) < 0 && ofGetElapsedTimef() < until) {
        app->board.update();
        ofSleepMillis(5);
    }
    EXPECT_EQ(app->board.getReportedPinMode(20), MODE_SERVO);
    EXPECT_EQ(app->board.getReportedPinState(20), 9);
}

namespace {
// A monitor with the check on, its board `pty`, no settle delay.
std::unique_ptr<testApp> checkingMonitor(const PtyPair& pty, const MonitorSetup& setup) {
    auto app = std::unique_ptr<testApp>(new testApp());
    app->device = pty.slavePath();
    app->setup = setup;
    app->check = true;
    app->onSetup();
    app->board.setUseSettleDelay(false);
    return app;
}
}  // namespace

// --check: the first ready frame asks the two pin queries and nothing else;
// nothing more goes out until both answers are in; then only the parts the
// board can do are set up and written. The board here has four pins: 0
// SERIAL, 1 and 2 digital, 3 analog channel 0.
TEST(MonitorBehaviour, CheckAsksFirstThenSetsUpOnlyWhatTheBoardCanDo) {
    PtyPair pty;
    MonitorSetup setup;
    setup.outputPin = 1;
    setup.inputPin = 2;
    setup.servoPin = 0;
    setup.analogInputs = 2;
    auto app = checkingMonitor(pty, setup);
    app->onUpdate();
    EXPECT_EQ(sentSoFar(*app, pty), (Bytes{0xF0, 0x6B, 0xF7, 0xF0, 0x69, 0xF7}));
    for (int i = 0; i < 5; ++i) app->onUpdate();
    EXPECT_EQ(sentSoFar(*app, pty), Bytes{}) << "nothing while the answers are missing";
    EXPECT_FALSE(app->configured);
    EXPECT_GT(app->servoAngle, 0.0f) << "the sweep goes on on screen";

    pty.send({0xF0, 0x6C, 0x0A, 0x01, 0x7F, 0x00, 0x01, 0x01, 0x01, 0x7F, 0x00, 0x01, 0x01, 0x01, 0x7F, 0x02, 0x0A,
              0x7F, 0xF7});
    app->onUpdate();
    EXPECT_EQ(sentSoFar(*app, pty), Bytes{}) << "the mapping is still missing";
    pty.send({0xF0, 0x6A, 0x7F, 0x7F, 0x7F, 0x00, 0xF7});
    app->onUpdate();
    EXPECT_TRUE(app->configured);
    // Pin 1 output, pin 2 input, analog input 0; pin 1 written 0. No servo
    // on the serial pin 0, no analog input 1 (no pin has channel 1).
    EXPECT_EQ(sentSoFar(*app, pty),
              (Bytes{0xF4, 0x01, 0x01, 0xD0, 0x00, 0xF4, 0x02, 0x00, 0xD0, 0x01, 0xC0, 0x02, 0x90, 0x00, 0x00}));
    app->onMousePressed(50, 50, 0);
    for (int i = 0; i < 30; ++i) app->onUpdate();
    EXPECT_EQ(sentSoFar(*app, pty), (Bytes{0x90, 0x02, 0x00})) << "the toggle, and no servo write";
}

// Without both answers within the check's wait, the whole set-up goes out,
// as without the check.
TEST(MonitorBehaviour, CheckWithoutAnswersSetsUpEverythingAfterItsWait) {
    PtyPair pty;
    auto app = checkingMonitor(pty, MonitorSetup{});
    const double start = ofGetElapsedTimef();
    app->onUpdate();
    EXPECT_EQ(sentSoFar(*app, pty), (Bytes{0xF0, 0x6B, 0xF7, 0xF0, 0x69, 0xF7}));
    while (!app->configured && ofGetElapsedTimef() - start < testApp::CHECK_WAIT_S + 2) {
        app->onUpdate();
        ofSleepMillis(16);
    }
    ASSERT_TRUE(app->configured);
    EXPECT_GE(ofGetElapsedTimef() - start, testApp::CHECK_WAIT_S);
    // Then the first writes: pin 48, and the servo at the angle the sweep
    // reached on screen meanwhile.
    Bytes expected = kConfiguration;
    expected.insert(expected.end(), {0x96, 0x00, 0x00, 0xE0});
    const Bytes sent = sentSoFar(*app, pty);
    ASSERT_GE(sent.size(), expected.size());
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + long(expected.size())), expected);
}

// A board that comes back is checked anew: the first ready frame after its
// return asks the two queries again and sends nothing else until the new
// answers are in, and the set-up follows them, though the client still
// holds the tables of the board that was there before. The first board has
// four pins (0 SERIAL, 1 and 2 digital, 3 analog channel 0); the second,
// flashed anew, lists pin 0 as SERVO too.
TEST(MonitorBehaviour, CheckOnABoardThatComesBackWaitsForItsNewAnswers) {
    ofManualClock clock;  // the looks for the device, a second apart
    auto first = std::make_unique<PtyPair>();
    DeviceLink device(first->slavePath());
    MonitorSetup setup;
    setup.outputPin = 1;
    setup.inputPin = 2;
    setup.servoPin = 0;
    setup.analogInputs = 1;
    auto app = std::unique_ptr<testApp>(new testApp());
    app->device = device.path();
    app->setup = setup;
    app->check = true;
    testing::internal::CaptureStdout();
    app->onSetup();
    testing::internal::GetCapturedStdout();
    app->board.setUseSettleDelay(false);
    const Bytes queries = {0xF0, 0x6B, 0xF7, 0xF0, 0x69, 0xF7};
    const Bytes mapping = {0xF0, 0x6A, 0x7F, 0x7F, 0x7F, 0x00, 0xF7};

    updatesSaying(*app, 1);
    EXPECT_EQ(sentSoFar(*app, *first), queries);
    first->send({0xF0, 0x6C, 0x0A, 0x01, 0x7F, 0x00, 0x01, 0x01, 0x01, 0x7F, 0x00, 0x01, 0x01, 0x01, 0x7F, 0x02,
                 0x0A, 0x7F, 0xF7});
    first->send(mapping);
    updatesSaying(*app, 1);
    ASSERT_TRUE(app->configured);
    EXPECT_EQ(sentSoFar(*app, *first),
              (Bytes{0xF4, 0x01, 0x01, 0xD0, 0x00, 0xF4, 0x02, 0x00, 0xD0, 0x01, 0xC0, 0x02, 0x90, 0x00, 0x00}));

    device.remove();
    first->hangUp();
    updatesSaying(*app, 60);
    PtyPair second;
    device.pointTo(second.slavePath());
    clock.advanceMillis(1000);
    EXPECT_EQ(updatesSaying(*app, 1), "");

    updatesSaying(*app, 5);
    EXPECT_EQ(sentSoFar(*app, second), queries) << "set up from the tables of the board that was there before";
    EXPECT_FALSE(app->configured);
    second.send({0xF0, 0x6C, 0x0A, 0x01, 0x04, 0x0E, 0x7F, 0x00, 0x01, 0x01, 0x01, 0x7F, 0x00, 0x01, 0x01, 0x01, 0x7F,
                 0x02, 0x0A, 0x7F, 0xF7});
    second.send(mapping);
    // The answers are the board back.
    ASSERT_NE(updatesSaying(*app, 1).find(" is back\n"), std::string::npos);
    ASSERT_TRUE(app->configured);
    // Now with the servo on pin 0 (port 0's reporting, which the client
    // already holds on, is not sent again), then the outputs' current
    // values, forced.
    const Bytes sent = sentSoFar(*app, second);
    const Bytes setUp = {0xF4, 0x01, 0x01, 0xF4, 0x02, 0x00, 0xD0, 0x01, 0xF4, 0x00,
                         0x04, 0xC0, 0x02, 0x90, 0x00, 0x00, 0xE0};
    ASSERT_GE(sent.size(), setUp.size());
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + long(setUp.size())), setUp);
}
