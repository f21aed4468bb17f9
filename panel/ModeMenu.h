#pragma once
// ModeMenu: the menu of one pin's modes, opened by a click on the pin's
// mode in its row. It lists exactly the modes given (the pin's capability
// reply, in its order), one item per mode, below the row, or above it when
// the window has no room below.

#include <string>
#include <vector>

class ModeMenu {
public:
    static constexpr int ITEM_HEIGHT = 18;
    static constexpr int WIDTH = 84;
    static constexpr int TEXT_LEFT = 6;   // an item's text from the menu's left edge
    static constexpr int BASELINE = 13;   // and its baseline from the item's top

    // Opens the menu for `pin` with the modes' names, its left edge at x,
    // below the row whose edges are rowTop and rowBottom.
    void open(int pin, const std::vector<int>& modes, int x, int rowTop, int rowBottom, int windowHeight);
    void close() { pin_ = -1; }
    bool isOpen() const { return pin_ >= 0; }
    int pin() const { return pin_; }

    // The mode of the item at window point (x, y), or -1.
    int modeAt(int x, int y) const;

    // The top-left corner of item `index`.
    int left() const { return left_; }
    int itemTop(int index) const { return top_ + index * ITEM_HEIGHT; }
    const std::vector<int>& modes() const { return modes_; }

    // Draws the menu: black, outlined white, the names in white.
    void draw() const;

private:
    int pin_ = -1;
    std::vector<int> modes_;
    int left_ = 0, top_ = 0;
};
