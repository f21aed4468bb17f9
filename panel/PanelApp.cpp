#include "PanelApp.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Controls.h"
#include "SamplingControl.h"
#include "ofAppRunner.h"
#include "ofBitmapFont.h"
#include "ofGraphics.h"
#include <firmata-client/ofFormat.h>
#include <firmata-client/ofSerial.h>
#include <firmata-client/ofTime.h>

namespace {
constexpr int SERVO_MAX = 180;
// Pixels at least between the status line and the sampling control.
constexpr int STATUS_GAP = 16;

const ofBatchColor WHITE{255, 255, 255}, GREY{180, 180, 180};
// A plot's top edge below its row's top edge.
constexpr int PLOT_TOP = PanelLayout::INK_TOP;
// A glyph box's bottom edge below its baseline.
constexpr int GLYPH_BOX_BELOW = 3;

// Keys as the frame delivers them: characters, and GLUT's codes + 256.
constexpr int KEY_BACKSPACE = 8, KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_DELETE = 127;
constexpr int KEY_LEFT = 256 + 100, KEY_RIGHT = 256 + 102, KEY_PAGE_UP = 256 + 104, KEY_PAGE_DOWN = 256 + 105;
// Mouse buttons: the wheel's steps.
constexpr int WHEEL_UP = 3, WHEEL_DOWN = 4;

bool isReadingMode(int mode) { return mode == MODE_INPUT || mode == MODE_PULLUP; }

// Why `device` could not be opened, as far as the system tells.
std::string openFailure(const std::string& device) {
    // A network name has no file to look at; the port's log line names the
    // problem.
    const ofNetworkName name = ofParseNetworkName(device);
    if (name.kind != ofNetworkName::SERIAL) return name.problem.empty() ? "see the line above" : name.problem;
    if (!ofSerialDevicePresent(device)) return "no such device";
    if (access(ofSerialDevicePath(device).c_str(), R_OK | W_OK) != 0) {
        const int error = errno;
        if (error == EACCES) return "permission denied (the user needs access to it; on Debian: the dialout group)";
        return std::strerror(error);
    }
    return "it cannot be opened as a serial port";
}

std::string padLeft(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}
std::string padRight(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}
}  // namespace

PanelApp::PanelApp(const PanelOptions& options, PortPicker::Listing listing)
    : device_(options.device),
      baud_(options.baud),
      keepFrames_(!options.wholeFrames),
      servoMin_(options.servoMin),
      servoMax_(options.servoMax),
      sampling_(options.sampling),
      picker(std::move(listing)) {
    userMode.fill(-1);
    userValue.fill(-1);
    ofAddListener(board.capabilitiesReceivedEvent, this, &PanelApp::onCapabilities);
    ofAddListener(board.analogMappingReceivedEvent, this, &PanelApp::onAnalogMapping);
    ofAddListener(board.pinStateReceivedEvent, this, &PanelApp::onPinState);
}

PanelApp::~PanelApp() {
    ofRemoveListener(board.capabilitiesReceivedEvent, this, &PanelApp::onCapabilities);
    ofRemoveListener(board.analogMappingReceivedEvent, this, &PanelApp::onAnalogMapping);
    ofRemoveListener(board.pinStateReceivedEvent, this, &PanelApp::onPinState);
}

void PanelApp::onSetup() {
    ofSetVerticalSync(true);
    ofSetFrameRate(60);
    ofKeepFrames(keepFrames_);
    // Escape closes a menu first; onKeyPressed quits.
    ofSetEscapeQuits(false);
    ofBackground(120, 120, 120);
    ofSetWindowTitle("firmata-panel");
    width_ = ofGetWidth();
    height_ = ofGetHeight();
    // Plots show at least the latest Plot::WIDTH readings.
    board.setAnalogHistoryMax(Plot::WIDTH);
    // The panel may speak first: the board is asked until it answers.
    board.startHandshake();
    if (device_.empty()) {
        stage_ = Stage::Picking;
        picker.refresh(ofGetElapsedTimef());
    } else {
        stage_ = Stage::Starting;
    }
}

void PanelApp::open(bool again) {
    takenOver.fill(false);
    capabilitiesIn = mappingIn = false;
    identified = false;
    noAnswerSaid = false;
    // The device listing only with the first attempt.
    const bool opened = listed ? board.reconnect(device_, baud_) : board.connect(device_, baud_);
    listed = true;
    nextLookAt = ofGetElapsedTimef() + RETRY_S;
    if (!opened) {
        // A network board is looked for by the reconnect itself (a connect
        // attempt, or the listening socket): not there yet is the look's
        // quiet answer, and the board is still gone.
        if (again && ofParseNetworkName(device_).kind != ofNetworkName::SERIAL) return;
        // Said once; the looks that follow are quiet until it opens.
        if (stage_ != Stage::Unopened) {
            problem = "cannot open " + ofSerialDevicePath(device_) + ": " + openFailure(device_);
            say(problem + "; trying again once a second");
        }
        stage_ = Stage::Unopened;
        return;
    }
    problem.clear();
    // "Back" only once the board answers.
    cameBack = backPending = again;
    silentSaid = false;
    stage_ = Stage::Waiting;
}

void PanelApp::lookForDevice(double now) {
    if (now < nextLookAt) return;
    nextLookAt = now + RETRY_S;
    if (!ofSerialDevicePresent(device_)) return;
    open(stage_ == Stage::Gone);
}

void PanelApp::onUpdate() {
    const double now = ofGetElapsedTimef();
    switch (stage_) {
    case Stage::Picking:
        picker.refresh(now);
        return;
    case Stage::Starting:
        if (ofGetFrameNum() > 0) open(false);
        return;
    case Stage::Unopened:
    case Stage::Gone:
        lookForDevice(now);
        return;
    default:
        break;
    }
    board.update();
    if (board.isLinkLost()) {
        wentAway();
        return;
    }
    // The frame's commands go out with one write.
    const ofQuorbel::OutputBatch batch(board);
    followLink();
    reportIdentity();
    if (stage_ == Stage::Waiting && (board.isInitialized() || board.isReady())) askPins(now);
    if (stage_ == Stage::Querying) {
        if (capabilitiesIn && mappingIn) {
            buildView();
        } else if (now - lastAskAt >= RETRY_S) {
            if (now - queriesSentAt >= QUERY_PATIENCE_S && !noAnswerSaid) {
                noAnswerSaid = true;
                problem = "the board does not answer the pin queries; asking again once a second";
                say(problem);
            }
            askPins(now);
        }
    }
    if (stage_ == Stage::Ready) {
        writeUserValues();
        i2cArea.update();
        // I2C is on: the board put its I2C pins in I2C mode.
        if (i2cArea.takeConfigured()) {
            for (const Row& r : rows_) {
                if (!r.live || !board.supportsMode(r.pin, MODE_I2C)) continue;
                userMode[std::size_t(r.pin)] = userValue[std::size_t(r.pin)] = -1;
                board.requestPinState(r.pin);
            }
        }
    }
}

void PanelApp::followLink() {
    const ofLinkState link = board.getLinkState();
    const std::string device = ofSerialDevicePath(device_);
    if (link == ofLinkState::silent && !silentSaid) {
        silentSaid = true;
        say("the board on " + device + " is silent; nothing has come from it for " +
            ofToString(int(board.getSilenceSeconds() + 0.5)) + " s, asking it again once a second");
    }
    if (link != ofLinkState::answering) return;
    if (silentSaid) {
        // It may have started afresh meanwhile (behind a network server):
        // as after a replug.
        silentSaid = false;
        startAgain();
    }
    if (backPending) {
        backPending = false;
        say("the board on " + device + " is back; asking it for its pins again");
    }
}

void PanelApp::startAgain() {
    takenOver.fill(false);
    capabilitiesIn = mappingIn = false;
    noAnswerSaid = false;
    menu.close();
    dragRow = -1;
    cameBack = backPending = true;
    stage_ = Stage::Waiting;
}

void PanelApp::askPins(double now) {
    if (stage_ == Stage::Waiting) queriesSentAt = now;
    stage_ = Stage::Querying;
    lastAskAt = now;
    if (!capabilitiesIn) board.requestCapabilities();
    if (!mappingIn) board.requestAnalogMapping();
}

void PanelApp::onCapabilities(const void*, const int&) { capabilitiesIn = true; }
void PanelApp::onAnalogMapping(const void*, const int&) { mappingIn = true; }

void PanelApp::onPinState(const void*, const int& pin) {
    if (stage_ == Stage::Ready && pin >= 0 && pin < int(rows_.size()) && rows_[std::size_t(pin)].live)
        takeOverReadingPin(pin);
}

void PanelApp::buildView() {
    const int count = board.getCapabilityPinCount();
    rows_.clear();
    plotRows.clear();
    for (int pin = 0; pin < count; ++pin) {
        Row row;
        row.pin = pin;
        row.channel = board.getAnalogChannel(pin);
        for (const auto& m : board.getSupportedModes(pin)) {
            row.modes.push_back(m.mode);
            row.resolutions.push_back(m.resolution);
            row.live = row.live || m.mode != MODE_SERIAL;
        }
        rows_.push_back(row);
        plotRows.push_back(board.supportsMode(pin, MODE_ANALOG));
    }
    bool bus = false;
    for (int pin = 0; pin < count; ++pin) bus = bus || board.supportsMode(pin, MODE_I2C);
    i2cArea.reset(bus);
    // A board back after a silence or a replug keeps the columns scrolled to.
    relayout();
    menu.close();
    dragRow = -1;
    stage_ = Stage::Ready;
    problem.clear();
    cameBack = false;
    if (sampling_ > 0) board.setSamplingInterval(sampling_);
    if (sizedFor != count) {
        sizedFor = count;
        int w = 0, h = 0;
        PanelLayout::preferredSize(plotRows, w, h);
        // Wide enough for the status line and the sampling control too (a
        // long device name).
        const int header = 2 * PanelLayout::MARGIN + 8 * int(statusLine().size()) + STATUS_GAP +
                           SamplingControl::width(board.getSamplingInterval());
        // And for the I2C area beside the columns.
        if (bus) {
            w = std::max(w, I2CArea::windowWidth(PanelLayout::forWindow(plotRows, w, h).columns()));
        }
        ofSetWindowShape(std::max(w, header), h);
    }
    int channels = 0;
    for (const Row& r : rows_) channels += r.channel >= 0;
    say("the board lists " + ofToString(count) + " pins, " + ofToString(channels) + " of them analog inputs");
    restoreUserSettings();
    for (const Row& r : rows_)
        if (r.live) board.requestPinState(r.pin);
}

void PanelApp::restoreUserSettings() {
    for (const Row& r : rows_) {
        const int mode = userMode[std::size_t(r.pin)];
        if (mode < 0 || !r.live) continue;
        bool listed = false;
        for (int m : r.modes) listed = listed || m == mode;
        if (!listed) continue;
        takenOver[std::size_t(r.pin)] = true;
        applyMode(r.pin, mode, -1);
        const int value = userValue[std::size_t(r.pin)];
        if (value < 0) continue;
        if (mode == MODE_OUTPUT) board.writeDigital(r.pin, value, true);
        if (mode == MODE_PWM || mode == MODE_SERVO) board.writeAnalog(r.pin, value, true);
    }
}

void PanelApp::takeOverReadingPin(int pin) {
    if (takenOver[std::size_t(pin)] || userMode[std::size_t(pin)] >= 0) return;
    takenOver[std::size_t(pin)] = true;
    const int mode = board.getReportedPinMode(pin);
    if (isReadingMode(mode)) applyMode(pin, mode, -1);
    const int channel = rows_[std::size_t(pin)].channel;
    if (mode == MODE_ANALOG && channel >= 0 && channel < TOTAL_ANALOG_PINS) board.setAnalogReporting(channel, REPORT_ON);
}

void PanelApp::applyMode(int pin, int mode, int previousMode) {
    const int channel = rows_[std::size_t(pin)].channel;
    if (mode == MODE_SERVO && servoMin_ >= 0)
        board.servoConfig(pin, servoMin_, servoMax_);
    else
        board.setPinMode(pin, mode);
    const bool channelKnown = channel >= 0 && channel < TOTAL_ANALOG_PINS;
    if (channelKnown && mode == MODE_ANALOG) board.setAnalogReporting(channel, REPORT_ON);
    if (channelKnown && previousMode == MODE_ANALOG && mode != MODE_ANALOG)
        board.setAnalogReporting(channel, REPORT_OFF);
}

void PanelApp::writeUserValues() {
    for (const Row& r : rows_) {
        const int value = userValue[std::size_t(r.pin)];
        if (value < 0 || !r.live) continue;
        switch (board.getPinMode(r.pin)) {
        case MODE_OUTPUT: board.writeDigital(r.pin, value); break;
        case MODE_PWM:
        case MODE_SERVO: board.writeAnalog(r.pin, value); break;
        default: break;
        }
    }
}

void PanelApp::wentAway() {
    board.disconnect();
    silentSaid = backPending = false;
    stage_ = Stage::Gone;
    menu.close();
    dragRow = -1;
    nextLookAt = ofGetElapsedTimef() + RETRY_S;
    say("the board on " + ofSerialDevicePath(device_) + " is gone; waiting for it to come back");
}

void PanelApp::reportIdentity() {
    if (identified || !board.isInitialized()) return;
    identified = true;
    say("board identified: firmware " + board.getFirmwareName() + " " + ofToString(board.getFirmwareMajor()) + "." +
        ofToString(board.getFirmwareMinor()) + ", protocol " + ofToString(board.getProtocolMajor()) + "." +
        ofToString(board.getProtocolMinor()));
}

void PanelApp::say(const std::string& line) {
    std::printf("firmata-panel: %s\n", line.c_str());
    std::fflush(stdout);
}

int PanelApp::shownMode(int pin) const {
    // The serial port's pins are never asked: what they list tells.
    const Row& row = rows_[std::size_t(pin)];
    if (!row.live) return row.modes.empty() ? -1 : MODE_SERIAL;
    const int user = userMode[std::size_t(pin)];
    return user >= 0 ? user : board.getReportedPinMode(pin);
}

int PanelApp::shownValue(int pin) const {
    const int mode = shownMode(pin);
    const bool ours = board.getPinMode(pin) == mode;
    int value = -1;
    switch (mode) {
    case MODE_INPUT:
    case MODE_PULLUP:
    case MODE_OUTPUT:
        if (ours) value = board.readDigital(pin);
        break;
    case MODE_ANALOG: {
        const int channel = rows_[std::size_t(pin)].channel;
        if (channel >= 0 && channel < TOTAL_ANALOG_PINS) return board.readAnalog(channel);
        break;
    }
    case MODE_PWM:
        if (ours) value = board.readPwm(pin);
        break;
    case MODE_SERVO:
        if (ours) value = board.readServo(pin);
        break;
    default: break;
    }
    if (value < 0 && userValue[std::size_t(pin)] >= 0 && ours) value = userValue[std::size_t(pin)];
    return value >= 0 ? value : int(board.getReportedPinState(pin));
}

int PanelApp::maxValue(const Row& row, int mode) const {
    if (mode == MODE_SERVO) return SERVO_MAX;
    for (std::size_t i = 0; i < row.modes.size(); ++i)
        if (row.modes[i] == mode) return (1 << std::min(row.resolutions[i], 16)) - 1;
    return 1;
}

bool PanelApp::hasSlider(int, int mode) const { return mode == MODE_SERVO || mode == MODE_PWM; }

void PanelApp::onWindowResized(int width, int height) {
    width_ = width;
    height_ = height;
    relayout();
    menu.close();
}

void PanelApp::relayout() {
    const int first = layout.firstColumn();
    layout = PanelLayout::forArea(plotRows, rowArea());
    layout.scrollTo(first);
    placeI2CArea();
}

void PanelApp::placeI2CArea() {
    i2cLeft = -1;
    // Only beside every column: the rows never give up room for it.
    if (!i2cArea.listed() || layout.columns() > layout.visibleColumns()) return;
    if (I2CArea::windowWidth(layout.columns()) > width_) return;
    i2cLeft = I2CArea::leftOf(layout.columns());
}

PanelLayout::Area PanelApp::rowArea() const { return PanelLayout::rowArea(width_, height_); }

void PanelApp::scrollBy(int columns) {
    if (!layout.scrollTo(layout.firstColumn() + columns)) return;
    menu.close();
    dragRow = -1;
}

void PanelApp::onKeyPressed(int key) {
    if (key == KEY_ESCAPE) {
        if (menu.isOpen()) {
            menu.close();
        } else if (stage_ == Stage::Picking && !picker.typed().empty()) {
            picker.clearTyped();
        } else {
            ofExit();
        }
        return;
    }
    if (stage_ == Stage::Picking) {
        if (key == KEY_BACKSPACE || key == KEY_DELETE) {
            picker.eraseTyped();
        } else if (key == KEY_ENTER && !picker.typed().empty()) {
            device_ = picker.typed();
            open(false);
        } else if (key < 256) {
            picker.type(char(key));
        }
        return;
    }
    switch (key) {
    case KEY_PAGE_DOWN: scrollBy(layout.visibleColumns()); break;
    case KEY_PAGE_UP: scrollBy(-layout.visibleColumns()); break;
    case KEY_RIGHT: scrollBy(1); break;
    case KEY_LEFT: scrollBy(-1); break;
    default: break;
    }
}

void PanelApp::onMousePressed(int x, int y, int button) {
    if (button == WHEEL_UP || button == WHEEL_DOWN) {
        if (stage_ != Stage::Picking) scrollBy(button == WHEEL_DOWN ? 1 : -1);
        return;
    }
    if (stage_ == Stage::Picking) {
        const std::string picked = picker.deviceAt(x, y, width_);
        if (picked.empty()) return;
        device_ = picked;
        open(false);
        return;
    }
    if (stage_ != Stage::Ready) return;
    if (!menu.isOpen()) {
        const int interval = board.getSamplingInterval();
        const int step = SamplingControl::hit(x, y, width_, interval, PanelLayout::STATUS_BASELINE);
        if (step != 0) {
            const int to = SamplingControl::stepFrom(interval, step);
            if (to != interval) {
                sampling_ = to;
                board.setSamplingInterval(to);
            }
            return;
        }
    }
    if (menu.isOpen()) {
        const int mode = menu.modeAt(x, y);
        const int pin = menu.pin();
        menu.close();
        if (mode < 0) return;
        const int previous = shownMode(pin);
        userMode[std::size_t(pin)] = mode;
        userValue[std::size_t(pin)] = -1;
        takenOver[std::size_t(pin)] = true;
        applyMode(pin, mode, previous);
        return;
    }
    if (i2cShown() && x >= i2cLeft && y >= PanelLayout::TOP) {
        i2cArea.click(x - i2cLeft, y - PanelLayout::TOP, PanelLayout::ROW_HEIGHT);
        return;
    }
    const PanelLayout::Hit hit = layout.hit(x, y);
    if (hit.row < 0) return;
    const Row& row = rows_[std::size_t(hit.row)];
    if (!row.live) return;
    if (hit.part == PanelLayout::Part::Mode) {
        const int top = layout.rowTop(hit.row);
        menu.open(row.pin, row.modes, layout.rowLeft(hit.row) + PanelLayout::MODE_X - 4, top,
                  top + layout.rowHeight(hit.row), height_);
        return;
    }
    if (hit.part != PanelLayout::Part::Control) return;
    const int mode = shownMode(row.pin);
    if (mode == MODE_OUTPUT) {
        if (hit.controlX >= TOGGLE_SIZE + 4) return;
        const int now = shownValue(row.pin);
        if (board.getPinMode(row.pin) != MODE_OUTPUT) applyMode(row.pin, MODE_OUTPUT, -1);
        userMode[std::size_t(row.pin)] = MODE_OUTPUT;
        userValue[std::size_t(row.pin)] = now == 1 ? 0 : 1;
    } else if (hasSlider(row.pin, mode)) {
        dragRow = hit.row;
        setFromSlider(hit.row, hit.controlX);
    }
}

void PanelApp::setFromSlider(int rowIndex, int controlX) {
    const Row& row = rows_[std::size_t(rowIndex)];
    const int mode = shownMode(row.pin);
    if (!hasSlider(row.pin, mode)) return;
    if (board.getPinMode(row.pin) != mode) applyMode(row.pin, mode, -1);
    userMode[std::size_t(row.pin)] = mode;
    userValue[std::size_t(row.pin)] = sliderValueAt(controlX, maxValue(row, mode));
}

void PanelApp::onMouseDragged(int x, int, int) {
    if (stage_ != Stage::Ready || dragRow < 0 || dragRow >= int(rows_.size()) || !layout.shown(dragRow)) return;
    setFromSlider(dragRow, x - layout.rowLeft(dragRow) - PanelLayout::CONTROL_X);
}

void PanelApp::onMouseReleased(int, int, int) { dragRow = -1; }

void PanelApp::onDraw() {
    // The first frame shows just the background, so the window appears as
    // soon as an empty one would: the first text drawn costs Mesa's software
    // renderer some 10 ms (it compiles the textured shapes' shader then). The
    // status line follows with the next frame, a frame period later.
    if (ofGetFrameNum() == 0) return;
    const std::string status = statusLine(), hint = scrollHint();
    const int sampling = samplingShown() ? board.getSamplingInterval() : -1;
    // Rows in columns scrolled away keep an empty picture.
    std::vector<RowPicture> pictures(rows_.size());
    for (int i = 0; i < int(rows_.size()); ++i)
        if (layout.shown(i)) pictures[std::size_t(i)] = pictureOf(i);

    const std::vector<std::string> i2cLines = i2cShown() ? i2cArea.lines() : std::vector<std::string>{};

    const bool picking = stage_ == Stage::Picking;
    const bool whole = !ofIsFrameKept() || picking || pickerOnScreen || menu.isOpen() || menuOnScreen ||
                       pictures.size() != onScreen.size() || layout != layoutOnScreen ||
                       i2cLines.size() != i2cOnScreen.size();
    if (whole) {
        // A kept frame still holds the last one's pixels.
        if (ofIsFrameKept()) ofClearArea(0, 0, width_, height_);
        drawStatus(status, hint);
        if (picking) {
            ofSetColor(255, 255, 255);
            picker.draw();
        }
        for (int i = 0; i < int(rows_.size()); ++i)
            if (layout.shown(i)) drawRow(i, pictures[std::size_t(i)]);
        drawI2CLines(i2cLines, nullptr);
        menu.draw();
    } else {
        // Clear every changed area first and draw afterwards: a clear draws
        // the shapes collected before it, and the renderer pays per batch.
        // A row is cleared in its ink band only, and from its value on when
        // its label stands (an analog input's reading and plot): the
        // renderer pays for every pixel it clears.
        const bool statusChanged = status != statusOnScreen || problem != problemOnScreen || hint != hintOnScreen ||
                                   sampling != samplingOnScreen;
        if (statusChanged) ofClearArea(0, 0, width_, PanelLayout::TOP);
        std::vector<std::pair<int, bool>> changed;  // row, value only
        for (int i = 0; i < int(rows_.size()); ++i) {
            const RowPicture &now = pictures[std::size_t(i)], &before = onScreen[std::size_t(i)];
            if (now == before) continue;
            const bool valueOnly = now.sameLabel(before);
            changed.emplace_back(i, valueOnly);
            // The value and the control, or the whole row.
            const int left = layout.rowLeft(i) + (valueOnly ? PanelLayout::VALUE_X : 0);
            const int right = layout.rowLeft(i) + (valueOnly ? PanelLayout::CONTROL_X + PanelLayout::CONTROL_WIDTH
                                                             : PanelLayout::COLUMN_WIDTH);
            ofClearArea(left, layout.rowTop(i) + PanelLayout::INK_TOP, right - left,
                        PanelLayout::inkBottom(layout.rowHeight(i)) - PanelLayout::INK_TOP);
        }
        // The I2C area's lines that changed, in their ink bands.
        std::vector<bool> i2cChanged(i2cLines.size(), false);
        for (std::size_t i = 0; i < i2cLines.size(); ++i) {
            if (i2cLines[i] == i2cOnScreen[i]) continue;
            i2cChanged[i] = true;
            ofClearArea(i2cLeft, PanelLayout::TOP + int(i) * PanelLayout::ROW_HEIGHT + PanelLayout::INK_TOP,
                        I2CArea::WIDTH, PanelLayout::inkBottom(PanelLayout::ROW_HEIGHT) - PanelLayout::INK_TOP);
        }
        if (statusChanged) drawStatus(status, hint);
        for (const auto& [i, valueOnly] : changed) drawRow(i, pictures[std::size_t(i)], valueOnly);
        drawI2CLines(i2cLines, &i2cChanged);
    }
    i2cOnScreen = i2cLines;
    onScreen = std::move(pictures);
    layoutOnScreen = layout;
    statusOnScreen = status;
    problemOnScreen = problem;
    hintOnScreen = hint;
    samplingOnScreen = sampling;
    menuOnScreen = menu.isOpen();
    pickerOnScreen = picking;
}

std::string PanelApp::statusLine() const {
    if (stage_ == Stage::Picking) return "";
    // The link's word right after the device, so that a narrow window cuts
    // the firmware's name rather than it.
    std::string line = ofSerialDevicePath(device_) + "  " + linkWord();
    if (board.isInitialized() || identified)
        line += "  firmware " + board.getFirmwareName() + " " + ofToString(board.getFirmwareMajor()) + "." +
                ofToString(board.getFirmwareMinor()) + "  protocol " + ofToString(board.getProtocolMajor()) + "." +
                ofToString(board.getProtocolMinor());
    return line;
}

std::string PanelApp::linkWord() const {
    switch (stage_) {
    case Stage::Starting: return "opening";
    case Stage::Unopened: return "closed, retrying";
    case Stage::Gone: return "gone";
    default: break;
    }
    const ofLinkState link = board.getLinkState();
    if (link == ofLinkState::silent) return "silent";
    if (link != ofLinkState::answering) return "waiting for the board";
    if (stage_ == Stage::Ready) return "ready";
    return cameBack ? "back" : stage_ == Stage::Waiting ? "waiting for the board" : "asking for its pins";
}

std::string PanelApp::scrollHint() const {
    if (stage_ == Stage::Picking || layout.columns() <= layout.visibleColumns()) return "";
    const int first = layout.firstColumn(), last = std::min(layout.columns(), first + layout.visibleColumns()) - 1;
    const int lastRow = layout.firstRowOf(last + 1) - 1;
    return "pins " + ofToString(rows_[std::size_t(layout.firstRowOf(first))].pin) + "-" +
           ofToString(rows_[std::size_t(lastRow)].pin) + " of " + ofToString(int(rows_.size())) +
           ": wheel, Page Up/Down";
}

void PanelApp::drawStatus(const std::string& line, const std::string& hint) const {
    if (stage_ == Stage::Picking) return;
    ofSetColor(255, 255, 255);
    if (samplingShown()) {
        // The status line cut where it would run into the control.
        const int interval = board.getSamplingInterval();
        const int left = SamplingControl::left(width_, interval);
        const int cells = std::max(0, (left - STATUS_GAP - PanelLayout::MARGIN) / 8);
        ofDrawBitmapString(line.substr(0, std::size_t(cells)), PanelLayout::MARGIN, PanelLayout::STATUS_BASELINE);
        ofDrawBitmapString(SamplingControl::text(interval), float(left), PanelLayout::STATUS_BASELINE);
    } else {
        ofDrawBitmapString(line, PanelLayout::MARGIN, PanelLayout::STATUS_BASELINE);
    }
    if (!problem.empty()) ofDrawBitmapString(problem, PanelLayout::MARGIN, PanelLayout::PROBLEM_BASELINE);
    // At the second line's right, where it leaves room.
    const int hintLeft = width_ - PanelLayout::MARGIN - 8 * int(hint.size());
    if (!hint.empty() && hintLeft >= PanelLayout::MARGIN + 8 * int(problem.size()) + 16)
        ofDrawBitmapString(hint, float(hintLeft), PanelLayout::PROBLEM_BASELINE);
}

void PanelApp::drawI2CLines(const std::vector<std::string>& lines, const std::vector<bool>* only) const {
    ofSetColor(WHITE.r, WHITE.g, WHITE.b);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int top = PanelLayout::TOP + int(i) * PanelLayout::ROW_HEIGHT;
        // Lines that do not fit the window are left out whole.
        if (top + PanelLayout::ROW_HEIGHT > height_) break;
        if ((only && !(*only)[i]) || lines[i].empty()) continue;
        ofDrawBitmapString(lines[i], float(i2cLeft), float(top + PanelLayout::BASELINE));
    }
}

PanelApp::RowPicture PanelApp::pictureOf(int index) {
    const Row& row = rows_[std::size_t(index)];
    RowPicture p;
    p.live = row.live;
    const int mode = shownMode(row.pin);
    const int value = row.live ? shownValue(row.pin) : -1;
    p.text = padLeft(ofToString(row.pin), 3) + " " + padRight(row.channel >= 0 ? "A" + ofToString(row.channel) : "", 3) +
             " " + padRight(mode >= 0 ? pinModeName(mode) : "?", 7);
    if (row.live && value >= 0) p.text += " " + padLeft(ofToString(value), 5);
    if (!row.live) return p;
    if (mode == MODE_OUTPUT) {
        p.control = RowPicture::Control::Toggle;
        p.value = value == 1;
    } else if (hasSlider(row.pin, mode)) {
        p.control = RowPicture::Control::Slider;
        p.value = value;
        p.maxValue = maxValue(row, mode);
    } else if (mode == MODE_ANALOG && row.channel >= 0 && row.channel < TOTAL_ANALOG_PINS) {
        p.control = RowPicture::Control::Plot;
        p.maxValue = maxValue(row, MODE_ANALOG);
        p.scale = ofToString(p.maxValue);
        p.channel = row.channel;
        Plot& plot = plots[std::size_t(row.channel)];
        plot.update(*board.getAnalogHistory(row.channel), board.getAnalogReadingCount(row.channel), p.maxValue);
        p.plotVersion = plot.version();
    }
    return p;
}

void PanelApp::drawRow(int index, const RowPicture& p, bool valueOnly) const {
    const int x = layout.rowLeft(index), top = layout.rowTop(index);
    // One string per row: the renderer pays per shape.
    const ofBatchColor ink = p.live ? WHITE : GREY;
    ofSetColor(ink.r, ink.g, ink.b);
    if (!valueOnly)
        ofDrawBitmapString(p.text, float(x), float(top + PanelLayout::BASELINE));
    else if (p.text.size() > RowPicture::VALUE_CELL)
        ofDrawBitmapString(p.text.substr(RowPicture::VALUE_CELL), float(x + PanelLayout::VALUE_X),
                           float(top + PanelLayout::BASELINE));
    const int cx = x + PanelLayout::CONTROL_X;
    // The scale beside the plot: its largest reading with the glyphs' top
    // at the plot's top edge, 0 with their bottom at its bottom edge.
    if (!valueOnly && !p.scale.empty()) {
        const int sx = x + PanelLayout::SCALE_X;
        ofDrawBitmapString(p.scale, float(sx), float(top + PLOT_TOP + OF_BITMAP_GLYPH_ASCENT));
        ofDrawBitmapString("0", float(sx), float(top + PLOT_TOP + Plot::HEIGHT - GLYPH_BOX_BELOW));
    }
    switch (p.control) {
    case RowPicture::Control::Toggle:
        ofDrawCoverage(toggleCoverage(p.value == 1).data(), TOGGLE_SIZE, TOGGLE_SIZE, cx, top + 4);
        break;
    case RowPicture::Control::Slider:
        ofDrawCoverage(sliderCoverage(p.value, p.maxValue).data(), SLIDER_WIDTH, SLIDER_HEIGHT, cx, top + 3);
        break;
    case RowPicture::Control::Plot:
        for (int band = 0; band < Plot::HEIGHT; band += Plot::BAND_HEIGHT)
            ofDrawCoverage(plots[std::size_t(p.channel)].coverage() + band * Plot::WIDTH, Plot::WIDTH,
                           Plot::BAND_HEIGHT, cx, top + PLOT_TOP + band);
        break;
    case RowPicture::Control::None: break;
    }
}
