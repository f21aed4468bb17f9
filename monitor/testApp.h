#pragma once
// testApp: the monitor and test panel for one Firmata board.
//
// The frame calls the hooks (see ofBaseApp.h). onSetup opens the link to
// `device` at `baud` ("COM2" at 57600 unless the entry was given others);
// once the board client answers ready (the link is open and its settle delay
// has passed) the first update sends the one-time pin configuration, and
// every update then exchanges messages with the board. The pins are those
// of `setup` (MonitorSetup.h), by default:
//
//   pin 48       digital output, switched by a press in the output square
//   pin 8        digital input, shown in the input square and as a number
//   pin 0        servo, swept 0..179 degrees and set by dragging (x = angle),
//                written with ofQuorbel::writeAnalog (on any pin the board
//                lists as SERVO)
//   analog 0..7  shown as numbers
//
// With `check` (--check), the first ready frame asks the board for its pin
// capabilities and analog mapping instead of configuring it. The frames
// after it pump the client (nothing else is written, the sweep goes on on
// screen) until both answers are in the client's tables; then only the parts
// of the set-up that the board can do are sent (MonitorCheck.h), and each
// part left out is said once on the console with its reason. Without both
// answers within CHECK_WAIT_S seconds the whole set-up is sent, as without
// the check, and the console says so. A part left out gets no writes. After
// the board went away and came back the queries go out again and the check
// waits for their answers as at the start: the client's tables still hold
// the answers of the board that was there before, which may have been
// replaced or flashed anew meanwhile.
//
// The labels and the right-hand column name the pins of `setup`: the column
// holds one row per analog input, then the input pin's row and, unless
// there is no servo, the servo's row, 20 pixels apart from y = 20. A window
// of windowHeight(setup) pixels holds them all.
//
// onDraw only reads this state and the client's values.
//
// A board that goes away. When a read finds the line lost (unplugged, the
// far end hung up), the monitor closes the link, says once on the console
// that the board on the device is gone, and stops pumping and writing. About
// once a second it looks for the device, quietly while it is absent, and
// opens it again when it is there (without the device listing). Then it
// starts over as set-up did: the settle delay, the pin configuration (a
// board resets when its port is opened, and forgets it), and the current
// output values sent again even though the client sent them before. The
// window keeps drawing meanwhile with the last values the board reported;
// the toggle and the sweep go on on screen.
//
// A device that is missing at the start. After the port's one "unable to
// open port" line the monitor looks for it about once a second, quietly, as
// for a board that went away; when it appears it opens it, says so, and
// starts as set-up would have: the settle delay, then the configuration.
// Until then nothing moves (the sweep starts with the first ready frame).
// A device that is there but cannot be opened (in use, no permission) is
// not looked for again: the port has said why. (One that appears but cannot
// be opened is logged by the port at each look, as for a lost board.)
//
// A board that never answers. When not one byte has arrived SILENCE_S
// seconds after a configuration (wrong baud rate, no Firmata on the board),
// the console says once what to check. Nothing is sent to ask: the line
// carries only what the monitor always sends.
//
// The looks for a missing or gone device, the liveness below and the
// console lines about them are LinkWatch's (session/LinkWatch.h), in the
// monitor's words; what to set up again is the monitor's.
//
// Liveness, from the client's link state (ofQuorbel.h), which the monitor
// learns only from what the board sends (its announcement, then the
// reports its configuration switches on); it never asks. A board that
// answered and then sends nothing for the client's silence time while its
// analog inputs report is said once to be silent ("the board on DEVICE is
// silent; ..."); on the network the client meanwhile makes a new connection
// every few seconds. When it answers again it is back ("... is back;
// configuring it again") and is configured again from the next frame, as
// after a replug, outputs forced. After the board went away, the device or
// connection that opens again is read (never written) during the settle
// delay, and the board is said to be back only when it answers: a line
// that opens is not a board. A line that opens and is lost again before
// the board answered (a network server with nothing behind it) is the same
// loss: "gone" is not said again, and the port says its read and write
// errors once. A board that announces itself a second time on the same
// line has restarted (a reset button, a watchdog) and forgotten its set-up:
// "the board on DEVICE has restarted; configuring it again", and the next
// frame configures it, outputs forced.
//
// Console status lines, one each, plain standard output like the device
// listing: the device has appeared, nothing answers on it, the board
// identified itself (firmware name and version, protocol version: said when
// the board announces itself, which it does when it starts, so not for a
// board that was already running when the port opened), the board is gone,
// silent, back. Nothing per frame.
//
// Writes: the configuration goes to the line with one write, and so do a
// frame's output writes (ofQuorbel::OutputBatch); the bytes are those the
// commands make one by one.
//
// The object must be created value-initialised (`new testApp()`), as the
// entry does: there is no constructor of its own, so every member below that
// set-up does not assign (pwmValue) starts, and stays, zero.

#include <set>
#include <string>
#include <vector>

#include "BoardSurvey.h"
#include "LinkWatch.h"
#include "MonitorCheck.h"
#include "MonitorSetup.h"
#include "ofBaseApp.h"
#include <firmata-client/ofQuorbel.h>

class testApp : public ofBaseApp {
public:
    void onSetup() override;
    void onUpdate() override;
    void onDraw() override;

    void onWindowResized(int width, int height) override;
    void onKeyPressed(int key) override;
    void onKeyReleased(int key) override;
    void onMouseMoved(int x, int y) override;
    // Sets the servo angle to x; y and the button are ignored.
    void onMouseDragged(int x, int y, int button) override;
    // Toggles the output when (x, y) lies in the output square, bounds
    // included; any button.
    void onMousePressed(int x, int y, int button) override;
    using ofBaseApp::onMouseReleased;  // the no-argument form stays the base's
    void onMouseReleased(int x, int y, int button) override;

    // The application's state is public so that a test can look at it
    // between hooks; only the hooks change it.
    ofQuorbel board;   // the board client; lives as long as the application

    bool configured;   // the one-time pin configuration has been sent
    int outputX;       // output square: left edge, top edge, side (pixels)
    int outputY;
    int outputSize;
    bool outputOn;     // what is written to pin 48 (true: 1, false: 0)
    int inputX;        // input square: left edge, top edge, side (pixels)
    int inputY;
    int inputSize;
    bool inputOn;      // pin 8 read exactly 1 in the last exchange
    int pwmValue;      // shown under "Pin 7 PWM"; nothing assigns it
    float servoAngle;  // degrees; its integer part is written to pin 0

    // The serial device and line speed that set-up connects to, and the
    // pins; the entry sets them from the command line before the run.
    std::string device = "COM2";
    int baud = 57600;
    MonitorSetup setup;
    // Check the board's pins before the configuration (see above).
    bool check = false;
    // The sampling interval (ms) sent with every configuration, after the
    // reporting switches; 0: none is sent (the board keeps its own).
    int samplingMs = 0;

    // The window's height for `setup`: 300 pixels, taller only when the
    // column's rows need it (the window is always 800 pixels wide).
    static int windowHeight(const MonitorSetup& setup);

    // Seconds between looks for a device that is missing or has gone away.
    static constexpr double RECONNECT_INTERVAL_S = LinkWatch::RETRY_SECONDS;
    // Seconds after the configuration before a board that has sent nothing
    // is said to be silent.
    static constexpr double SILENCE_S = 5.0;
    // Seconds the check waits for the board's answers.
    static constexpr double CHECK_WAIT_S = 5.0;

private:
    // Sends the set-up of the parts that are ok, in their order.
    void configureBoard(const std::vector<MonitorPart>& parts);
    // The check, one frame of it; true once the board is configured.
    bool checkBoard();
    void exchangeWithBoard();
    void writeServoAngle();
    void advanceSweep();
    // Pumps the client and says what the link's life brought; false when
    // the line was lost (the board is then gone).
    bool pumpBoard();
    // One step of the link's life (LinkWatch: looks for a missing or gone
    // device, or pumps an open link), and what the monitor does and says
    // about each news.
    void followLink();
    // The board is to be configured again, the outputs forced.
    void setUpAgain();
    void printStatus(const std::string& line);

    // The link's life: missing, gone, silent, back, restarted; the looks
    // once a second, and each line said once.
    LinkWatch link{board};
    bool resendOutputs = false;  // opened again: the next exchange forces the outputs
    bool outputSetUp = false;    // the configuration set the output pin up
    bool servoSetUp = false;     // ... and the servo pin
    bool checkAsked = false;     // the check's queries went out for this configuration
    // The check: the capability and analog mapping queries, asked once
    // each time the board is to be configured (the client keeps its tables
    // across a reconnection, so what they hold may describe the board that
    // was there before), and waited for CHECK_WAIT_S seconds.
    BoardSurvey survey{board, BoardSurvey::Scope::Tables, CHECK_WAIT_S, BoardSurvey::Asking::Once};
    std::set<std::string> saidLeftOut;  // parts left out, said on the console
};
