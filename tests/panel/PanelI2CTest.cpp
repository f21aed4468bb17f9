// The panel's I2C area end to end: firmata-panel on the simulated board
// (its EEPROM at 0x50 and register device at 0x48), under the test's
// private X server, driven by clicks and read back from screenshots; what
// the panel sends read from the simulator's console.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "I2CArea.h"
#include "MonitorPicture.h"
#include "MonitorProcess.h"
#include "PanelLayout.h"
#include "SimHarness.h"
#include "TestWindow.h"

using namespace std::chrono_literals;

namespace {

constexpr int PINS = 70, FIRST_ANALOG = 54;

std::vector<bool> plotRows() {
    std::vector<bool> rows(PINS, false);
    for (int pin = FIRST_ANALOG; pin < PINS; ++pin) rows[std::size_t(pin)] = true;
    return rows;
}

class PanelI2CTest : public testing::Test {
protected:
    void TearDown() override {
        if (HasFailure() && panel) std::printf("panel console:\n%s\n", panel->output().c_str());
    }

    // Photographs the window until `holds` is true of a shot, for up to 5 s.
    bool showsSoon(const std::function<bool(const Picture&)>& holds) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        for (;;) {
            shot = window.grab();
            if (holds(shot)) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(50ms);
        }
    }

    int lineTop(int line) const { return PanelLayout::TOP + line * PanelLayout::ROW_HEIGHT; }
    std::string areaLine(const Picture& p, int line, int cells) const {
        return readText(p, left, lineTop(line) + PanelLayout::BASELINE, cells);
    }
    bool lineSoon(int line, const std::string& text) {
        return showsSoon([&](const Picture& p) { return areaLine(p, line, int(text.size())) == text; });
    }
    // Clicks the cell `cell` of the area's line `line`.
    void press(int line, int cell) { ASSERT_TRUE(window.click(left + cell * 8 + 4, lineTop(line) + 10)); }
    std::string rowText(const Picture& p, int pin, int cells) const {
        return readText(p, layout.rowLeft(pin), layout.rowTop(pin) + PanelLayout::BASELINE, cells);
    }

    // What the window shows against what a whole frame draws (a resize there
    // and back makes the next frame whole).
    void expectSameAsWholeFrame() {
        std::this_thread::sleep_for(200ms);
        const Picture kept = window.grab();
        const int w = window.width(), h = window.height();
        window.resize(w, h + 1);
        ASSERT_TRUE(window.waitForSize(w, h + 1, 5s));
        window.resize(w, h);
        ASSERT_TRUE(window.waitForSize(w, h, 5s));
        std::this_thread::sleep_for(300ms);
        const Picture whole = window.grab();
        ASSERT_EQ(whole.width, kept.width);
        ASSERT_EQ(whole.height, kept.height);
        int wrong = 0;
        for (int y = 0; y < kept.height; ++y)
            for (int x = 0; x < kept.width; ++x)
                if (kept.at(x, y) != whole.at(x, y) && ++wrong <= 10)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs from the whole frame's";
        EXPECT_EQ(wrong, 0);
    }

    std::unique_ptr<SimProcess> sim;
    TestWindow window;
    std::unique_ptr<MonitorProcess> panel;
    PanelLayout layout;
    int left = 0;  // the I2C area's left edge
    Picture shot;
};

// In order: a scan, the pins' rows in I2C mode, a read of each device, a
// byte written, a live read seeing the register change, the kept frames'
// picture, stop.
TEST_F(PanelI2CTest, ScanReadWriteAndWatchTheSimulatedBus) {
    sim = std::make_unique<SimProcess>(std::vector<std::string>{});
    ASSERT_FALSE(sim->slavePath().empty());
    panel = std::make_unique<MonitorProcess>(FIRMATA_PANEL, std::vector<std::string>{sim->slavePath()});
    ASSERT_TRUE(window.find(20s)) << "no window appeared";
    // The rows' size, and room for the area beside their two columns.
    int w = 0, h = 0;
    PanelLayout::preferredSize(plotRows(), w, h);
    const int columns = PanelLayout::forWindow(plotRows(), w, h).columns();
    left = I2CArea::leftOf(columns);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while ((window.width() < left + I2CArea::WIDTH || window.height() != h) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_GE(window.width(), left + I2CArea::WIDTH + PanelLayout::MARGIN);
    ASSERT_EQ(window.height(), h);
    layout = PanelLayout::forWindow(plotRows(), window.width(), window.height());
    ASSERT_FALSE(sim->waitLine("pin state query 69", 10000).empty());
    ASSERT_TRUE(lineSoon(0, "I2C bus  [scan]")) << areaLine(shot, 0, 36);
    EXPECT_EQ(areaLine(shot, 1, 15), "not scanned yet");
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return rowText(p, 20, 14) == " 20     OUTPUT"; }))
        << rowText(shot, 20, 14);

    press(0, 10);  // [scan]
    ASSERT_FALSE(sim->waitLine("] i2c config, delay 0 us: I2C on (pins 20 and 21 I2C)").empty());
    ASSERT_FALSE(sim->waitLine("] i2c read 0x77, 1 byte: no device").empty());
    ASSERT_TRUE(lineSoon(1, "found [48]  50")) << areaLine(shot, 1, 36);
    EXPECT_TRUE(showsSoon([&](const Picture& p) {
        return rowText(p, 20, 14) == " 20     I2C" && rowText(p, 21, 14) == " 21     I2C";
    })) << rowText(shot, 20, 14);

    press(3, 12);  // [read] of 48, the first found
    ASSERT_FALSE(sim->waitLine("] i2c read 0x48 from 0x00, 16 bytes: 19 80 00 00 00 00 00 00 19 80").empty());
    ASSERT_TRUE(lineSoon(4, "00: 19 80 00 00 00 00 00 00")) << areaLine(shot, 4, 36);
    EXPECT_EQ(areaLine(shot, 5, 27), "08: 19 80 00 00 00 00 00 00");

    press(1, 12);  // 50
    ASSERT_TRUE(lineSoon(3, "device 50")) << areaLine(shot, 3, 36);
    EXPECT_EQ(areaLine(shot, 4, 27), "00: -- -- -- -- -- -- -- --");
    press(3, 12);  // [read]
    ASSERT_TRUE(lineSoon(5, "08: 08 09 0A 0B 0C 0D 0E 0F")) << areaLine(shot, 5, 36);

    // Register 02, value 20, written; the dump read again shows it.
    press(6, 18);  // reg [+]
    press(6, 18);
    press(7, 21);  // value [++]
    press(7, 21);
    ASSERT_TRUE(lineSoon(8, "[write 20 to 02]")) << areaLine(shot, 8, 36);
    press(8, 3);
    ASSERT_FALSE(sim->waitLine("] i2c write 0x50: 02 20").empty());
    ASSERT_TRUE(lineSoon(4, "00: 00 01 20 03 04 05 06 07")) << areaLine(shot, 4, 36);

    // The register 16 on (reg [++]): the dump shows its page, read at once,
    // and back again.
    press(6, 21);
    ASSERT_FALSE(sim->waitLine("] i2c read 0x50 from 0x10, 16 bytes: 10 11").empty());
    ASSERT_TRUE(lineSoon(4, "10: 10 11 12 13 14 15 16 17")) << areaLine(shot, 4, 36);
    EXPECT_EQ(areaLine(shot, 5, 27), "18: 18 19 1A 1B 1C 1D 1E 1F");
    EXPECT_EQ(areaLine(shot, 6, 24), "reg   [--][-] 12 [+][++]");
    press(6, 7);
    ASSERT_FALSE(sim->waitLine("] i2c read 0x50 from 0x00, 16 bytes").empty());
    ASSERT_TRUE(lineSoon(4, "00: 00 01 20 03 04 05 06 07")) << areaLine(shot, 4, 36);

    // Live on 48: register 0 written while the board reads it every
    // sampling interval.
    press(1, 7);  // 48
    ASSERT_TRUE(lineSoon(3, "device 48")) << areaLine(shot, 3, 36);
    press(3, 20);  // [live]
    ASSERT_FALSE(sim->waitLine("] i2c continuous read 0x48 from 0x00, 16 bytes (1 of 8)").empty());
    ASSERT_TRUE(lineSoon(3, "device 48  [read] [stop]")) << areaLine(shot, 3, 36);
    ASSERT_TRUE(lineSoon(4, "00: 19 80")) << areaLine(shot, 4, 36);
    press(6, 11);  // reg [-]
    press(6, 11);
    ASSERT_TRUE(lineSoon(8, "[write 20 to 00]")) << areaLine(shot, 8, 36);
    press(8, 3);
    ASSERT_FALSE(sim->waitLine("] i2c write 0x48: 00 20").empty());
    EXPECT_TRUE(lineSoon(4, "00: 20 80 00 00 00 00 00 00")) << areaLine(shot, 4, 36);

    // Live, the read follows the page: stopped, and made from 0x10 on.
    press(6, 21);  // reg [++]
    EXPECT_FALSE(sim->waitLine("] i2c stop reading 0x48").empty());
    EXPECT_FALSE(sim->waitLine("] i2c continuous read 0x48 from 0x10, 16 bytes").empty());
    EXPECT_TRUE(lineSoon(4, "10:")) << areaLine(shot, 4, 36);
    press(6, 7);  // reg [--]
    EXPECT_FALSE(sim->waitLine("] i2c continuous read 0x48 from 0x00, 16 bytes").empty());
    EXPECT_TRUE(lineSoon(4, "00: 20 80 00 00 00 00 00 00")) << areaLine(shot, 4, 36);

    // With the board stopped the picture stands: kept frames give what a
    // whole frame gives.
    sim->signal(SIGSTOP);
    ASSERT_NO_FATAL_FAILURE(expectSameAsWholeFrame());
    sim->signal(SIGCONT);

    press(3, 20);  // [stop]
    EXPECT_FALSE(sim->waitLine("] i2c stop reading 0x48 (0 left)").empty());
    EXPECT_TRUE(lineSoon(3, "device 48  [read] [live]")) << areaLine(shot, 3, 36);
}

// Escape with every analog input reporting, an input pin's port reporting
// and a live I2C read on: before it exits the panel switches all of them
// off and has the board confirm it (the protocol version asked behind
// them), and the board, still on the line, sends nothing more. A host that
// keeps the line open stands for the board staying on (no new host, no
// restart), and reads what the board sends once the panel has gone.
TEST_F(PanelI2CTest, EscapeLeavesTheBoardQuiet) {
    sim = std::make_unique<SimProcess>(std::vector<std::string>{});
    ASSERT_FALSE(sim->slavePath().empty());
    HostLine stays(sim->slavePath());
    // That host leaves pin 7 an input; the panel takes it over (its port
    // reports).
    stays.send({0xF4, 0x07, 0x00});
    ASSERT_TRUE(stays.receiveUpToVersion().has_value()) << "the board's announcement";
    panel = std::make_unique<MonitorProcess>(FIRMATA_PANEL, std::vector<std::string>{sim->slavePath()});
    ASSERT_TRUE(window.find(20s)) << "no window appeared";
    int w = 0, h = 0;
    PanelLayout::preferredSize(plotRows(), w, h);
    left = I2CArea::leftOf(PanelLayout::forWindow(plotRows(), w, h).columns());
    // A line the simulator printed from line `from` on, within `timeout`.
    const auto saw = [&](const std::string& text, std::size_t from, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const std::vector<std::string>& lines = sim->lines();
            for (std::size_t i = from; i < lines.size(); ++i)
                if (lines[i].find(text) != std::string::npos) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
    };
    for (const char* on : {"pin state query 69", "analog 15 reporting on", "port 0 reporting on"})
        ASSERT_TRUE(saw(on, 0, 20s)) << on;
    ASSERT_TRUE(lineSoon(0, "I2C bus  [scan]")) << areaLine(shot, 0, 36);
    press(0, 10);  // [scan]
    ASSERT_TRUE(lineSoon(1, "found [48]  50")) << areaLine(shot, 1, 36);
    press(3, 20);  // [live]
    ASSERT_FALSE(sim->waitLine("] i2c continuous read 0x48 from 0x00").empty());

    const std::size_t mark = sim->lines().size();
    ASSERT_TRUE(window.pressEscape(4, 4));
    EXPECT_EQ(panel->finish(5s), 0);
    for (int channel = 0; channel < 16; ++channel)
        EXPECT_TRUE(saw("analog " + std::to_string(channel) + " reporting off", mark, 1s)) << channel;
    EXPECT_TRUE(saw("port 0 reporting off", mark, 1s));
    EXPECT_TRUE(saw("] i2c stop reading 0x48", mark, 1s)) << "the live read goes on";
    // Asked behind them all, and answered: confirmed.
    EXPECT_TRUE(saw("version request", mark, 1s));
    EXPECT_EQ(panel->output().find("did not confirm"), std::string::npos) << panel->output();

    // What was under way when the panel went is read away; then nothing.
    stays.receiveFor(300);
    const std::vector<uint8_t> after = stays.receiveFor(1000);
    EXPECT_TRUE(after.empty()) << after.size() << " bytes came, from "
                               << hexText(std::vector<uint8_t>(after.begin(), after.begin() + long(std::min<std::size_t>(after.size(), 24))));
}

}  // namespace

namespace {

// A board that still streams when the panel opens it (another program left
// every analog input reporting at 1 ms and a continuous I2C read on; the
// board was running already, so it does not restart): its 64-byte receive
// buffer, busy with sending, would lose part of a burst of questions; the
// panel asks through the client's paced questions (never more in flight
// than the buffer holds, what is lost asked again). Within 10 s of the
// panel's start every pin's row shows its mode.
TEST_F(PanelI2CTest, ABoardThatStillStreamsHasEveryPinKnownWithinTenSeconds) {
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--running"});
    ASSERT_FALSE(sim->slavePath().empty());
    {
        HostLine before(sim->slavePath());
        std::vector<uint8_t> streaming = {0xF0, 0x7A, 0x01, 0x00, 0xF7, 0xF0, 0x78, 0x00, 0x00, 0xF7};
        for (uint8_t channel = 0; channel < 16; ++channel) streaming.insert(streaming.end(), {uint8_t(0xC0 | channel), 0x01});
        before.send(streaming);
        ASSERT_FALSE(sim->waitLine("analog 15 reporting on").empty());
        before.send({0xF0, 0x76, 0x48, 0x10, 0x00, 0x00, 0x10, 0x00, 0xF7});
        ASSERT_FALSE(sim->waitLine("] i2c continuous read 0x48 from 0x00, 16 bytes").empty());
    }
    const auto start = std::chrono::steady_clock::now();
    panel = std::make_unique<MonitorProcess>(FIRMATA_PANEL, std::vector<std::string>{sim->slavePath()});
    ASSERT_TRUE(window.find(20s)) << "no window appeared";
    int w = 0, h = 0;
    PanelLayout::preferredSize(plotRows(), w, h);
    const auto deadline = start + 10s;
    while (window.height() != h && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    ASSERT_EQ(window.height(), h) << "the rows never came";
    layout = PanelLayout::forWindow(plotRows(), window.width(), window.height());
    // Pins 20 and 21 are I2C (the other program turned I2C on), the analog
    // inputs ANALOG, the rest OUTPUT; the serial port's pins need no answer.
    const auto expected = [](int pin) {
        if (pin < 2) return std::string("SERIAL");
        if (pin == 20 || pin == 21) return std::string("I2C");
        return std::string(pin >= FIRST_ANALOG ? "ANALOG" : "OUTPUT");
    };
    const auto modeOf = [&](const Picture& p, int pin) {
        return readText(p, layout.rowLeft(pin) + PanelLayout::MODE_X, layout.rowTop(pin) + PanelLayout::BASELINE, 7,
                        pin < 2 ? Rgb{180, 180, 180} : Rgb{255, 255, 255});
    };
    std::vector<int> unknown;
    for (;;) {
        shot = window.grab();
        unknown.clear();
        for (int pin = 0; pin < PINS; ++pin)
            if (modeOf(shot, pin) != expected(pin)) unknown.push_back(pin);
        if (unknown.empty() || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(unknown.empty()) << unknown.size() << " pins not known after 10 s, the first " << unknown.front() << ": \""
                                 << modeOf(shot, unknown.front()) << "\"";
}

}  // namespace
