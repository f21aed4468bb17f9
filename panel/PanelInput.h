#pragma once
// PanelInput: the keys and the mouse, turned into what they do to the
// panel's parts.
//
// Keys. Escape closes the open menu, or takes back what was typed in the
// port picker; otherwise it quits. In the picker, characters type a device
// name, Backspace and Delete take back the last, Enter opens it. Otherwise,
// when the window is too narrow for every column of rows, Page Up / Page
// Down (the arrow keys left and right, one column) scroll the columns.
//
// Mouse. In the picker a click on a port opens it. The wheel scrolls the
// columns. Once the board's rows are up: a click on "[-]" or "[+]" of the
// sampling control sets the interval; a click on a pin's mode opens its
// menu (pins with controls only), and a click on one of the menu's modes
// chooses it (anywhere else closes the menu); a click on an OUTPUT toggle
// toggles it; a press or a drag on a PWM or SERVO slider sets its value;
// a click on a feature's line goes to it (PinFeatures.h: a stepper's
// buttons); clicks in the I2C area go to it.

#include <string>
#include <vector>

#include "I2CArea.h"
#include "PanelRows.h"
#include "PanelView.h"
#include "PinFeatures.h"
#include "PinSettings.h"
#include "PortPicker.h"
#include <firmata-client/ofQuorbel.h>

class PanelInput {
public:
    // What the panel is asked to do beyond its parts.
    struct Request {
        enum class What { Nothing, Quit, Open };
        What what = What::Nothing;
        std::string device;  // Open: the device chosen
    };

    PanelInput(const ofQuorbel& board, const std::vector<PanelRow>& rows, PanelView& view, PinSettings& settings,
               PinFeatures& features, PortPicker& picker, I2CArea& i2c);

    // `picking`: the port picker is up; `ready`: the board's rows are up to
    // date.
    Request keyPressed(int key, bool picking);
    Request mousePressed(int x, int y, int button, bool picking, bool ready);
    void mouseDragged(int x, bool ready);
    void mouseReleased() { dragRow_ = -1; }
    // A drag under way ends (the rows change, the board went away).
    void endDrag() { dragRow_ = -1; }

private:
    void scrollBy(int columns);

    const ofQuorbel& board_;
    const std::vector<PanelRow>& rows_;
    PanelView& view_;
    PinSettings& settings_;
    PinFeatures& features_;
    PortPicker& picker_;
    I2CArea& i2c_;
    int dragRow_ = -1;
};
