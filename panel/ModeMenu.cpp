/*
 * Places a pin's mode list beside its row, finds the mode under a click and draws the list; modeAt
 * and draw work from what open stored and do nothing while the menu is closed.
 */
#include "ModeMenu.h"

#include "ofBitmapFont.h"
#include "ofGraphics.h"
#include <firmata-client/firmataProtocol.h>

void ModeMenu::open(int pin, const std::vector<int>& modes, int x, int rowTop, int rowBottom, int windowHeight) {
    pin_ = pin;
    modes_ = modes;
    left_ = x;
    const int height = int(modes.size()) * ITEM_HEIGHT;
    // With room on neither side, the menu goes below.
    top_ = (rowBottom + height <= windowHeight || rowTop - height < 0) ? rowBottom : rowTop - height;
}

int ModeMenu::modeAt(int x, int y) const {
    // The y test must precede the division, which rounds towards zero: a point just above the menu
    // would otherwise hit item 0.
    if (!isOpen() || x < left_ || x >= left_ + WIDTH || y < top_) return -1;
    const std::size_t index = std::size_t((y - top_) / ITEM_HEIGHT);
    return index < modes_.size() ? modes_[index] : -1;
}

void ModeMenu::draw() const {
    if (!isOpen()) return;
    const float height = float(modes_.size() * ITEM_HEIGHT);
    ofFill();
    ofSetColor(0, 0, 0);
    ofRect(float(left_), float(top_), WIDTH, height);
    ofNoFill();
    ofSetColor(255, 255, 255);
    ofRect(float(left_), float(top_), WIDTH, height);
    for (std::size_t i = 0; i < modes_.size(); ++i)
        ofDrawBitmapString(pinModeName(modes_[i]), float(left_ + TEXT_LEFT), float(itemTop(int(i)) + BASELINE));
    ofFill();
}
