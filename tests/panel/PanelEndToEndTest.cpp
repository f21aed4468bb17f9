// The real firmata-panel end to end: the simulated board on its pty as the
// board, the window on the test's private X server, real mouse input
// through xdotool, and what the panel shows read back from screenshots with
// the kit's own glyphs. What the panel sends is read from the simulator's
// console, which prints every message it receives with its raw bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Controls.h"
#include "DeviceLink.h"
#include "ModeMenu.h"
#include "MonitorPicture.h"
#include "MonitorProcess.h"
#include "PanelLayout.h"
#include "SamplingControl.h"
#include "TestWindow.h"
#include "SimHarness.h"
#include "TempFile.h"
#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofCaptureDecoder.h>
// Last: its macros (None, Status, ...) would change the headers above.
#include <X11/Xlib.h>

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

namespace {
constexpr Rgb BACKGROUND{120, 120, 120}, WHITE{255, 255, 255}, GREY{180, 180, 180};

std::string hex(const Bytes& bytes) { return hexText(bytes); }

// The raw bytes of the messages the simulator printed from line `from` on.
Bytes receivedSince(SimProcess& sim, std::size_t from) { return tracedBytes(sim.lines(), from); }

// Waits until `holds` is true of the bytes received from line `from` on.
bool waitReceived(SimProcess& sim, std::size_t from, const std::function<bool(const Bytes&)>& holds,
                  std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (holds(receivedSince(sim, from))) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

bool endsWith(const Bytes& bytes, const Bytes& tail) {
    return bytes.size() >= tail.size() && std::equal(tail.begin(), tail.end(), bytes.end() - long(tail.size()));
}

std::string pad(const std::string& s, std::size_t width, bool left) {
    if (s.size() >= width) return s;
    return left ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

// The start of a row as the panel writes it: pin, channel, mode; and the
// whole text with the value.
std::string rowStart(int pin, int channel, const std::string& mode) {
    return pad(std::to_string(pin), 3, true) + " " + pad(channel >= 0 ? "A" + std::to_string(channel) : "", 3, false) +
           " " + mode;
}
std::string rowWith(int pin, const std::string& mode, int value) {
    return rowStart(pin, -1, pad(mode, 7, false)) + " " + pad(std::to_string(value), 5, true);
}

// One board the simulator can play: its pins after a reset (SERIAL, then
// OUTPUT, then ANALOG pins with channels from 0), and some of its menus, as
// its capability reply lists them.
struct Board {
    std::vector<std::string> simArgs;
    int pins;
    int firstAnalogPin;
    struct Menu {
        int pin;
        std::vector<std::string> modes;
    };
    std::vector<Menu> menus;
    // Per pin: whether its row is a plot row (a pin that can be an analog
    // input).
    std::vector<bool> plotRows() const {
        std::vector<bool> rows(std::size_t(pins), false);
        for (int pin = firstAnalogPin; pin < pins; ++pin) rows[std::size_t(pin)] = true;
        return rows;
    }
};
const std::vector<std::string> PWM_MENU = {"INPUT", "OUTPUT", "PWM", "SERVO", "PULLUP"};
const Board MEGA{{},
                 70,
                 54,
                 {{13, PWM_MENU},
                  {20, {"INPUT", "OUTPUT", "SERVO", "I2C", "PULLUP"}},
                  {30, {"INPUT", "OUTPUT", "SERVO", "PULLUP"}},
                  {54, {"INPUT", "OUTPUT", "ANALOG", "SERVO", "PULLUP"}}}};
const Board UNO{{"--board", "uno"},
                20,
                14,
                {{3, PWM_MENU},
                 {4, {"INPUT", "OUTPUT", "SERVO", "PULLUP"}},
                 {18, {"INPUT", "OUTPUT", "ANALOG", "SERVO", "I2C", "PULLUP"}}}};

class PanelTest : public testing::Test {
protected:
    void TearDown() override {
        if (HasFailure() && panel) std::printf("panel console:\n%s\n", panel->output().c_str());
    }

    void startSim(const Board& board) {
        std::vector<std::string> args = {"--trace-bytes"};
        args.insert(args.end(), board.simArgs.begin(), board.simArgs.end());
        sim = std::make_unique<SimProcess>(args);
        ASSERT_FALSE(sim->slavePath().empty()) << "the simulator printed no pty";
    }

    // Starts the panel on `device` (with `options`) and waits for its window.
    void startPanel(const std::string& device, std::vector<std::string> options = {}) {
        options.insert(options.begin(), device);
        panel = std::make_unique<MonitorProcess>(FIRMATA_PANEL, options);
        ASSERT_TRUE(window.find(20s)) << "no window appeared";
    }

    // Waits for the view of `board`: the window at the size for its rows
    // (wider where the status line needs it), "ready" on the status line,
    // and the simulator having been asked every pin's state and having
    // switched on the analog reporting the client keeps tables for.
    void waitReady(const Board& board) {
        int w = 0, h = 0;
        PanelLayout::preferredSize(board.plotRows(), w, h);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while ((window.width() < w || window.height() != h) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(window.width() >= w && window.height() == h)
            << "window " << window.width() << "x" << window.height();
        ASSERT_FALSE(sim->waitLine("pin state query " + std::to_string(board.pins - 1), 10000).empty());
        const int channels = std::min(board.pins - board.firstAnalogPin, TOTAL_ANALOG_PINS);
        ASSERT_FALSE(sim->waitLine("analog " + std::to_string(channels - 1) + " reporting on", 10000).empty());
        ASSERT_TRUE(showsSoon([](const Picture& p) { return linkOf(status(p)) == "ready"; }))
            << "status: " << status(window.grab());
        layout = PanelLayout::forWindow(board.plotRows(), window.width(), window.height());
    }

    static std::string status(const Picture& p) {
        return readText(p, PanelLayout::MARGIN, PanelLayout::STATUS_BASELINE, 120);
    }
    static std::string problem(const Picture& p) {
        return readText(p, PanelLayout::MARGIN, PanelLayout::PROBLEM_BASELINE, 120);
    }
    // The link's word on the status line, which follows the device:
    // "/dev/pts/3  ready  firmware ...".
    static std::string linkOf(const std::string& status) {
        const std::size_t from = status.find("  ");
        if (from == std::string::npos) return "";
        const std::size_t to = status.find("  ", from + 2);
        return status.substr(from + 2, to == std::string::npos ? std::string::npos : to - from - 2);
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

    std::string rowText(const Picture& p, int pin, int cells, Rgb ink = WHITE) const {
        return readText(p, layout.rowLeft(pin), layout.rowTop(pin) + PanelLayout::BASELINE, cells, ink);
    }
    int modeX(int pin) const { return layout.rowLeft(pin) + PanelLayout::MODE_X + 8; }
    int controlX(int pin, int dx) const { return layout.rowLeft(pin) + PanelLayout::CONTROL_X + dx; }
    int rowMiddle(int pin) const { return layout.rowTop(pin) + layout.rowHeight(pin) / 2; }

    // Where the menu of `count` modes of `pin` lies: below the row, or
    // above it when the window has no room below.
    int menuTop(int pin, int count) const {
        const int rowTop = layout.rowTop(pin), rowBottom = rowTop + layout.rowHeight(pin);
        const int height = count * ModeMenu::ITEM_HEIGHT;
        return rowBottom + height <= window.height() || rowTop - height < 0 ? rowBottom : rowTop - height;
    }
    // The names in the menu of `count` modes of `pin` as the screen shows
    // them: black items with white text inside a white frame whose bottom
    // edge follows the last item. Empty when no such menu is open.
    std::vector<std::string> menuItems(const Picture& p, int pin, int count) const {
        const int left = layout.rowLeft(pin) + PanelLayout::MODE_X - 4, top = menuTop(pin, count);
        const int bottom = top + count * ModeMenu::ITEM_HEIGHT;
        if (p.at(left + 2, top + 2) != Rgb{0, 0, 0} || p.at(left + 2, bottom) != WHITE ||
            p.at(left + 2, bottom - 1) != Rgb{0, 0, 0})
            return {};
        std::vector<std::string> items;
        for (int i = 0; i < count; ++i)
            items.push_back(readText(p, left + ModeMenu::TEXT_LEFT,
                                     top + i * ModeMenu::ITEM_HEIGHT + ModeMenu::BASELINE, 9));
        return items;
    }
    // Opens the menu of `pin`, which lists `modes` (a pin that takes PWM
    // unless said otherwise), and chooses `mode`.
    void choose(int pin, const std::string& mode, const std::vector<std::string>& modes = PWM_MENU) {
        const int count = int(modes.size());
        ASSERT_TRUE(window.click(modeX(pin), rowMiddle(pin)));
        ASSERT_TRUE(showsSoon([&](const Picture& p) { return menuItems(p, pin, count) == modes; }));
        const int index = int(std::find(modes.begin(), modes.end(), mode) - modes.begin());
        ASSERT_TRUE(window.click(modeX(pin), menuTop(pin, count) + index * ModeMenu::ITEM_HEIGHT + 9));
    }

    // The rows of `board` on screen, one per pin in order: its number, its
    // channel, its mode; the serial port's pins grey with nothing in the
    // control column and no menu; and the board's menus, each listing
    // exactly its pin's modes in the reply's order (a click outside closes
    // it).
    void checkRowsAndMenus(const Board& board) {
        ASSERT_TRUE(showsSoon([&](const Picture& p) { return rowText(p, 2, 22) == rowWith(2, "OUTPUT", 0); }))
            << rowText(shot, 2, 22);
        for (int pin = 0; pin < board.pins; ++pin) {
            const bool serial = pin < 2, analog = pin >= board.firstAnalogPin;
            const std::string mode = serial ? "SERIAL" : analog ? "ANALOG" : "OUTPUT";
            EXPECT_EQ(rowText(shot, pin, 14, serial ? GREY : WHITE),
                      rowStart(pin, analog ? pin - board.firstAnalogPin : -1, mode))
                << pin;
        }
        const int last = board.pins - 1, below = layout.rowTop(last) + layout.rowHeight(last) + PanelLayout::BASELINE;
        if (below + 3 <= shot.height) {
            EXPECT_EQ(readText(shot, layout.rowLeft(last), below, 14), "") << "a row after the last pin";
        }
        for (int pin : {0, 1})
            for (int dx = 0; dx < PanelLayout::CONTROL_WIDTH; ++dx)
                for (int y = layout.rowTop(pin); y < layout.rowTop(pin) + layout.rowHeight(pin); ++y)
                    ASSERT_EQ(shot.at(controlX(pin, dx), y), BACKGROUND) << "pin " << pin << " at " << dx << ", " << y;

        // A menu of any length would start with a black item under the row.
        ASSERT_TRUE(window.click(modeX(0), rowMiddle(0)));
        std::this_thread::sleep_for(300ms);
        EXPECT_NE(window.grab().at(modeX(0), layout.rowTop(1) + 2), Rgb({0, 0, 0})) << "a serial pin's menu";

        for (const Board::Menu& m : board.menus) {
            ASSERT_TRUE(window.click(modeX(m.pin), rowMiddle(m.pin)));
            const int count = int(m.modes.size());
            EXPECT_TRUE(showsSoon([&](const Picture& p) { return menuItems(p, m.pin, count) == m.modes; }))
                << "pin " << m.pin << ": " << testing::PrintToString(menuItems(shot, m.pin, count));
            ASSERT_TRUE(window.click(4, window.height() - 4));
            ASSERT_TRUE(showsSoon([&](const Picture& p) { return menuItems(p, m.pin, count).empty(); }));
        }
    }

    // What the window shows now against what a whole frame draws, after a
    // resize there and back (a resize makes the next frame whole): the same
    // pixels, where nothing on screen changes meanwhile (a status line that
    // moved on in between, the board's link changing, is looked at again).
    // `stage` names the moment in the failures.
    void expectSameAsWholeFrame(const std::string& stage) {
        Picture kept, whole;
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::this_thread::sleep_for(100ms);
            kept = window.grab();
            const int w = window.width(), h = window.height();
            window.resize(w, h + 1);
            ASSERT_TRUE(window.waitForSize(w, h + 1, 5s)) << stage;
            window.resize(w, h);
            ASSERT_TRUE(window.waitForSize(w, h, 5s)) << stage;
            std::this_thread::sleep_for(300ms);
            whole = window.grab();
            if (status(kept) == status(whole) && problem(kept) == problem(whole)) break;
        }
        ASSERT_EQ(whole.width, kept.width) << stage;
        ASSERT_EQ(whole.height, kept.height) << stage;
        int wrong = 0;
        for (int y = 0; y < kept.height; ++y)
            for (int x = 0; x < kept.width; ++x)
                if (kept.at(x, y) != whole.at(x, y) && ++wrong <= 10)
                    ADD_FAILURE() << stage << ": pixel (" << x << ", " << y << ") differs from the whole frame's";
        EXPECT_EQ(wrong, 0) << stage;
    }

    // The panel on the 20-pin board, ready, ended by the signal `sig`.
    void quitBySignal(int sig) {
        ASSERT_NO_FATAL_FAILURE(startSim(UNO));
        ASSERT_NO_FATAL_FAILURE(startPanel(sim->slavePath()));
        ASSERT_NO_FATAL_FAILURE(waitReady(UNO));
        ASSERT_EQ(::kill(panel->pid(), sig), 0);
        EXPECT_EQ(panel->finish(5s), 130);
        for (int channel = 0; channel < 6; ++channel)
            EXPECT_FALSE(sim->waitLine("analog " + std::to_string(channel) + " reporting off", 1000).empty()) << channel;
        EXPECT_FALSE(sim->waitLine("version request", 1000).empty()) << "not confirmed";
    }

    // Declared in the order of set-up, torn down in reverse: the panel goes
    // before its board.
    std::unique_ptr<SimProcess> sim;
    TestWindow window;
    std::unique_ptr<MonitorProcess> panel;
    PanelLayout layout;
    Picture shot;
};
}  // namespace

// Recorded (--record), to see that the panel sends nothing to the serial
// port's pins.
TEST_F(PanelTest, EveryPinOfTheSeventyPinBoardLiveWithItsOwnModesAndControls) {
    const TempFile capture("");
    ASSERT_NO_FATAL_FAILURE(startSim(MEGA));
    ASSERT_NO_FATAL_FAILURE(startPanel(sim->slavePath(), {"--record", capture.path}));
    ASSERT_NO_FATAL_FAILURE(waitReady(MEGA));
    EXPECT_NE(status(shot).find("firmware firmata-board-sim 2.5  protocol 2.5"), std::string::npos) << status(shot);
    EXPECT_EQ(window.title(), "firmata-panel");

    ASSERT_NO_FATAL_FAILURE(checkRowsAndMenus(MEGA));

    // OUTPUT chosen for pin 13, then a click on its toggle: SET_PIN_MODE, the
    // client's port reporting rule (port 1 off: none of its pins reports),
    // the pin state query (the row shows what the board holds in the new
    // mode), then the digital message with pin 13 (port 1, bit 5) high.
    std::size_t mark = sim->lines().size();
    ASSERT_NO_FATAL_FAILURE(choose(13, "OUTPUT"));
    ASSERT_TRUE(waitReceived(*sim, mark, [](const Bytes& b) { return b.size() >= 9; }, 5s));
    ASSERT_TRUE(window.click(controlX(13, 6), rowMiddle(13)));
    const Bytes toggled{0xF4, 0x0D, 0x01, 0xD1, 0x00, 0xF0, 0x6D, 0x0D, 0xF7, 0x91, 0x20, 0x00};
    EXPECT_TRUE(waitReceived(*sim, mark, [&](const Bytes& b) { return b.size() >= toggled.size(); }, 5s));
    EXPECT_EQ(hex(receivedSince(*sim, mark)), hex(toggled));
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return rowText(p, 13, 22) == rowWith(13, "OUTPUT", 1); }))
        << rowText(shot, 13, 22);
    // The toggle's square is filled: its centre is inked.
    EXPECT_EQ(shot.at(controlX(13, TOGGLE_SIZE / 2), layout.rowTop(13) + 4 + TOGGLE_SIZE / 2), WHITE);

    // PWM for pin 9 and a drag along its slider: after the mode and the pin
    // state query, only analog messages for pin 9, the last with the value
    // where the drag ended.
    mark = sim->lines().size();
    ASSERT_NO_FATAL_FAILURE(choose(9, "PWM"));
    ASSERT_TRUE(waitReceived(*sim, mark, [](const Bytes& b) { return b.size() >= 9; }, 5s));
    const int dragTo = 120, value = sliderValueAt(dragTo, 255);
    ASSERT_TRUE(window.drag(controlX(9, 0), rowMiddle(9), controlX(9, dragTo), rowMiddle(9)));
    const Bytes last{0xE9, uint8_t(value & 0x7F), uint8_t(value >> 7)};
    EXPECT_TRUE(waitReceived(*sim, mark, [&](const Bytes& b) { return endsWith(b, last); }, 5s))
        << hex(receivedSince(*sim, mark));
    const Bytes pwm = receivedSince(*sim, mark);
    ASSERT_GE(pwm.size(), 12u);
    EXPECT_EQ(hex(Bytes(pwm.begin(), pwm.begin() + 9)), "F4 09 03 D1 00 F0 6D 09 F7");
    for (std::size_t i = 9; i < pwm.size(); i += 3) EXPECT_EQ(pwm[i], 0xE9) << hex(pwm);
    EXPECT_EQ((pwm.size() - 9) % 3, 0u) << hex(pwm);
    EXPECT_FALSE(sim->waitLine("pwm 9 = " + std::to_string(value), 2000).empty());
    EXPECT_TRUE(showsSoon([&](const Picture& p) {
        return rowText(p, 9, 22) == rowWith(9, "PWM", value) &&
               p.at(controlX(9, sliderColumn(value, 255)), layout.rowTop(9) + 4) == WHITE;
    })) << rowText(shot, 9, 22);

    // Above pin 15, which the analog message cannot name: a PWM slider on
    // pin 44 and a servo slider on pin 20, written with the extended analog
    // message.
    const std::size_t wide = sim->lines().size();
    ASSERT_NO_FATAL_FAILURE(choose(44, "PWM"));
    ASSERT_FALSE(sim->waitLine("pin 44 mode PWM").empty());
    const int pwm44 = sliderValueAt(100, 255);
    ASSERT_TRUE(window.click(controlX(44, 100), rowMiddle(44)));
    EXPECT_FALSE(sim->waitLine("pwm 44 = " + std::to_string(pwm44)).empty());
    ASSERT_NO_FATAL_FAILURE(choose(20, "SERVO", {"INPUT", "OUTPUT", "SERVO", "I2C", "PULLUP"}));
    ASSERT_FALSE(sim->waitLine("pin 20 mode SERVO").empty());
    const int angle = sliderValueAt(30, 180);
    ASSERT_TRUE(window.click(controlX(20, 30), rowMiddle(20)));
    EXPECT_FALSE(sim->waitLine("servo 20 = " + std::to_string(angle)).empty());
    const std::string sent = hex(receivedSince(*sim, wide));
    EXPECT_NE(sent.find(hex({0xF0, 0x6F, 0x2C, uint8_t(pwm44 & 0x7F), uint8_t(pwm44 >> 7), 0xF7})), std::string::npos)
        << sent;
    EXPECT_NE(sent.find(hex({0xF0, 0x6F, 0x14, uint8_t(angle), 0x00, 0xF7})), std::string::npos) << sent;
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return rowText(p, 44, 22) == rowWith(44, "PWM", pwm44); }))
        << rowText(shot, 44, 22);

    // An analog input's plot moves as readings arrive, in its row's band
    // (two rows of background to the next row), with its scale beside it.
    const int plotTop = layout.rowTop(54) + PanelLayout::INK_TOP;
    auto plotOf = [&](const Picture& p) {
        std::vector<Rgb> px;
        for (int y = layout.rowTop(54); y < layout.rowTop(54) + layout.rowHeight(54); ++y)
            for (int dx = 0; dx < PanelLayout::CONTROL_WIDTH; ++dx) {
                px.push_back(p.at(controlX(54, dx), y));
                if (y < plotTop || y >= plotTop + 30) {
                    EXPECT_EQ(px.back(), BACKGROUND) << dx << ", " << y;
                }
            }
        return px;
    };
    const std::vector<Rgb> before = plotOf(window.grab());
    EXPECT_NE(std::count(before.begin(), before.end(), WHITE), 0) << "no plot";
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return plotOf(p) != before; })) << "the plot stands still";
    const int scaleX = layout.rowLeft(54) + PanelLayout::SCALE_X;
    EXPECT_EQ(readText(shot, scaleX, plotTop + 11, 5), "1023");
    EXPECT_EQ(readText(shot, scaleX, plotTop + 30 - 3, 5), "0");

    // Escape with a menu open closes the menu, and the panel goes on.
    ASSERT_TRUE(window.click(modeX(13), rowMiddle(13)));
    ASSERT_TRUE(showsSoon([&](const Picture& p) { return menuItems(p, 13, 5) == PWM_MENU; }));
    ASSERT_TRUE(window.pressEscape(modeX(13), rowMiddle(13)));
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return menuItems(p, 13, 5).empty(); })) << "the menu stays";
    EXPECT_EQ(panel->finish(300ms), -1) << "escape with a menu open quit";

    // A lower window reflows: 20 rows a column, pin 20 heads the second.
    const int lower = PanelLayout::TOP + 20 * PanelLayout::ROW_HEIGHT + PanelLayout::MARGIN;
    window.resize(window.width(), lower);
    ASSERT_TRUE(window.waitForSize(window.width(), lower, 5s));
    layout = PanelLayout::forWindow(MEGA.plotRows(), window.width(), lower);
    ASSERT_EQ(layout.rowTop(20), PanelLayout::TOP);
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return rowText(p, 20, 14) == rowStart(20, -1, "SERVO"); }))
        << rowText(shot, 20, 14);

    // From the plain view escape quits.
    ASSERT_TRUE(window.pressEscape(4, 4));
    EXPECT_EQ(panel->finish(5s), 0);

    // No message named the serial port's pins 0 and 1 (the pin state query,
    // a mode, a value): the recording holds none.
    std::ifstream in(capture.path);
    // A message name (capitals and underscores) then pin 0 or 1 alone: "SET_PIN_MODE 0 INPUT",
    // "PIN_STATE_QUERY 1". An analog input's channel 0 or 1 is no pin. (A small check rather
    // than std::regex, which draws -Wmaybe-uninitialized from the standard library in the
    // sanitizers build.)
    const auto namesPin0or1 = [](const std::string& text) {
        const std::size_t space = text.find(' ');
        if (space == std::string::npos || space == 0 || text.compare(0, space, "REPORT_ANALOG") == 0) return false;
        for (std::size_t i = 0; i < space; ++i)
            if (!(std::isupper(static_cast<unsigned char>(text[i])) || text[i] == '_')) return false;
        const std::size_t pin = space + 1;
        return pin < text.size() && (text[pin] == '0' || text[pin] == '1') &&
               (pin + 1 == text.size() || text[pin + 1] == ' ');
    };
    std::string error;
    int hostMessages = 0;
    EXPECT_TRUE(ofDecodeCapture(
        in,
        [&](const ofCaptureEvent& e) {
            if (e.kind != ofCaptureEvent::Kind::Message || e.from != ofLinkEnd::Host) return;
            ++hostMessages;
            EXPECT_FALSE(namesPin0or1(e.description.text)) << e.description.text;
        },
        error))
        << error;
    EXPECT_GT(hostMessages, 70) << "the recording holds the panel's messages";
}

// A board that was running already: another host had the line when the
// board started, so the panel sees no announcement, and asks the board who
// it is. Recorded too (--record): while the panel runs, its capture already
// holds the pin queries and the board's answers. At 900 by 250 the rows
// take three columns and two are shown: the wheel and Page Up/Down reach
// the others.
TEST_F(PanelTest, TheTwentyPinBoardInASmallWindow) {
    const TempFile capture("");
    ASSERT_NO_FATAL_FAILURE(startSim(UNO));
    HostLine before(sim->slavePath());  // keeps the line open: no new host for the board
    // That host leaves pin 5 driven high (the board takes it before the
    // panel's questions, in order).
    before.send({0xF4, 0x05, 0x01, 0x90, 0x20, 0x00});
    ASSERT_TRUE(before.receiveUpToVersion().has_value()) << "the board's announcement";
    ASSERT_NO_FATAL_FAILURE(
        startPanel(sim->slavePath(), {"--record", capture.path, "--sampling", "100", "--servo-range", "1000-2000"}));
    ASSERT_NO_FATAL_FAILURE(waitReady(UNO));
    EXPECT_NE(status(shot).find("firmware firmata-board-sim 2.5  protocol 2.5"), std::string::npos) << status(shot);
    EXPECT_NE(panel->output().find("firmata-panel: board identified: firmware firmata-board-sim 2.5"),
              std::string::npos)
        << panel->output();
    EXPECT_EQ(layout.columns(), 1);
    ASSERT_NO_FATAL_FAILURE(checkRowsAndMenus(UNO));

    // Pin 5, reported OUTPUT and high, switched to PWM: the panel asks its
    // state, and shows what the board holds in PWM mode (the firmware clears
    // a pin's state with every mode it sets), not the level of the mode
    // before.
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return rowText(p, 5, 22) == rowWith(5, "OUTPUT", 1); }))
        << rowText(shot, 5, 22);
    const std::size_t beforePwm = sim->lines().size();
    ASSERT_NO_FATAL_FAILURE(choose(5, "PWM"));
    ASSERT_FALSE(sim->waitLine("pin 5 mode PWM").empty());
    EXPECT_TRUE(waitReceived(*sim, beforePwm, [](const Bytes& b) { return endsWith(b, {0xF0, 0x6D, 0x05, 0xF7}); }, 5s))
        << hex(receivedSince(*sim, beforePwm));
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return rowText(p, 5, 22) == rowWith(5, "PWM", 0); }))
        << rowText(shot, 5, 22);

    // --sampling: the interval set, and shown beside the status line; its
    // "[+]" takes the next longer step. --servo-range: a pin put in SERVO
    // mode is attached with that pulse range.
    const std::vector<std::string>& received = sim->lines();
    auto sampling100 = [](const std::string& l) { return l.find("sampling interval 100 ms") != std::string::npos; };
    EXPECT_NE(std::find_if(received.begin(), received.end(), sampling100), received.end());
    auto samplingShown = [&](const Picture& p, int ms) {
        const std::string text = "sampling [-] " + std::to_string(ms) + " ms [+]";
        return readText(p, SamplingControl::left(window.width(), ms), PanelLayout::STATUS_BASELINE, int(text.size())) ==
               text;
    };
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return samplingShown(p, 100); }));
    ASSERT_TRUE(window.click(SamplingControl::left(window.width(), 100) + SamplingControl::width(100) - 12,
                             PanelLayout::STATUS_BASELINE - 4));
    EXPECT_FALSE(sim->waitLine("sampling interval 200 ms").empty());
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return samplingShown(p, 200); }));
    ASSERT_NO_FATAL_FAILURE(choose(4, "SERVO", {"INPUT", "OUTPUT", "SERVO", "PULLUP"}));
    EXPECT_FALSE(sim->waitLine("servo 4 config 1000..2000").empty());

    window.resize(900, 250);
    ASSERT_TRUE(window.waitForSize(900, 250, 5s));
    layout = PanelLayout::forWindow(UNO.plotRows(), 900, 250);
    ASSERT_FALSE(layout.shown(19));
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return rowText(p, 9, 14) == rowStart(9, -1, "OUTPUT"); }))
        << "pin 9 heads the second column: " << rowText(shot, 9, 14);
    const std::string hint = "pins 0-15 of 20: wheel, Page Up/Down";
    EXPECT_TRUE(showsSoon([&](const Picture& p) {
        return readText(p, 900 - PanelLayout::MARGIN - 8 * int(hint.size()), PanelLayout::PROBLEM_BASELINE,
                        int(hint.size())) == hint;
    })) << "the second line says what is shown";
    ASSERT_TRUE(window.wheel(400, 100, true));
    ASSERT_TRUE(layout.scrollTo(1));
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return rowText(p, 19, 14) == rowStart(19, 5, "ANALOG"); }))
        << "pin 19 after a step of the wheel: " << rowText(shot, 19, 14);
    // Its menu opens there.
    ASSERT_TRUE(window.click(modeX(19), rowMiddle(19)));
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return !menuItems(p, 19, 6).empty(); }));
    ASSERT_TRUE(window.pressEscape(4, 4));
    ASSERT_TRUE(window.pressKey(4, 4, "Page_Up"));
    ASSERT_TRUE(layout.scrollTo(0));
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return rowText(p, 0, 14, GREY) == rowStart(0, -1, "SERIAL"); }))
        << rowText(shot, 0, 14, GREY);
    ASSERT_TRUE(window.pressKey(4, 4, "Page_Down"));
    ASSERT_TRUE(layout.scrollTo(1));
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return rowText(p, 19, 14) == rowStart(19, 5, "ANALOG"); }));

    std::ifstream in(capture.path);
    std::vector<std::string> texts;
    std::string error;
    EXPECT_TRUE(ofDecodeCapture(
        in, [&texts](const ofCaptureEvent& e) { texts.push_back(e.description.text); }, error))
        << error;
    for (const char* text : {"CAPABILITY_QUERY", "CAPABILITY_RESPONSE 20 pins", "PIN_STATE_QUERY 19"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
}

// The panel redraws only what changes (kept frames). In every stage, what
// is on screen must be, pixel for pixel, what a whole frame draws (one
// follows a resize): the port picker with a name typed; a device that is
// not there yet (the picker's text gone); the board ready after menus, a
// toggle, slider drags, an analog input taken out of ANALOG and plots
// moving, with the board stopped so that the picture stands; a menu opened
// and closed again by escape (which leaves the panel running; while a menu
// is open every frame is whole, and a resize closes it); the board
// gone; a window too narrow for its columns, scrolled.
TEST_F(PanelTest, ChangedRowsRedrawnAloneGiveTheSamePictureAsAWholeFrame) {
    ASSERT_NO_FATAL_FAILURE(startSim(UNO));
    DeviceLink device;  // not there yet
    panel = std::make_unique<MonitorProcess>(FIRMATA_PANEL, std::vector<std::string>{});
    ASSERT_TRUE(window.find(20s)) << "no window appeared";
    ASSERT_TRUE(showsSoon([](const Picture& p) { return readText(p, 8, 38, 9) == "Device (E"; }));
    ASSERT_TRUE(window.type(4, 4, "COM9"));
    ASSERT_TRUE(showsSoon([](const Picture& p) { return readText(p, 8, 38, 30) == "Device (Enter opens it): COM9_"; }));
    ASSERT_NO_FATAL_FAILURE(expectSameAsWholeFrame("the port picker"));
    // Escape takes back what was typed; the panel goes on.
    ASSERT_TRUE(window.pressEscape(4, 4));
    ASSERT_TRUE(showsSoon([](const Picture& p) { return readText(p, 8, 38, 30) == "Device (Enter opens it): _"; }));
    EXPECT_EQ(panel->finish(100ms), -1) << "escape in the picker quit";

    ASSERT_TRUE(window.type(4, 4, device.path()));
    ASSERT_TRUE(window.pressKey(4, 4, "Return"));
    ASSERT_TRUE(showsSoon([&](const Picture& p) { return status(p) == device.path() + "  closed, retrying"; }))
        << status(shot);
    ASSERT_NO_FATAL_FAILURE(expectSameAsWholeFrame("a device not there yet"));

    device.pointTo(sim->slavePath());
    ASSERT_NO_FATAL_FAILURE(waitReady(UNO));
    ASSERT_TRUE(window.click(controlX(2, 6), rowMiddle(2)));
    ASSERT_NO_FATAL_FAILURE(choose(3, "PWM"));
    ASSERT_FALSE(sim->waitLine("pin 3 mode PWM").empty());
    ASSERT_TRUE(window.drag(controlX(3, 10), rowMiddle(3), controlX(3, 150), rowMiddle(3)));
    ASSERT_NO_FATAL_FAILURE(choose(6, "SERVO"));
    ASSERT_FALSE(sim->waitLine("pin 6 mode SERVO").empty());
    ASSERT_TRUE(window.drag(controlX(6, 190), rowMiddle(6), controlX(6, 40), rowMiddle(6)));
    ASSERT_NO_FATAL_FAILURE(choose(5, "INPUT"));
    ASSERT_NO_FATAL_FAILURE(choose(15, "OUTPUT", {"INPUT", "OUTPUT", "ANALOG", "SERVO", "PULLUP"}));
    ASSERT_FALSE(sim->waitLine("pin 15 mode OUTPUT").empty());
    std::this_thread::sleep_for(500ms);  // the other plots move meanwhile

    // The board stopped: nothing changes for a while, and the panel is
    // still ready.
    sim->signal(SIGSTOP);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(linkOf(status(window.grab())), "ready") << status(window.grab());
    ASSERT_NO_FATAL_FAILURE(expectSameAsWholeFrame("ready"));
    const std::vector<std::string> inputMenu = {"INPUT", "OUTPUT", "SERVO", "PULLUP"};
    ASSERT_TRUE(window.click(modeX(4), rowMiddle(4)));
    ASSERT_TRUE(showsSoon([&](const Picture& p) { return menuItems(p, 4, 4) == inputMenu; }));
    ASSERT_TRUE(window.pressEscape(modeX(4), rowMiddle(4)));
    ASSERT_TRUE(showsSoon([&](const Picture& p) { return menuItems(p, 4, 4).empty(); }));
    EXPECT_EQ(panel->finish(100ms), -1) << "escape with a menu open quit";
    ASSERT_NO_FATAL_FAILURE(expectSameAsWholeFrame("a menu closed"));
    // Still stopped, a few seconds on: silent, on screen and once on the
    // console.
    ASSERT_TRUE(showsSoon([](const Picture& p) { return linkOf(status(p)) == "silent"; })) << status(shot);
    ASSERT_NO_FATAL_FAILURE(expectSameAsWholeFrame("silent"));
    // Going on again, the board is back: the pins asked again, and ready.
    const std::size_t beforeBack = sim->lines().size();
    sim->signal(SIGCONT);
    ASSERT_FALSE(sim->waitLine("capability query", 5000).empty());
    EXPECT_TRUE(showsSoon([](const Picture& p) { return linkOf(status(p)) == "ready"; })) << status(shot);
    EXPECT_GT(sim->lines().size(), beforeBack);
    const std::string console = panel->output();
    const std::string silentLine = "firmata-panel: the board on " + device.path() + " is silent; ";
    EXPECT_NE(console.find(silentLine), std::string::npos) << console;
    EXPECT_EQ(console.find(silentLine), console.rfind(silentLine)) << "said more than once: " << console;
    EXPECT_NE(console.find("firmata-panel: the board on " + device.path() + " is back"), std::string::npos) << console;

    // Unplugged: nothing changes any more, and the status line says "gone".
    // (The device goes too: the pty's number may soon be another's.)
    sim.reset();
    device.remove();
    ASSERT_TRUE(showsSoon([](const Picture& p) { return linkOf(status(p)) == "gone"; })) << status(shot);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(rowText(window.grab(), 15, 14), rowStart(15, 1, "OUTPUT"));
    ASSERT_NO_FATAL_FAILURE(expectSameAsWholeFrame("gone"));

    // Too narrow for two columns, scrolled to the second.
    window.resize(500, 250);
    ASSERT_TRUE(window.waitForSize(500, 250, 5s));
    layout = PanelLayout::forWindow(UNO.plotRows(), 500, 250);
    ASSERT_TRUE(window.pressKey(4, 4, "Right"));
    ASSERT_TRUE(layout.scrollTo(1));
    ASSERT_TRUE(showsSoon([&](const Picture& p) { return rowText(p, 9, 14) == rowStart(9, -1, "OUTPUT"); }))
        << rowText(shot, 9, 14);
    ASSERT_NO_FATAL_FAILURE(expectSameAsWholeFrame("scrolled"));
}

TEST_F(PanelTest, UnpluggedAndBackTheBoardGetsTheUsersModesAndValuesAgain) {
    ASSERT_NO_FATAL_FAILURE(startSim(MEGA));
    DeviceLink device(sim->slavePath());
    ASSERT_NO_FATAL_FAILURE(startPanel(device.path()));
    ASSERT_NO_FATAL_FAILURE(waitReady(MEGA));

    // INPUT for pin 7; PWM for pin 10, set by a click on its slider.
    ASSERT_NO_FATAL_FAILURE(choose(7, "INPUT"));
    ASSERT_FALSE(sim->waitLine("pin 7 mode INPUT").empty());
    ASSERT_NO_FATAL_FAILURE(choose(10, "PWM"));
    ASSERT_FALSE(sim->waitLine("pin 10 mode PWM").empty());
    const int value = sliderValueAt(50, 255);
    ASSERT_TRUE(window.click(controlX(10, 50), rowMiddle(10)));
    ASSERT_FALSE(sim->waitLine("pwm 10 = " + std::to_string(value)).empty());

    // Unplugged: the board's end of the line goes away.
    sim.reset();
    EXPECT_TRUE(showsSoon([](const Picture& p) { return linkOf(status(p)) == "gone"; })) << status(shot);

    // Back under the same name, as a board that has forgotten everything.
    ASSERT_NO_FATAL_FAILURE(startSim(MEGA));
    device.pointTo(sim->slavePath());
    ASSERT_NO_FATAL_FAILURE(waitReady(MEGA));
    const Bytes restored{0xF4, 0x07, 0x00, 0xD0, 0x01,                                            // pin 7 INPUT
                         0xF4, 0x0A, 0x03, 0xD1, 0x00, 0xEA, uint8_t(value & 0x7F), uint8_t(value >> 7)};  // pin 10
    const Bytes all = receivedSince(*sim, 0);
    EXPECT_NE(hex(all).find(hex(restored)), std::string::npos) << hex(all);
    EXPECT_LT(hex(all).find(hex(restored)), hex(all).find("F0 6D"))
        << "restored before the pin states are asked: " << hex(all);
    EXPECT_TRUE(showsSoon([&](const Picture& p) {
        return rowText(p, 7, 14) == rowStart(7, -1, "INPUT") &&
               rowText(p, 10, 22) == rowWith(10, "PWM", value);
    })) << rowText(shot, 7, 22) << " / " << rowText(shot, 10, 22);

    // Said once each on the console.
    const std::string console = panel->output();
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = console.find(what); at != std::string::npos; at = console.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("firmata-panel: the board on " + device.path() + " is gone"), 1u) << console;
    EXPECT_EQ(count("firmata-panel: the board on " + device.path() + " is back"), 1u) << console;
}

// A board that restarts under the link announces itself again, unasked:
// the panel says so once and sets it up afresh, as after a replug: the pin
// queries again, the user's modes sent again, every pin's state asked.
TEST_F(PanelTest, ABoardThatRestartsUnderTheLinkIsSetUpAgain) {
    const TempFile script("4000 F9 02 05 F0 79 02 05 41 00 F7\n");
    std::vector<std::string> args = {"--trace-bytes", "--live-script", script.path};
    args.insert(args.end(), UNO.simArgs.begin(), UNO.simArgs.end());
    sim = std::make_unique<SimProcess>(args);
    ASSERT_FALSE(sim->slavePath().empty());
    ASSERT_NO_FATAL_FAILURE(startPanel(sim->slavePath()));
    ASSERT_NO_FATAL_FAILURE(waitReady(UNO));
    ASSERT_NO_FATAL_FAILURE(choose(7, "INPUT", {"INPUT", "OUTPUT", "SERVO", "PULLUP"}));
    ASSERT_FALSE(sim->waitLine("pin 7 mode INPUT").empty());
    ASSERT_FALSE(sim->waitLine("script done", 6000).empty()) << "the board did not announce itself again";
    EXPECT_FALSE(sim->waitLine("capability query").empty());
    EXPECT_FALSE(sim->waitLine("pin 7 mode INPUT").empty()) << "the user's mode not sent again";
    EXPECT_FALSE(sim->waitLine("pin state query 19").empty());
    EXPECT_TRUE(showsSoon([](const Picture& p) {
        return linkOf(status(p)) == "ready" && status(p).find("firmware A 2.5") != std::string::npos;
    })) << status(shot);
    const std::string console = panel->output();
    const std::string restarted = "firmata-panel: the board on " + sim->slavePath() + " has restarted; asking it for its pins again";
    EXPECT_NE(console.find(restarted), std::string::npos) << console;
    EXPECT_EQ(console.find(restarted), console.rfind(restarted)) << console;
}

// A board that identifies itself but never answers the pin queries (the
// simulator plays only a script): said on screen and on the console after
// 5 s, and the queries go out again about once a second meanwhile.
TEST_F(PanelTest, ABoardThatDoesNotAnswerThePinQueriesIsSaidSoAndAskedAgain) {
    const TempFile script("0 F9 02 05\n0 F0 79 02 05 41 00 F7\n");
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--script", script.path});
    ASSERT_FALSE(sim->slavePath().empty());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(startPanel(sim->slavePath()));
    ASSERT_FALSE(sim->waitLine("capability query", 10000).empty());
    // Asking, the picture standing: what a whole frame draws.
    ASSERT_TRUE(showsSoon([](const Picture& p) { return linkOf(status(p)) == "asking for its pins"; }))
        << status(shot);
    ASSERT_NO_FATAL_FAILURE(expectSameAsWholeFrame("asking for its pins"));
    const std::string why = "the board does not answer the pin queries; asking again once a second";
    const auto deadline = start + 15s;
    while (problem(window.grab()) != why && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(100ms);
    const double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(problem(window.grab()), why);
    EXPECT_GE(after, 5.0);
    EXPECT_NE(panel->output().find("firmata-panel: " + why), std::string::npos) << panel->output();
    std::size_t asked = 0;
    for (const std::string& line : sim->lines()) asked += line.find("capability query") != std::string::npos;
    EXPECT_GE(asked, 4u) << "asked once a second for 5 s";
    EXPECT_LE(asked, 1 + std::size_t(after) + 1) << "asked more than once a second";
}

// A capability reply the client cannot use (cut short, no 7F after the
// pin's modes) is said on screen and on the console with the client's
// reason, and the queries go out again.
TEST_F(PanelTest, APinReplyThatCannotBeUsedIsSaidWithItsReasonAndAskedAgain) {
    const TempFile script("0 F9 02 05\n0 F0 79 02 05 41 00 F7\n1500 F0 6C 00 01 F7\n");
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--script", script.path});
    ASSERT_FALSE(sim->slavePath().empty());
    ASSERT_NO_FATAL_FAILURE(startPanel(sim->slavePath()));
    ASSERT_FALSE(sim->waitLine("capability query", 10000).empty());
    const std::string why = "the board's answer to the pin queries cannot be used (";
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return problem(p).rfind(why, 0) == 0; })) << problem(shot);
    const std::string console = panel->output();
    const std::size_t said = console.find("firmata-panel: " + why);
    ASSERT_NE(said, std::string::npos) << console;
    EXPECT_NE(console.find("); asking again once a second\n", said), std::string::npos) << console;
    EXPECT_FALSE(sim->waitLine("capability query", 3000).empty()) << "not asked again";
}

TEST_F(PanelTest, ADeviceThatCannotBeOpenedIsSaidOnScreenAndOnTheConsole) {
    DeviceLink device;
    ASSERT_NO_FATAL_FAILURE(startPanel(device.missingPath()));
    const std::string why = "cannot open " + device.missingPath() + ": no such device";
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return problem(p) == why; })) << problem(shot);
    EXPECT_EQ(status(shot), device.missingPath() + "  closed, retrying");
    EXPECT_NE(panel->output().find("firmata-panel: " + why + "; trying again once a second"), std::string::npos)
        << panel->output();
    EXPECT_NE(panel->output().find("OF_ERROR: ofSerial: unable to open port"), std::string::npos);
}

// --quiet: the panel's own lines, and nothing of the kit's or the client's
// (no device listing, no OF_ERROR line of the failed open). --version: the
// version line alone, and no window.
TEST_F(PanelTest, QuietKeepsThePanelsOwnLinesAndVersionPrintsTheVersion) {
    DeviceLink device;
    ASSERT_NO_FATAL_FAILURE(startPanel(device.missingPath(), {"--quiet"}));
    const std::string why = "cannot open " + device.missingPath() + ": no such device";
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return problem(p) == why; })) << problem(shot);
    EXPECT_EQ(panel->output(), "firmata-panel: " + why + "; trying again once a second\n");

    MonitorProcess version(FIRMATA_PANEL, {"--version"});
    EXPECT_EQ(version.finish(5s), 0);
    const std::string line = version.output();
    EXPECT_EQ(line.rfind("firmata-panel ", 0), 0u) << line;
    EXPECT_TRUE(line.size() > 15 && std::isdigit(static_cast<unsigned char>(line[14])) && line.back() == '\n' &&
                line.find('\n') == line.size() - 1)
        << line;
}

// Ctrl-C and SIGTERM end the panel through the same way out as Escape: the
// analog reports it switched on are switched off and confirmed, and the
// exit status is 130.
// Closing the window (the window manager's close request: WM_DELETE_WINDOW)
// leaves the same way, with status 0.
TEST_F(PanelTest, ClosingTheWindowLeavesTheBoardQuiet) {
    ASSERT_NO_FATAL_FAILURE(startSim(UNO));
    ASSERT_NO_FATAL_FAILURE(startPanel(sim->slavePath()));
    ASSERT_NO_FATAL_FAILURE(waitReady(UNO));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // The panel's window: the top-level one with its title.
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name && std::string(name) == "firmata-panel") found = children[i];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    ASSERT_NE(found, 0u) << "no window named firmata-panel";
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = found;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, found, False, NoEventMask, &close);
    XFlush(display);
    XCloseDisplay(display);
    EXPECT_EQ(panel->finish(5s), 0);
    for (int channel = 0; channel < 6; ++channel)
        EXPECT_FALSE(sim->waitLine("analog " + std::to_string(channel) + " reporting off", 1000).empty()) << channel;
    EXPECT_FALSE(sim->waitLine("version request", 1000).empty()) << "not confirmed";
}

TEST_F(PanelTest, CtrlCLeavesTheBoardQuiet) { ASSERT_NO_FATAL_FAILURE(quitBySignal(SIGINT)); }
TEST_F(PanelTest, SigtermLeavesTheBoardQuiet) { ASSERT_NO_FATAL_FAILURE(quitBySignal(SIGTERM)); }

// The configurable firmware's features on the simulated board playing it:
// the menus offer its modes; a DHT pin shows its reading (asked once a
// second; the firmware cuts the humidity to whole percent), a OneWire pin
// its DS18B20 and temperature, an encoder's two pins its position, and a
// stepper's step pin sets the steps while its direction pin's [go] moves it
// there.
TEST_F(PanelTest, TheConfigurableFirmwaresFeaturesOnTheirPins) {
    const Board configurable{{"--firmware", "configurable", "--dht", "7:23.4:45.6", "--onewire", "10"}, 70, 54, {}};
    const std::vector<std::string> plain = {"INPUT", "OUTPUT", "PWM", "SERVO", "ONEWIRE", "STEPPER", "PULLUP", "DHT"};
    const std::vector<std::string> interrupt = {"INPUT",   "OUTPUT",  "PWM",    "SERVO", "ONEWIRE",
                                                "STEPPER", "ENCODER", "PULLUP", "DHT",   "FREQUENCY"};
    ASSERT_NO_FATAL_FAILURE(startSim(configurable));
    ASSERT_NO_FATAL_FAILURE(startPanel(sim->slavePath()));
    ASSERT_NO_FATAL_FAILURE(waitReady(configurable));
    const auto note = [&](const Picture& p, int pin, int cells) {
        return readText(p, controlX(pin, 0), layout.rowTop(pin) + PanelLayout::BASELINE, cells);
    };

    ASSERT_NO_FATAL_FAILURE(choose(7, "DHT", plain));
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return note(p, 7, 14) == "23.4 C  45.0 %"; })) << note(shot, 7, 20);
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return rowText(p, 7, 14) == rowStart(7, -1, "DHT"); }));

    ASSERT_NO_FATAL_FAILURE(choose(10, "ONEWIRE", plain));
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return note(p, 10, 18) == "1 sensor: 21.50 C"; })) << note(shot, 10, 20);

    ASSERT_NO_FATAL_FAILURE(choose(2, "ENCODER", interrupt));
    ASSERT_NO_FATAL_FAILURE(choose(3, "ENCODER", interrupt));
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return note(p, 2, 10) == "position 0" && note(p, 3, 10) == "position 0"; }))
        << note(shot, 2, 20);

    ASSERT_NO_FATAL_FAILURE(choose(5, "STEPPER", plain));
    ASSERT_NO_FATAL_FAILURE(choose(6, "STEPPER", plain));
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return note(p, 5, 17) == "steps [-] 200 [+]"; })) << note(shot, 5, 20);
    ASSERT_TRUE(window.click(controlX(6, 12), rowMiddle(6)));  // [go]
    EXPECT_TRUE(showsSoon([&](const Picture& p) { return note(p, 6, 19) == "[go] [stop]  at 200"; })) << note(shot, 6, 20);

    // The DHT asked again about once a second meanwhile.
    std::size_t asked = 0;
    for (const std::string& line : sim->lines()) asked += line.find("] dht 7") != std::string::npos;
    EXPECT_GE(asked, 2u);
}
