// The frame's start sequence and its frame-rate cap, observed through the
// app's log of hook calls with their elapsed milliseconds and frame numbers.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "FrameAppProcess.h"

namespace {
struct Call {
    std::string hook;
    long ms = 0;
    int frame = 0;
};

// Runs the app until it has shown `frames` frames at a cap of `rate`.
std::vector<Call> runApp(int frames, int rate) {
    FrameAppProcess app({"run", std::to_string(frames), std::to_string(rate)});
    EXPECT_EQ(app.finish(std::chrono::seconds(60)), 0);
    std::vector<Call> calls;
    for (const auto& line : app.lines()) {
        std::istringstream in(line);
        Call c;
        in >> c.hook >> c.ms >> c.frame;
        calls.push_back(c);
    }
    return calls;
}

std::vector<Call> only(const std::vector<Call>& calls, const std::string& hook) {
    std::vector<Call> out;
    for (const auto& c : calls)
        if (c.hook == hook) out.push_back(c);
    return out;
}
}  // namespace

TEST(Frame, SetupThenUpdateBeforeTheFirstDrawThenExitPath) {
    auto calls = runApp(2, 0);
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(calls[0].hook, "setup");
    // The app sleeps 300 ms between window set-up and run: the run resets
    // the elapsed-time reference before onSetup.
    EXPECT_LT(calls[0].ms, 300);
    EXPECT_EQ(calls[1].hook, "update");
    EXPECT_EQ(calls[1].frame, 0);
    size_t firstDraw = 0;
    while (firstDraw < calls.size() && calls[firstDraw].hook != "draw") ++firstDraw;
    ASSERT_LT(firstDraw, calls.size());
    EXPECT_EQ(calls[firstDraw].frame, 0);
    // onExit runs once, then the application is deleted.
    EXPECT_EQ(calls[calls.size() - 2].hook, "exit");
    EXPECT_EQ(calls.back().hook, "destroyed");
    EXPECT_EQ(only(calls, "exit").size(), 1u);
}

// Gaps between updates of idle steps that ran after a frame was shown. The
// app reads the clock right after the frame sets its mark, so a gap can be
// 1 ms short of the period on the millisecond clock, never more.
std::vector<long> shownGaps(const std::vector<Call>& updates) {
    std::vector<long> gaps;
    for (size_t i = 2; i < updates.size(); ++i)
        if (updates[i].frame > 0) gaps.push_back(updates[i].ms - updates[i - 1].ms);
    return gaps;
}

TEST(Frame, CapOf60KeepsUpdatesAtLeast16msApart) {
    auto gaps = shownGaps(only(runApp(20, 60), "update"));
    ASSERT_GE(gaps.size(), 19u);
    for (long g : gaps) EXPECT_GE(g, 15);
}

TEST(Frame, CapOf0DoesNotWait) {
    auto gaps = shownGaps(only(runApp(40, 0), "update"));
    ASSERT_GE(gaps.size(), 39u);
    // Without a cap nothing sleeps; even a loaded machine turns some frames
    // round far faster than the 16 ms a cap of 60 would impose.
    EXPECT_LT(*std::min_element(gaps.begin(), gaps.end()), 8);
}
