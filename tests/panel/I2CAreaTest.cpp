// The panel's I2C area in-process: its lines before any scan, the
// steppers, which keep the register and the byte within 0..255 (so the
// panel never sends what the client would refuse), and the dump's pages.

#include <gtest/gtest.h>

#include "I2CArea.h"
#include "PanelLayout.h"

namespace {

constexpr int LINE = PanelLayout::ROW_HEIGHT;

// Clicks cell `cell` of line `line`.
bool press(I2CArea& area, int line, int cell) { return area.click(cell * 8 + 4, line * LINE + 10, LINE); }

TEST(I2CArea, LinesBeforeAScanAndSteppersHeldToAByte) {
    ofQuorbel board;  // never connected: nothing it is asked reaches a board
    I2CArea area(board);
    area.reset(true);
    const std::vector<std::string> lines = area.lines();
    ASSERT_EQ(lines.size(), std::size_t(I2CArea::LINES));
    EXPECT_EQ(lines[0], "I2C bus  [scan]");
    EXPECT_EQ(lines[1], "not scanned yet");
    EXPECT_EQ(lines[3], "device --  [read] [live]");
    EXPECT_EQ(lines[4], "00: -- -- -- -- -- -- -- --");
    EXPECT_EQ(lines[6], "reg   [--][-] 00 [+][++]");
    EXPECT_EQ(lines[8], "[write 00 to 00]");
    for (const std::string& line : lines) EXPECT_LE(line.size(), std::size_t(I2CArea::CELLS)) << line;

    EXPECT_TRUE(press(area, 6, 7));  // reg [--] at 00
    EXPECT_EQ(area.lines()[6], "reg   [--][-] 00 [+][++]");
    for (int i = 0; i < 17; ++i) EXPECT_TRUE(press(area, 7, 21));  // value [++]
    EXPECT_EQ(area.lines()[7], "value [--][-] FF [+][++]");
    EXPECT_TRUE(press(area, 7, 11));  // value [-]
    EXPECT_EQ(area.lines()[8], "[write FE to 00]");
    // Between buttons, and with no device chosen, nothing happens.
    EXPECT_FALSE(press(area, 6, 2));
    EXPECT_FALSE(press(area, 4, 5));
    EXPECT_TRUE(press(area, 3, 12));  // [read]: no device yet
    EXPECT_EQ(area.chosen(), -1);
}

// The dump shows the page of 16 registers that holds the register picked:
// [++] and [--] page through all 256, and the last page ends at FF.
TEST(I2CArea, TheDumpPagesThroughAllRegistersWithTheRegister) {
    ofQuorbel board;
    I2CArea area(board);
    area.reset(true);
    const auto pressTimes = [&](int times, int cell) {
        for (int i = 0; i < times; ++i) EXPECT_TRUE(press(area, 6, cell));
    };
    pressTimes(1, 18);  // reg [+]: 01, still the first page
    EXPECT_EQ(area.page(), 0x00);
    EXPECT_EQ(area.lines()[4], "00: -- -- -- -- -- -- -- --");
    pressTimes(1, 21);  // [++]: 11
    EXPECT_EQ(area.page(), 0x10);
    EXPECT_EQ(area.lines()[4], "10: -- -- -- -- -- -- -- --");
    EXPECT_EQ(area.lines()[5], "18: -- -- -- -- -- -- -- --");
    pressTimes(20, 21);  // held at FF
    EXPECT_EQ(area.lines()[6], "reg   [--][-] FF [+][++]");
    EXPECT_EQ(area.page(), 0xF0);
    EXPECT_EQ(area.lines()[4], "F0: -- -- -- -- -- -- -- --");
    EXPECT_EQ(area.lines()[5], "F8: -- -- -- -- -- -- -- --");
    pressTimes(1, 11);  // [-]: FE, the same page
    EXPECT_EQ(area.page(), 0xF0);
    pressTimes(20, 7);  // [--], held at 00
    EXPECT_EQ(area.page(), 0x00);
    EXPECT_EQ(area.lines()[4], "00: -- -- -- -- -- -- -- --");
}

}  // namespace
