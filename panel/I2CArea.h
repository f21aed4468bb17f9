#pragma once
// I2CArea: the panel's view of the board's I2C bus, beside the pins' rows
// when the board lists I2C pins. Lines of text, one ROW_HEIGHT apart, the
// bracketed words buttons:
//
//     I2C bus  [scan]  scanning 2A
//     found [48] 50
//
//     device 48  [read] [live]
//     00: 19 80 00 00 00 00 00 00
//     08: 19 80 00 00 00 00 00 00
//     reg   [--][-] 00 [+][++]
//     value [--][-] 2A [+][++]
//     [write 2A to 00]
//
// [scan] scans the bus (ofI2CScan.h); a found address is chosen by a click
// (the first found is chosen after a scan). The reg and value steppers
// pick a register and a byte ([-] and [+] by one, [--] and [++] by 16, each
// held within 0..255). For the chosen device the dump shows a page of
// DUMP_REGISTERS registers, the page that holds the register picked (from
// 00-0F to F0-FF, so [--] and [++] page through all 256): [read] reads
// them once, [live] reads them continuously (every sampling interval, the
// values live) until [stop] (which [live] turns into). Each read is one of
// DUMP_REGISTERS bytes, within the firmware's 32-byte I2C buffer. When the
// register picked moves to another page, the dump follows: a live read
// moves to the new page, a dump on screen is read again there, and an
// empty one stays empty. [write ...] writes the byte to the register (and,
// when not live, reads the page again to show it). Nothing goes out beyond
// those ranges: addresses come from the scan.
//
// The first request turns I2C on (the I2C config) unless a scan did; the
// panel then asks the I2C pins' states, so their rows show I2C
// (takeConfigured()). reset() forgets everything, for a new view of the
// board (and a board that came back, which starts with I2C off); a live
// read still on is stopped first, for a board that did not restart.
//
// No drawing here: lines() is the picture (the same lines, the same
// pixels), and click() maps a point to a button with the same geometry.

#include <memory>
#include <string>
#include <vector>

#include "PanelLayout.h"
#include <firmata-client/ofEvent.h>
#include <firmata-client/ofI2CScan.h>
#include <firmata-client/ofQuorbel.h>

class I2CArea {
public:
    static constexpr int CELLS = 36;  // characters a line holds
    static constexpr int WIDTH = 8 * CELLS;
    static constexpr int LINES = 9;
    static constexpr int DUMP_REGISTERS = 16;
    // Found addresses on a line, and the lines for them.
    static constexpr int SLOTS_PER_LINE = 6;
    static constexpr int FOUND_LINES = 2;

    // The left edge of the area beside `columns` columns of rows, and the
    // window width that holds both (the panel opens that wide).
    static constexpr int leftOf(int columns) {
        return PanelLayout::MARGIN + columns * (PanelLayout::COLUMN_WIDTH + PanelLayout::COLUMN_GAP);
    }
    static constexpr int windowWidth(int columns) { return leftOf(columns) + WIDTH + PanelLayout::MARGIN; }

    explicit I2CArea(ofQuorbel& board);
    I2CArea(const I2CArea&) = delete;
    I2CArea& operator=(const I2CArea&) = delete;

    // A new view: `busListed` says whether the board lists I2C pins (the
    // area shows only then). Nothing scanned, nothing read, I2C not on.
    void reset(bool busListed);
    bool listed() const { return listed_; }
    // Once a frame, after the client's update().
    void update();
    // Whether the I2C config went out since the last call.
    bool takeConfigured();

    // The picture: LINES lines, each at most CELLS characters.
    std::vector<std::string> lines() const;
    // A click at (x, y) from the area's top-left corner, lines ROW_HEIGHT
    // apart from the top; whether it hit a button.
    bool click(int x, int y, int lineHeight);

    int chosen() const { return chosen_; }
    // The first register of the page the dump shows.
    int page() const { return reg_ / DUMP_REGISTERS * DUMP_REGISTERS; }
    bool live() const { return live_; }
    // Stops the live read, if one is on (the panel leaves the board quiet
    // when it exits).
    void stopLive();

private:
    enum class Action { Scan, Pick, Read, Live, Reg, Value, Write };
    struct Button {
        Action action;
        int arg;  // Pick: the address; Reg and Value: the step
        int line, cell, cells;
    };
    // The lines and their buttons, built together so that they agree.
    void compose(std::vector<std::string>& lines, std::vector<Button>& buttons) const;
    void act(const Button& button);
    void turnOn();
    void readOnce();
    void startLive();
    // The register picked moved to `reg`: the dump follows its page.
    void pickRegister(int reg);
    void onReply(const ofI2CReply& reply);

    ofQuorbel& board_;
    std::unique_ptr<ofI2CScan> scan_;  // made anew for each view
    bool listed_ = false;
    bool scanning_ = false;  // a scan was started and its result not taken yet
    bool scanned_ = false;   // a scan has ended (found_ holds its result)
    bool configured_ = false, configuredTold_ = true;
    std::vector<int> found_;
    int chosen_ = -1;
    bool live_ = false;
    bool awaiting_ = false;  // a read of chosen_ is on its way
    bool dumpKnown_ = false;
    std::vector<unsigned char> dump_;
    int reg_ = 0, value_ = 0;
    ofEventListener replies_;
};
