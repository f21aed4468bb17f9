/*
 * Routes each key or mouse event to the panel part it concerns, and returns a Request only for
 * quitting or opening a device. Checks run in order of precedence, and the first that takes an
 * event ends its handling: wheel, picker, sampling control, open menu, I2C area, then the rows. A
 * slider drag is the one state kept between events: a press stores the row in dragRow_,
 * mouseDragged reads it, and a release, endDrag() or a scroll clears it.
 */
#include "PanelInput.h"

#include "Controls.h"
#include "SamplingControl.h"

namespace {
// Keys as the frame delivers them: characters, and GLUT's codes + 256.
constexpr int KEY_BACKSPACE = 8, KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_DELETE = 127;
constexpr int KEY_LEFT = 256 + 100, KEY_RIGHT = 256 + 102, KEY_PAGE_UP = 256 + 104, KEY_PAGE_DOWN = 256 + 105;
// Mouse buttons: the wheel's steps.
constexpr int WHEEL_UP = 3, WHEEL_DOWN = 4;

PanelInput::Request openRequest(const std::string& device) {
    return {PanelInput::Request::What::Open, device};
}
}  // namespace

PanelInput::PanelInput(const ofQuorbel& board, const std::vector<PanelRow>& rows, PanelView& view,
                       PinSettings& settings, PinFeatures& features, PortPicker& picker, I2CArea& i2c)
    : board_(board), rows_(rows), view_(view), settings_(settings), features_(features), picker_(picker), i2c_(i2c) {}

// When the view reports a scroll, the drag ends, because mouseDragged measures x from the row's
// left edge and that edge shifts with the columns.
void PanelInput::scrollBy(int columns) {
    if (view_.scrollBy(columns)) dragRow_ = -1;
}

PanelInput::Request PanelInput::keyPressed(int key, bool picking) {
    if (key == KEY_ESCAPE) {
        if (view_.menu().isOpen()) {
            view_.menu().close();
        } else if (picking && !picker_.typed().empty()) {
            picker_.clearTyped();
        } else {
            return {Request::What::Quit, ""};
        }
        return {};
    }
    if (picking) {
        if (key == KEY_BACKSPACE || key == KEY_DELETE) {
            picker_.eraseTyped();
        } else if (key == KEY_ENTER && !picker_.typed().empty()) {
            return openRequest(picker_.typed());
        } else if (key < 256) {
            // Only codes below 256 get here; cast to char, the left arrow's 356 would otherwise
            // typically arrive as 100, the letter d.
            picker_.type(char(key));
        }
        return {};
    }
    const int visible = view_.layout().visibleColumns();
    switch (key) {
    case KEY_PAGE_DOWN: scrollBy(visible); break;
    case KEY_PAGE_UP: scrollBy(-visible); break;
    case KEY_RIGHT: scrollBy(1); break;
    case KEY_LEFT: scrollBy(-1); break;
    default: break;
    }
    return {};
}

PanelInput::Request PanelInput::mousePressed(int x, int y, int button, bool picking, bool ready) {
    if (button == WHEEL_UP || button == WHEEL_DOWN) {
        if (!picking) scrollBy(button == WHEEL_DOWN ? 1 : -1);
        return {};
    }
    if (picking) {
        const std::string picked = picker_.deviceAt(x, y, view_.width());
        if (picked.empty()) return {};
        return openRequest(picked);
    }
    if (!ready) return {};
    ModeMenu& menu = view_.menu();
    // An open menu takes the click first, even where it covers the sampling control.
    if (!menu.isOpen()) {
        const int interval = board_.getSamplingInterval();
        const int step = SamplingControl::hit(x, y, view_.width(), interval, PanelLayout::STATUS_BASELINE);
        if (step != 0) {
            const int to = SamplingControl::stepFrom(interval, step);
            // A step that leaves the interval unchanged sets nothing, yet the click is still used
            // up.
            if (to != interval) settings_.setSampling(to);
            return {};
        }
    }
    if (menu.isOpen()) {
        const int mode = menu.modeAt(x, y);
        // Mode and pin are read before close(), so the choice does not depend on what a closed
        // menu still holds.
        const int pin = menu.pin();
        menu.close();
        if (mode >= 0) settings_.choose(pin, mode);
        return {};
    }
    if (view_.i2cShown(ready) && x >= view_.i2cLeft() && y >= PanelLayout::TOP) {
        i2c_.click(x - view_.i2cLeft(), y - PanelLayout::TOP, PanelLayout::ROW_HEIGHT);
        return {};
    }
    const PanelLayout& layout = view_.layout();
    const PanelLayout::Hit hit = layout.hit(x, y);
    if (hit.row < 0) return {};
    const PanelRow& row = rows_[std::size_t(hit.row)];
    if (!row.live) return {};
    if (hit.part == PanelLayout::Part::Mode) {
        const int top = layout.rowTop(hit.row);
        // The menu's left edge lines up with the band hit() accepts for the mode, which also
        // starts 4 pixels before MODE_X.
        menu.open(row.pin, row.modes, layout.rowLeft(hit.row) + PanelLayout::MODE_X - 4, top,
                  top + layout.rowHeight(hit.row), view_.height());
        return {};
    }
    if (hit.part != PanelLayout::Part::Control) return {};
    const int mode = settings_.shownMode(row.pin);
    if (PinFeatures::isFeatureMode(mode)) {
        features_.click(row.pin, hit.controlX);
    } else if (mode == MODE_OUTPUT) {
        // Only the square and 4 pixels beside it toggle, not the whole 200-pixel control.
        if (hit.controlX < TOGGLE_SIZE + 4) settings_.toggle(row.pin);
    } else if (PinSettings::hasSlider(mode)) {
        // The press sets a value at once and also starts the drag.
        dragRow_ = hit.row;
        settings_.slide(row.pin, hit.controlX);
    }
    return {};
}

void PanelInput::mouseDragged(int x, bool ready) {
    const PanelLayout& layout = view_.layout();
    // The range test must come before shown(), which indexes the layout's rows unchecked.
    if (!ready || dragRow_ < 0 || dragRow_ >= int(rows_.size()) || !layout.shown(dragRow_)) return;
    // The pointer may have left the slider, so x can be negative or exceed CONTROL_WIDTH here; y
    // plays no part.
    settings_.slide(rows_[std::size_t(dragRow_)].pin, x - layout.rowLeft(dragRow_) - PanelLayout::CONTROL_X);
}
