/*
 * Offers serial ports to click and a line to type a device name in. refresh() renews the names at
 * intervals, draw() prints them, and deviceAt() turns a click back into a name using the same
 * baseline and line height.
 */
#include "PortPicker.h"

#include "ofBitmapFont.h"

void PortPicker::refresh(double now) {
    if (lastLook >= 0 && now - lastLook < REFRESH_S) return;
    lastLook = now;
    names = list();
}

// Without " (" find() returns npos and the whole name is kept; "ttyUSB0 (Uno)" gives "ttyUSB0".
std::string PortPicker::deviceOf(const std::string& name) { return name.substr(0, name.find(" (")); }

std::string PortPicker::deviceAt(int x, int y, int windowWidth) const {
    if (x < 0 || x >= windowWidth) return "";
    // A line's band: from 15 pixels above its baseline to 5 below.
    const int top = FIRST_BASELINE - 15;
    if (y < top) return "";
    const std::size_t line = std::size_t((y - top) / LINE_HEIGHT);
    return line < names.size() ? deviceOf(names[line]) : "";
}

void PortPicker::type(char c) {
    // Takes printable ASCII only, so control characters such as Enter never enter the name.
    if (c >= ' ' && c <= '~' && typed_.size() < TYPED_MAX) typed_ += c;
}

void PortPicker::eraseTyped() {
    if (!typed_.empty()) typed_.pop_back();
}

void PortPicker::draw() const {
    ofDrawBitmapString(names.empty() ? "No serial ports found. Plug in a board, or type a device name."
                                     : "Serial ports: click one to open it, or type a device name.",
                       LEFT, TITLE_BASELINE);
    // The cursor: an underscore after what was typed.
    ofDrawBitmapString("Device (Enter opens it): " + typed_ + "_", LEFT, TYPED_BASELINE);
    for (std::size_t i = 0; i < names.size(); ++i)
        ofDrawBitmapString(names[i], LEFT, float(FIRST_BASELINE + int(i) * LINE_HEIGHT));
}
