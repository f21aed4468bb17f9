#pragma once
// PanelView: what the panel's window shows, and where: the two lines at the
// top (the status line with the sampling control at its right, and the
// line for what went wrong with the scroll hint at its right), the pins'
// rows (PanelLayout.h) with their controls and plots, the I2C area beside
// them, the mode menu, or the port picker alone.
//
// Drawing. The first frame is the background alone; the status line and
// the rest come from the second on. The panel asks for kept frames
// (ofKeepFrames): while the board streams, a frame redraws only the rows
// that changed (the analog inputs', say), not all of them. Whole frames,
// where the kit gives one or the view changed shape (the picker, the menu
// open or just closed, the picker just left, a new set of rows or rows in
// new places, after a scroll), draw everything.
//
// The I2C area (I2CArea.h) stands right of the last column, from the rows'
// top, when the board lists I2C pins and the window is wide enough for
// every column of rows and more (the rows never give up room for it).
//
// The view reads the rows (PanelRows.h), what they show (PinSettings.h),
// the picker and the I2C area as they are when it draws; it sends nothing
// to the board.

#include <array>
#include <string>
#include <vector>

#include "I2CArea.h"
#include "ModeMenu.h"
#include "PanelLayout.h"
#include "PanelRows.h"
#include "PinFeatures.h"
#include "PinSettings.h"
#include "Plot.h"
#include "PortPicker.h"
#include <firmata-client/ofQuorbel.h>

class PanelView {
public:
    PanelView(const ofQuorbel& board, const std::vector<PanelRow>& rows, const PinSettings& settings,
              const PinFeatures& features, const PortPicker& picker, const I2CArea& i2c);

    // The window's size, at the start and whenever it changes: the rows
    // reflow (keeping the first column shown), and an open menu closes.
    void resize(int width, int height);
    // A new set of rows (the board listed its pins): laid out anew, the
    // columns scrolled to kept, the menu closed.
    void newRows();
    // Scrolls by `columns`; true when the view changed (an open menu then
    // closes).
    bool scrollBy(int columns);
    // Asks the window for the size the rows need, the first time for this
    // pin count: wide enough for `status` and the sampling control too (a
    // long device name), and for the I2C area when the board has a bus.
    void fitWindow(const std::string& status);

    // One frame. `picking`: the port picker is up; `ready`: the board's
    // rows are up to date (the sampling control and the I2C area show).
    void draw(const std::string& status, const std::string& problem, bool picking, bool ready);

    int width() const { return width_; }
    int height() const { return height_; }
    const PanelLayout& layout() const { return layout_; }
    ModeMenu& menu() { return menu_; }
    // The I2C area's left edge when it shows.
    bool i2cShown(bool ready) const { return ready && i2cLeft_ >= 0; }
    int i2cLeft() const { return i2cLeft_; }

private:
    // What one row shows. Each frame builds every row's picture; with kept
    // frames only the rows whose picture differs from the one on screen are
    // cleared and drawn again.
    struct RowPicture {
        enum class Control { None, Toggle, Slider, Plot, Note };
        // The row's text: the label (pin, channel, mode: VALUE_CELL cells)
        // and then the value, if any. The value's cells start at VALUE_X.
        static constexpr std::size_t VALUE_CELL = PanelLayout::VALUE_X / 8;
        std::string text;
        std::string scale;  // Plot: its largest reading, at the top of the scale
        std::string note;   // Note: a feature's line (PinFeatures.h)
        bool live = false;
        Control control = Control::None;
        int value = -1, maxValue = 1;
        int channel = -1, plotVersion = 0;  // Plot: its input's plot, and which picture of it
        bool operator==(const RowPicture& o) const {
            return text == o.text && scale == o.scale && note == o.note && live == o.live && control == o.control && value == o.value &&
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
    void relayout();
    void placeI2CArea();
    RowPicture pictureOf(int index);
    // What the second line says at its right when columns are scrolled
    // away: which are shown, and how to see the others ("" when all are).
    std::string scrollHint(bool picking) const;
    void drawStatus(const std::string& line, const std::string& problem, const std::string& hint, bool picking,
                    bool ready) const;
    // Draws the row's picture; `valueOnly`: from the value on, the label
    // being on screen already.
    void drawRow(int index, const RowPicture& picture, bool valueOnly = false) const;
    void drawI2CLines(const std::vector<std::string>& lines, const std::vector<bool>* only) const;

    const ofQuorbel& board_;
    const std::vector<PanelRow>& rows_;
    const PinSettings& settings_;
    const PinFeatures& features_;
    const PortPicker& picker_;
    const I2CArea& i2c_;

    std::vector<bool> plotRows_;  // per row: a pin that can be an analog input
    PanelLayout layout_;
    ModeMenu menu_;
    std::array<Plot, TOTAL_ANALOG_PINS> plots_;  // one per analog input
    int width_ = 0, height_ = 0;
    int sizedFor_ = -1;  // pin count the window was last sized for
    int i2cLeft_ = -1;   // the I2C area's left edge; -1: not shown

    // What the screen shows, for kept frames: every row's picture and where
    // the rows lie, the two lines and the sampling control, whether the menu
    // or the picker was there.
    std::vector<RowPicture> onScreen_;
    PanelLayout layoutOnScreen_;
    std::string statusOnScreen_, problemOnScreen_, hintOnScreen_;
    int samplingOnScreen_ = -1;  // the interval the control shows, -1 none
    bool menuOnScreen_ = false, pickerOnScreen_ = false;
    std::vector<std::string> i2cOnScreen_;
};
