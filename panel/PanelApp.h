#pragma once
// PanelApp: every pin of a Firmata board, live, built from what the board
// says it has.
//
// Start. Without a device the window shows the port picker (PortPicker.h);
// a click on a port, or a device name typed and Enter, opens it. With one,
// the panel opens it right after the first frame is on screen (so the
// window shows at once, whatever the device listing and the open cost);
// with one or once picked it pumps the link every frame. When the board
// has identified itself (firmware report) or the client's settle delay has
// passed, whichever comes first, it asks the capability and analog mapping
// queries; when both replies are in it builds one row per pin the board
// listed (PanelLayout.h) and asks every pin's state. A board that announces
// nothing (one that was running already, or one on the network) is asked
// for its firmware's name and version by the client's handshake (below).
// Replies that do not come within
// QUERY_PATIENCE_S are said on screen and on the console, and the queries
// go out again once a second until they come.
//
// The serial port's pins. A pin that lists no mode, or SERIAL alone, may
// carry this very line: no message ever names it (no pin state query, no
// mode, no value).
//
// Pins that read. A pin the board reports as INPUT or PULLUP is set to that
// mode once more through the client, which switches its port's reporting
// on; an ANALOG pin gets its channel's reporting switched on. So inputs are
// live without a click, and the client keeps their values.
//
// The user's settings. Choosing a mode in a pin's menu sends SET_PIN_MODE
// (with the client's reporting rules; ANALOG switches its channel on, and
// leaving ANALOG switches it off; PULLUP switches its pin's reporting on);
// a click on an OUTPUT toggle or a press or drag on a PWM or SERVO slider
// sets the value, which the next update writes when it changed. A value set
// on a pin whose mode came from the board first sets that mode through the
// client. The modes and values set this way are kept, and sent again (as
// forced writes) whenever the view is rebuilt after the board came back.
// PWM and SERVO values go out through the client's writeAnalog, which
// reaches every pin (the extended analog message from pin 16 on). With
// --servo-range every pin the panel puts in SERVO mode is attached with
// that pulse range (servoConfig) instead of SET_PIN_MODE.
//
// The sampling interval. The control at the status line's right end
// (SamplingControl.h) sets it; --sampling sets it when the view is built.
// Once set, it is set again whenever the view is rebuilt.
//
// Liveness. The panel starts the client's handshake, so the board is asked
// about once a second until it answers (a board that was running already
// says who it is that way), and the client keeps the link's state
// (ofLinkState). A board that falls silent is said once on the status line
// and the console ("silent"); when it answers again it is "back": the
// panel asks again and restores the user's settings, as after a replug (a
// board behind a network server may have started afresh meanwhile).
//
// The board going away. A lost line (unplugged, far end hung up) is said
// once on the status line and the console ("gone"); the panel closes the
// link and looks for the device once a second, quietly. When it is there
// again the panel opens it and waits for it as at the start; once the
// board answers it is "back", and the panel asks again and restores the
// user's settings. A device that cannot be opened is
// said on screen and on the console with the reason, and looked for the
// same way. The window never waits for the line (the serial port queues
// what a stalled line does not take).
//
// Keys and mouse. Escape closes the open menu, or takes back what was
// typed in the port picker; otherwise it quits. When the window is too
// narrow for every column of rows, the wheel and Page Up / Page Down (the
// arrow keys left and right, one column) scroll the columns.
//
// Drawing. The first frame is the background alone; the status line and
// the rest come from the second on. The panel asks for kept frames
// (ofKeepFrames): while the board streams, a frame redraws only the rows
// that changed (the analog inputs', say), not all of them. Whole frames,
// where the kit gives one or the view changed shape (the picker, the menu
// open or just closed, the picker just left, a new set of rows or rows in
// new places, after a scroll), draw everything.
//
// The I2C bus. When the board lists I2C pins and the window is wide enough
// for every column of rows and more, the I2C area (I2CArea.h) stands right
// of the last column, from the rows' top. Once it has turned I2C on, the
// panel asks the I2C pins' states, so their rows say I2C (a mode the user
// chose for them before is forgotten: the board took them).
//
// Console lines, one each, on standard output: "firmata-panel: ..." for
// identification, the board's pins, no answer, silent, gone, back, and open
// failures.

#include <array>
#include <string>
#include <vector>

#include "I2CArea.h"
#include "ModeMenu.h"
#include "PanelLayout.h"
#include "PanelOptions.h"
#include "Plot.h"
#include "PortPicker.h"
#include "ofBaseApp.h"
#include <firmata-client/ofQuorbel.h>

class PanelApp : public ofBaseApp {
public:
    // Seconds between looks for a device that is absent or has gone away,
    // and between repeated queries.
    static constexpr double RETRY_S = 1.0;
    // Seconds the board has to answer the queries before the panel says so.
    static constexpr double QUERY_PATIENCE_S = 5.0;

    // The command line's settings (PanelOptions.h): no device, start with
    // the port picker; --whole-frames draws every frame whole. `listing`
    // gives the serial ports for the picker.
    PanelApp(const PanelOptions& options, PortPicker::Listing listing);
    ~PanelApp() override;

    void onSetup() override;
    void onUpdate() override;
    void onDraw() override;
    void onWindowResized(int width, int height) override;
    void onKeyPressed(int key) override;
    void onMousePressed(int x, int y, int button) override;
    void onMouseDragged(int x, int y, int button) override;
    using ofBaseApp::onMouseReleased;
    void onMouseReleased(int x, int y, int button) override;

    // One pin the board listed.
    struct Row {
        int pin = 0;
        int channel = -1;  // analog channel, -1 none
        std::vector<int> modes;
        std::vector<int> resolutions;  // bits, one per mode
        // A pin with controls lists a mode besides SERIAL. One that lists
        // none, or SERIAL alone, is the board's serial port (which may carry
        // this very line): greyed, no menu, no control.
        bool live = false;
    };

    enum class Stage { Picking, Starting, Unopened, Waiting, Querying, Ready, Gone };
    Stage stage() const { return stage_; }
    const std::vector<Row>& rows() const { return rows_; }
    ofQuorbel& client() { return board; }

private:
    void open(bool again);
    void lookForDevice(double now);
    void askPins(double now);
    void buildView();
    void relayout();
    // The part of the window the pins' rows fill: all of it below the two
    // lines. The one place to give another area of the window its room.
    PanelLayout::Area rowArea() const;
    void scrollBy(int columns);
    void restoreUserSettings();
    void takeOverReadingPin(int pin);
    void applyMode(int pin, int mode, int previousMode);
    void writeUserValues();
    void wentAway();
    void followLink();
    void startAgain();
    void reportIdentity();
    void say(const std::string& line);
    // The I2C area's place: right of the last column, when it fits.
    void placeI2CArea();
    bool i2cShown() const { return stage_ == Stage::Ready && i2cLeft >= 0; }
    void drawI2CLines(const std::vector<std::string>& lines, const std::vector<bool>* only) const;

    void onCapabilities(const void*, const int& pins);
    void onAnalogMapping(const void*, const int& channels);
    void onPinState(const void*, const int& pin);

    // The mode a row shows: the user's, else the board's report (-1 unknown).
    int shownMode(int pin) const;
    // Its value, -1 unknown.
    int shownValue(int pin) const;
    int maxValue(const Row& row, int mode) const;
    // Whether the row's mode has a control (a toggle or a slider).
    bool hasSlider(int pin, int mode) const;
    void setFromSlider(int rowIndex, int controlX);

    // What one row shows. Each frame builds every row's picture; with kept
    // frames only the rows whose picture differs from the one on screen are
    // cleared and drawn again.
    struct RowPicture {
        enum class Control { None, Toggle, Slider, Plot };
        // The row's text: the label (pin, channel, mode: VALUE_CELL cells)
        // and then the value, if any. The value's cells start at VALUE_X.
        static constexpr std::size_t VALUE_CELL = PanelLayout::VALUE_X / 8;
        std::string text;
        std::string scale;  // Plot: its largest reading, at the top of the scale
        bool live = false;
        Control control = Control::None;
        int value = -1, maxValue = 1;
        int channel = -1, plotVersion = 0;  // Plot: its input's plot, and which picture of it
        bool operator==(const RowPicture& o) const {
            return text == o.text && scale == o.scale && live == o.live && control == o.control && value == o.value &&
                   maxValue == o.maxValue && channel == o.channel && plotVersion == o.plotVersion;
        }
        bool operator!=(const RowPicture& o) const { return !(*this == o); }
        // Whether the two differ only from the value on: in the value's
        // cells and the control (same label, same ink, same scale).
        bool sameLabel(const RowPicture& o) const {
            return live == o.live && scale == o.scale && text.size() >= VALUE_CELL && o.text.size() >= VALUE_CELL &&
                   text.compare(0, VALUE_CELL, o.text, 0, VALUE_CELL) == 0;
        }
    };
    RowPicture pictureOf(int index);
    std::string statusLine() const;
    std::string linkWord() const;
    // Whether the sampling control shows.
    bool samplingShown() const { return stage_ == Stage::Ready; }
    // What the second line says at its right when columns are scrolled
    // away: which are shown, and how to see the others ("" when all are).
    std::string scrollHint() const;
    void drawStatus(const std::string& line, const std::string& hint) const;
    // Draws the row's picture; `valueOnly`: from the value on, the label
    // being on screen already.
    void drawRow(int index, const RowPicture& picture, bool valueOnly = false) const;

    ofQuorbel board;
    std::string device_;
    int baud_;
    bool keepFrames_;
    int servoMin_, servoMax_;  // -1: the firmware's default range
    int sampling_;             // the interval set, -1 none yet
    bool backPending = false;  // "back" to be said when the board answers
    bool silentSaid = false;
    PortPicker picker;
    Stage stage_ = Stage::Picking;

    std::vector<Row> rows_;
    std::vector<bool> plotRows;  // per row: a pin that can be an analog input
    PanelLayout layout;
    ModeMenu menu;
    std::array<Plot, TOTAL_ANALOG_PINS> plots;  // one per analog input
    int width_ = 0, height_ = 0;
    int dragRow = -1;
    int sizedFor = -1;  // pin count the window was last sized for

    std::array<int, TOTAL_PINS> userMode{};
    std::array<int, TOTAL_PINS> userValue{};
    std::array<bool, TOTAL_PINS> takenOver{};  // since the link was opened

    bool capabilitiesIn = false, mappingIn = false;
    bool listed = false;  // connect() has printed the device listing
    bool cameBack = false;
    bool identified = false;
    bool noAnswerSaid = false;
    double queriesSentAt = 0, lastAskAt = 0, nextLookAt = 0;
    std::string problem;  // the reason shown on the status line, if any

    // What the screen shows, for kept frames: every row's picture and where
    // the rows lie, the two lines and the sampling control, whether the menu
    // or the picker was there.
    std::vector<RowPicture> onScreen;
    PanelLayout layoutOnScreen;
    std::string statusOnScreen, problemOnScreen, hintOnScreen;
    int samplingOnScreen = -1;  // the interval the control shows, -1 none
    bool menuOnScreen = false, pickerOnScreen = false;
    I2CArea i2cArea{board};
    int i2cLeft = -1;  // the I2C area's left edge; -1: not shown
    std::vector<std::string> i2cOnScreen;
};
