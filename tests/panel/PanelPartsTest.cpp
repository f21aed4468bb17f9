// The panel's pieces that need no window or board: the row layout and what
// a point hits, the plot's pixels, the slider's values, the port picker and
// the command line.

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "Controls.h"
#include "PanelLayout.h"
#include "PanelOptions.h"
#include "Plot.h"
#include "PortPicker.h"
#include "SamplingControl.h"

namespace {
// The rows of a board whose pins from `firstAnalog` on can be analog inputs.
std::vector<bool> plotRows(int pins, int firstAnalog) {
    // `false` is each row's default, so the loop has to mark only the pins that get a plot. For a
    // `firstAnalog` of 54 of 70 pins that leaves 54 plain rows followed by 16 plot rows.
    std::vector<bool> rows(std::size_t(pins), false);
    for (int pin = firstAnalog; pin < pins; ++pin) rows[std::size_t(pin)] = true;
    return rows;
}
}  // namespace

// Checks the layout in both directions: the size chosen for a board must show that board whole,
// and a given size must put each listed row at a position worked out by hand. `hit` is then asked
// about points inside the row and must name the same row again.
TEST(PanelLayout, RowsFillColumnsTopToBottomAndReflowWithTheHeight) {
    const std::vector<bool> mega = plotRows(70, 54), uno = plotRows(20, 14);
    int w = 0, h = 0;
    // `w` and `h` are filled in by the call and fed straight back to `forWindow`. The two
    // functions must agree: a preferred size that came out one pixel too low would push a row into
    // a third column.
    PanelLayout::preferredSize(mega, w, h);
    EXPECT_LE(w, 1280);
    EXPECT_LE(h, 1024);  // fits 1280 by 1024, and the window tests' screen
    EXPECT_EQ(PanelLayout::forWindow(mega, w, h).columns(), 2);
    EXPECT_EQ(PanelLayout::forWindow(mega, w, h).visibleColumns(), 2) << "every pin shown";
    PanelLayout::preferredSize(uno, w, h);
    // A single column does not set the width here: the result is the least width allowed, whatever
    // the column itself takes.
    EXPECT_EQ(w, PanelLayout::MIN_WIDTH);
    EXPECT_LT(h, 600);
    EXPECT_EQ(PanelLayout::forWindow(uno, w, h).columns(), 1);

    // `row` is the row looked at, and `left`, `top` and `rowHeight` are what the layout must say
    // of it. `columns` counts the columns the height calls for, which can be more than the width
    // shows.
    struct Case {
        std::vector<bool> rows;
        int width, height, columns, row, left, top, rowHeight;
    };
    // `C` is the distance from one column's left edge to the next, gap included, so column n
    // starts at L + n * C. The expected positions are sums of these, and stay right when a layout
    // constant changes its value as long as the rows break at the same places.
    const int L = PanelLayout::MARGIN, C = PanelLayout::COLUMN_WIDTH + PanelLayout::COLUMN_GAP;
    const int T = PanelLayout::TOP, R = PanelLayout::ROW_HEIGHT, P = PanelLayout::PLOT_ROW_HEIGHT;
    const int M = PanelLayout::MARGIN, wide = 2000;
    // With room for 35 plain rows, mega's rows 0 to 34 fill the first column and 35 to 53 take 19
    // rows of the second. The 16 plain rows' height left there holds eight plot rows, 54 to 61, so
    // row 62 opens the third. With room for 20, row 45 is the sixth row of the column that starts
    // at 40, hence T + 5 * R. The uno's height of 14 plain and 6 plot rows fits exactly, which
    // catches a limit that is off by one.
    const Case cases[] = {
        {mega, wide, T + 35 * R + M, 3, 0, L, T, R},
        {mega, wide, T + 35 * R + M, 3, 34, L, T + 34 * R, R},
        {mega, wide, T + 35 * R + M, 3, 35, L + C, T, R},
        {mega, wide, T + 35 * R + M, 3, 54, L + C, T + 19 * R, P},  // the first plot row
        {mega, wide, T + 35 * R + M, 3, 61, L + C, T + 19 * R + 7 * P, P},
        {mega, wide, T + 35 * R + M, 3, 62, L + 2 * C, T, P},  // the next would reach below the window
        {mega, wide, T + 20 * R + M, 5, 45, L + 2 * C, T + 5 * R, R},
        {uno, wide, T + 14 * R + 6 * P + M, 1, 19, L, T + 14 * R + 5 * P, P},
        {uno, wide, 10, 20, 3, L + 3 * C, T, R},  // a window too low for one row still shows one per column
    };
    for (const Case& c : cases) {
        const PanelLayout layout = PanelLayout::forWindow(c.rows, c.width, c.height);
        EXPECT_EQ(layout.columns(), c.columns) << c.height;
        EXPECT_EQ(layout.rowLeft(c.row), c.left) << "row " << c.row;
        EXPECT_EQ(layout.rowTop(c.row), c.top) << "row " << c.row;
        EXPECT_EQ(layout.rowHeight(c.row), c.rowHeight) << "row " << c.row;
        // Every part of the row leads back to it, to its last pixel row.
        const PanelLayout::Hit mode = layout.hit(c.left + PanelLayout::MODE_X, c.top + c.rowHeight / 2);
        EXPECT_EQ(mode.row, c.row);
        EXPECT_EQ(mode.part, PanelLayout::Part::Mode);
        // `controlX` counts from the control's own left edge and not from the window's, so the 17
        // added here must come back unchanged. The point lies on the row's last pixel row; one
        // further down belongs to the next row.
        const PanelLayout::Hit control = layout.hit(c.left + PanelLayout::CONTROL_X + 17, c.top + c.rowHeight - 1);
        EXPECT_EQ(control.row, c.row);
        EXPECT_EQ(control.part, PanelLayout::Part::Control);
        EXPECT_EQ(control.controlX, 17);
        // No row reaches into the next one or out of the window.
        for (int i = 0; i + 1 < layout.rows(); ++i) {
            // Neighbours in one column must touch exactly: a gap would leave points that hit
            // nothing, an overlap would make a point belong to two rows.
            if (layout.column(i + 1) == layout.column(i)) {
                ASSERT_EQ(layout.rowTop(i) + layout.rowHeight(i), layout.rowTop(i + 1)) << i;
            } else if (layout.firstRowOf(layout.column(i)) != i) {
                // Reached for the last row of a column that has another after it, which must end
                // above the bottom margin. A row that is also its column's first is exempt,
                // because a column takes one row even when the window is too low for it, as in the
                // case of height 10.
                ASSERT_LE(layout.rowTop(i) + layout.rowHeight(i), c.height - M) << i;
            }
        }
    }
    const PanelLayout layout = PanelLayout::forWindow(mega, wide, T + 35 * R + M);
    // One pixel above the first row, so the rows' area begins at exactly `TOP`.
    EXPECT_EQ(layout.hit(L + 10, T - 1).row, -1);                         // the status line
    EXPECT_EQ(layout.hit(L + PanelLayout::COLUMN_WIDTH + 2, T).row, -1);  // between columns
    // The third column holds rows 62 to 69, eight plot rows, so T + 8 * P is the first pixel row
    // below them.
    EXPECT_EQ(layout.hit(L + 2 * C + 10, T + 8 * P).row, -1);              // past the last row
    EXPECT_EQ(layout.hit(L + 10, T).part, PanelLayout::Part::Elsewhere);  // the pin number
}

// A window narrower than its columns shows those that fit whole and scrolls
// by columns, so that every pin can be reached: at 900 by 250 the 20-pin
// board takes three columns, two shown.
TEST(PanelLayout, ColumnsBeyondTheWidthAreReachedByScrolling) {
    // The height decides that there are three columns, the width that two of them are shown. Pin
    // 19, the last, is in the third and so starts out of sight.
    PanelLayout layout = PanelLayout::forWindow(plotRows(20, 14), 900, 250);
    ASSERT_EQ(layout.columns(), 3);
    ASSERT_EQ(layout.visibleColumns(), 2);
    EXPECT_FALSE(layout.shown(19));
    // A point in the second place on the screen, where the second column stands at first and the
    // third after scrolling by one. The same point must therefore answer differently before and
    // after `scrollTo`.
    const int x = PanelLayout::MARGIN + PanelLayout::COLUMN_WIDTH + PanelLayout::COLUMN_GAP + PanelLayout::MODE_X;
    const int y = layout.rowTop(19) + 2;
    EXPECT_NE(layout.hit(x, y).row, 19) << "a row scrolled away is not hit";

    // The result tells whether the first column shown has changed, not whether the request was met
    // as given. `rowLeft` and `hit` follow the scroll, while `rowTop` does not, so `y` can be
    // kept.
    EXPECT_TRUE(layout.scrollTo(1));
    EXPECT_FALSE(layout.shown(0));
    ASSERT_TRUE(layout.shown(19));
    EXPECT_EQ(layout.rowLeft(19), PanelLayout::MARGIN + PanelLayout::COLUMN_WIDTH + PanelLayout::COLUMN_GAP);
    EXPECT_EQ(layout.hit(x, y).row, 19);
    EXPECT_EQ(layout.hit(x, y).part, PanelLayout::Part::Mode);

    // Kept within the columns there are; a wide window scrolls nothing.
    EXPECT_FALSE(layout.scrollTo(5));
    // The furthest first column is 3 columns less 2 shown, so 1. The request for 5 is cut to 1,
    // where the layout already is, and that is why it counts as no change.
    EXPECT_EQ(layout.firstColumn(), 1);
    EXPECT_TRUE(layout.scrollTo(-3));
    EXPECT_EQ(layout.firstColumn(), 0);
    PanelLayout wide = PanelLayout::forWindow(plotRows(20, 14), 1400, 250);
    // All three columns fit in 1400, so the furthest first column is 0 and the request for 1 comes
    // to nothing.
    EXPECT_FALSE(wide.scrollTo(1));
    // Narrower than one column: that one, cut, and the others by scrolling.
    PanelLayout narrow = PanelLayout::forWindow(plotRows(20, 14), 200, 250);
    EXPECT_EQ(narrow.visibleColumns(), 1);
    // With one column shown the limit rises to 3 - 1 = 2, so the last column can still be reached.
    EXPECT_TRUE(narrow.scrollTo(2));
    EXPECT_TRUE(narrow.shown(19));
}

TEST(Plot, NewestReadingOnTheRightScaledAndJoined) {
    Plot plot;
    // Newest first: 1023 (top row), then 0 (bottom row), then 511.
    plot.render({1023, 0, 511}, 1023);
    // The coverage is a single block, row after row from the top, with `WIDTH` entries to a row.
    // Any value but zero counts as ink, so the test does not depend on how strong it is.
    auto ink = [&](int x, int y) { return plot.coverage()[y * Plot::WIDTH + x] != 0; };
    const int last = Plot::WIDTH - 1, bottom = Plot::HEIGHT - 1;
    // A reading's row is counted up from the bottom, with the division rounding down before the
    // subtraction. Were `bottom` 31, 511 * 31 / 1023 would give 15 and the row would be 16;
    // another order of rounding could miss by one.
    const int middle = bottom - 511 * bottom / 1023;
    for (int y = 0; y < Plot::HEIGHT; ++y) {
        // The stroke that joins two readings is drawn in the older one's column, from its own row
        // to the newer one's. The newest column therefore has a single pixel, the 0 beside it
        // fills its whole column up to 1023, and 511 runs down to the bottom.
        EXPECT_EQ(ink(last, y), y == 0) << "the newest reading alone, row " << y;
        EXPECT_TRUE(ink(last - 1, y)) << "0 joined to the newer 1023, row " << y;
        EXPECT_EQ(ink(last - 2, y), y >= middle) << "511 joined to the newer 0, row " << y;
        for (int x = 0; x < last - 2; ++x) ASSERT_FALSE(ink(x, y)) << "no reading at column " << x;
    }
    // Out of range readings are clamped; a new render forgets the old one.
    plot.render({5000, -3}, 1023);
    // 5000 is drawn as 1023 and -3 as 0. The last check looks where 511 stood in the first
    // picture, and would find ink there if `render` drew over the old pixels.
    EXPECT_TRUE(ink(last, 0));
    EXPECT_FALSE(ink(last, bottom));
    EXPECT_TRUE(ink(last - 1, bottom));
    EXPECT_FALSE(ink(last - 2, middle));
}

// update draws anew only for new readings or a new scale.
TEST(Plot, UpdateDrawsOnlyWhatChanged) {
    Plot plot;
    // The history is as long as the plot is wide and stays so, since each push is paired with a
    // pop. Its length cannot tell that a reading came; the second argument, going from 200 to 201,
    // does.
    std::list<int> history(Plot::WIDTH, 100);
    EXPECT_TRUE(plot.update(history, 200, 1023));
    EXPECT_FALSE(plot.update(history, 200, 1023));
    EXPECT_TRUE(plot.update(history, 200, 255)) << "another scale";
    history.push_front(900);
    history.pop_back();
    EXPECT_TRUE(plot.update(history, 201, 255));
    // Index WIDTH - 1 is the right end of the top row. 900 on a scale of 255 is clamped to that
    // row, where the 100 drawn before would not reach.
    EXPECT_TRUE(plot.coverage()[Plot::WIDTH - 1] != 0) << "the new reading is drawn";
    EXPECT_FALSE(plot.update(history, 201, 255));
    // Counts the drawings made, three here, and not the calls. Whoever keeps a copy of the picture
    // can compare it to see whether the copy is out of date.
    EXPECT_EQ(plot.version(), 3);
}

// The largest values run from fewer values than columns (1) to many values per column (16383),
// since rounding goes wrong in different ways at the two ends. Points left and right of the slider
// must give 0 and the largest value, as in a drag that leaves it.
TEST(Controls, SliderColumnsAndValuesRoundTrip) {
    for (int maxValue : {1, 180, 255, 1023, 16383}) {
        EXPECT_EQ(sliderValueAt(0, maxValue), 0);
        EXPECT_EQ(sliderValueAt(SLIDER_WIDTH - 1, maxValue), maxValue);
        EXPECT_EQ(sliderValueAt(-40, maxValue), 0);
        EXPECT_EQ(sliderValueAt(SLIDER_WIDTH + 40, maxValue), maxValue);
        // With at least one value per column, each column's value leads back
        // to that column.
        for (int x = 0; x < SLIDER_WIDTH && maxValue >= SLIDER_WIDTH - 1; ++x)
            ASSERT_EQ(sliderColumn(sliderValueAt(x, maxValue), maxValue), x) << x;
        // Starts below the lowest value so that column 0 passes. The values may repeat from column
        // to column but must not fall, or a knob dragged right would step back.
        int previous = -1;
        for (int x = 0; x < SLIDER_WIDTH; ++x) {
            ASSERT_GE(sliderValueAt(x, maxValue), previous);
            previous = sliderValueAt(x, maxValue);
        }
    }
    // The knob is centred on the value's column, the track runs across.
    const std::vector<uint8_t> c = sliderCoverage(128, 255);
    // The first pixel row is inked by the knob alone, so it shows the knob's extent. The middle
    // row is inked right across by track and knob together.
    const int knob = sliderColumn(128, 255);
    for (int x = 0; x < SLIDER_WIDTH; ++x) {
        const bool inKnob = x >= knob - KNOB_WIDTH / 2 && x <= knob + KNOB_WIDTH / 2;
        EXPECT_EQ(c[std::size_t(x)] != 0, inKnob) << x;
        EXPECT_NE(c[std::size_t((SLIDER_HEIGHT / 2) * SLIDER_WIDTH + x)], 0) << x;
    }
}

TEST(PortPicker, ListsAgainOncePerIntervalAndMapsClicksToDevices) {
    int looks = 0;
    std::vector<std::string> present = {"/dev/ttyACM0 (Uno R3)", "/dev/ttyUSB1"};
    // The picker's source of ports is a function, here one that counts its calls and returns
    // `present` as it is at that moment. Removing an entry from `present` thus plays a device
    // being unplugged.
    PortPicker picker([&] {
        ++looks;
        return present;
    });
    // The time is passed in, so no waiting is needed. The first call lists at once, 0.5 s later
    // the old list stands, and at exactly 1.0 s it is listed again.
    picker.refresh(0.0);
    picker.refresh(0.5);
    EXPECT_EQ(looks, 1);
    ASSERT_EQ(picker.ports().size(), 2u);
    present.pop_back();
    picker.refresh(1.0);
    EXPECT_EQ(looks, 2);
    EXPECT_EQ(picker.ports().size(), 1u);

    const int first = PortPicker::FIRST_BASELINE;
    // The line shown is "/dev/ttyACM0 (Uno R3)", but what can be opened is the part before the
    // description. A name without one, as in the `deviceOf` check, comes back whole.
    EXPECT_EQ(picker.deviceAt(20, first, 640), "/dev/ttyACM0");
    EXPECT_EQ(picker.deviceAt(20, first + PortPicker::LINE_HEIGHT, 640), "");  // unplugged meanwhile
    EXPECT_EQ(picker.deviceAt(20, PortPicker::TITLE_BASELINE, 640), "");
    EXPECT_EQ(PortPicker::deviceOf("/dev/ttyS0"), "/dev/ttyS0");
}

// A typed name: printable characters only, taken back one by one, and no
// longer than TYPED_MAX.
TEST(PortPicker, TypedNames) {
    PortPicker picker([] { return std::vector<std::string>{}; });
    for (char c : std::string("tcp://10.0.0.7:3030")) picker.type(c);
    picker.type('\t');
    picker.type('\x7f');
    // Negative where `char` is signed and above 127 where it is not; it must be refused in both
    // cases.
    picker.type(char(0xE9));
    EXPECT_EQ(picker.typed(), "tcp://10.0.0.7:3030");
    picker.eraseTyped();
    EXPECT_EQ(picker.typed(), "tcp://10.0.0.7:303");
    picker.clearTyped();
    // Erasing when nothing is typed must leave the name empty, not take a character from an empty
    // string.
    picker.eraseTyped();
    EXPECT_EQ(picker.typed(), "");
    for (std::size_t i = 0; i < PortPicker::TYPED_MAX + 5; ++i) picker.type('a');
    EXPECT_EQ(picker.typed().size(), PortPicker::TYPED_MAX);
}

TEST(PanelOptions, CommandLines) {
    // The members with defaults come last, so a case can stop after `error`. The order matters, as
    // the cases fill them by position; -1 means that the option was not given.
    struct Case {
        std::vector<const char*> args;
        bool ok;
        std::string device;
        int baud;
        std::string error;
        std::string record = "";
        bool wholeFrames = false;
        int sampling = -1, servoMin = -1, servoMax = -1;
        bool quiet = false, version = false;
    };
    // " 57600" is refused although the usual C number functions skip leading blanks. 57601 is a
    // proper number but no line speed, and so gets a message of its own. An empty DEVICE is an
    // error, while none at all is fine.
    const Case cases[] = {
        {{}, true, "", 57600, ""},
        {{"/dev/ttyACM0"}, true, "/dev/ttyACM0", 57600, ""},
        {{"--baud", "115200", "COM3"}, true, "COM3", 115200, ""},
        {{"--record", "s.cap", "COM3"}, true, "COM3", 57600, "", "s.cap"},
        {{"COM3", "--whole-frames"}, true, "COM3", 57600, "", "", true},
        {{"--baud"}, false, "", 0, "--baud needs a value"},
        {{"--baud", "0"}, false, "", 0, "bad value for --baud: \"0\" (a positive whole number)"},
        {{"--baud", " 57600"}, false, "", 0, "bad value for --baud: \" 57600\" (a positive whole number)"},
        {{"--baud", "57601"}, false, "", 0,
         "--baud 57601: the system offers no such line speed (9600, 57600 and 115200 are)"},
        {{"a", "b"}, false, "", 0, "only one DEVICE, got \"a\" and \"b\""},
        {{""}, false, "", 0, "DEVICE is empty"},
        {{"--board"}, false, "", 0, "unknown option --board"},
        {{"--record"}, false, "", 0, "--record needs a file name"},
        {{"--sampling", "100", "--servo-range", "1000-2000"}, true, "", 57600, "", "", false, 100, 1000, 2000},
        {{"--sampling", "16383", "--servo-range", "0-16383"}, true, "", 57600, "", "", false, 16383, 0, 16383},
        {{"--sampling", "0"}, false, "", 0, "bad value for --sampling: \"0\" (milliseconds, 1 to 16383)"},
        {{"--sampling", "16384"}, false, "", 0, "bad value for --sampling: \"16384\" (milliseconds, 1 to 16383)"},
        {{"--sampling"}, false, "", 0, "--sampling needs a value"},
        {{"--servo-range"}, false, "", 0, "--servo-range needs a value"},
        {{"COM3", "--quiet"}, true, "COM3", 57600, "", "", false, -1, -1, -1, true},
        {{"--version"}, true, "", 57600, "", "", false, -1, -1, -1, false, true},
    };
    // In turn: reversed, equal ends, no hyphen, no MIN, no MAX, a negative MIN, a MAX one past the
    // limit, and no numbers. One message must serve them all, with the text quoted as it was
    // typed.
    for (const char* range : {"2000-1000", "1000-1000", "1000", "-1000", "1000-", "-5-10", "1000-16384", "a-b"}) {
        std::vector<const char*> argv = {"firmata-panel", "--servo-range", range};
        PanelOptions options;
        std::string error;
        EXPECT_FALSE(parsePanelOptions(int(argv.size()), argv.data(), options, error)) << range;
        EXPECT_EQ(error, "bad value for --servo-range: \"" + std::string(range) +
                             "\" (MIN-MAX in microseconds, 0 <= MIN < MAX <= 16383)");
    }
    for (const Case& c : cases) {
        // The first entry is the program's name, which the parser passes over. There is no closing
        // null pointer as `main` would have, so the parser must go by the count, also when an
        // option that needs a value comes last.
        std::vector<const char*> argv = {"firmata-panel"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        PanelOptions options;
        std::string error;
        const bool ok = parsePanelOptions(int(argv.size()), argv.data(), options, error);
        EXPECT_EQ(ok, c.ok) << error;
        EXPECT_EQ(error, c.error);
        // After a refusal the options are not compared, so the baud of 0 in the failing cases says
        // nothing about what the parser leaves there.
        if (!ok) continue;
        EXPECT_EQ(options.device, c.device);
        EXPECT_EQ(options.baud, c.baud);
        EXPECT_EQ(options.record, c.record);
        EXPECT_EQ(options.wholeFrames, c.wholeFrames);
        EXPECT_EQ(options.sampling, c.sampling);
        EXPECT_EQ(options.servoMin, c.servoMin);
        EXPECT_EQ(options.servoMax, c.servoMax);
        EXPECT_EQ(options.quiet, c.quiet);
        EXPECT_EQ(options.version, c.version);
    }
}

// The interval's steps from any interval, and which button a point hits.
TEST(SamplingControl, StepsAndButtons) {
    struct Case {
        int ms, shorter, longer;
    };
    // An interval between two steps, such as 30, goes to its neighbours 19 and 50. At the ends it
    // stays: 1 gets no shorter, 1000 no longer, and 5000, beyond the last step, is not pulled down
    // to 1000 by asking for longer.
    const Case cases[] = {{19, 10, 50}, {1, 1, 2}, {1000, 500, 1000}, {30, 19, 50}, {5000, 1000, 5000}};
    for (const Case& c : cases) {
        EXPECT_EQ(SamplingControl::stepFrom(c.ms, -1), c.shorter) << c.ms;
        EXPECT_EQ(SamplingControl::stepFrom(c.ms, 1), c.longer) << c.ms;
    }
    EXPECT_EQ(SamplingControl::text(19), "sampling [-] 19 ms [+]");
    // The control ends 8 pixels from the window's right edge, so its left edge moves with the
    // length of the interval's text.
    const int width = 700, left = SamplingControl::left(width, 19), baseline = 18;
    EXPECT_EQ(left + SamplingControl::width(19), width - 8);
    // At 8 pixels a character the 22 characters take 176, so `left` is 700 - 8 - 176 = 516. "[-]"
    // follows the nine characters of "sampling ", at 588, and "[+]" fills the last 24 pixels, from
    // 668 to 691.
    const int minus = left + 8 * 9, plus = left + SamplingControl::width(19) - 24;
    // The answer is the direction that `stepFrom` takes: -1 for shorter, 1 for longer, 0 for
    // neither button. The points tried are the edges: 24 pixels across, and from 15 above the
    // baseline to 4 below it.
    EXPECT_EQ(SamplingControl::hit(minus, baseline, width, 19, baseline), -1);
    EXPECT_EQ(SamplingControl::hit(minus + 23, baseline - 15, width, 19, baseline), -1);
    EXPECT_EQ(SamplingControl::hit(minus + 24, baseline, width, 19, baseline), 0);  // the value
    EXPECT_EQ(SamplingControl::hit(plus, baseline + 4, width, 19, baseline), 1);
    EXPECT_EQ(SamplingControl::hit(plus + 23, baseline, width, 19, baseline), 1);
    EXPECT_EQ(SamplingControl::hit(plus, baseline + 5, width, 19, baseline), 0);   // below
    EXPECT_EQ(SamplingControl::hit(left, baseline, width, 19, baseline), 0);       // the label
}
