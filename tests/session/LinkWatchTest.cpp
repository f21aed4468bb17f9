// LinkWatch: the life of a link, step by step. The test plays the board on
// pseudo-terminals behind a device name of its own (DeviceLink), so the
// device can be missing, vanish and come back; time is the manual clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DeviceLink.h"
#include "LinkWatch.h"
#include "PtyPair.h"
#include "SlaveView.h"
#include <firmata-client/ofTime.h>

namespace {

using Bytes = std::vector<uint8_t>;
using News = LinkWatch::News;

const Bytes VERSION = {0xF9, 0x02, 0x05};
const Bytes FIRMWARE = {0xF0, 0x79, 0x02, 0x05, 0x41, 0x00, 0xF7};  // "A" 2.5
const Bytes ANALOG_0 = {0xE0, 0x10, 0x00};

// One board on one pseudo-terminal, and what the client can read of it.
struct Line {
    PtyPair pty;
    SlaveView view{pty.slavePath()};
};

class LinkWatchTest : public testing::Test {
protected:
    LinkWatchTest() { board.setUseSettleDelay(false); }

    // Opens the device with the listing (and the port's lines) kept out
    // of the test's output.
    bool open(const std::string& device) {
        testing::internal::CaptureStdout();
        const bool opened = watch.open(device, 57600);
        testing::internal::GetCapturedStdout();
        return opened;
    }

    // One step; its news as their sentences ("(quiet)" for quiet news),
    // one per line. What the port logs meanwhile goes to `logged`.
    std::string step() {
        testing::internal::CaptureStdout();
        const std::vector<News> news = watch.update();
        logged = testing::internal::GetCapturedStdout();
        std::string out;
        for (const News n : news) {
            const std::string text = watch.text(n);
            out += (text.empty() ? "(quiet)" : text) + "\n";
        }
        return out;
    }

    // The board sends `bytes`; the next step reads them all.
    void send(Line& line, const Bytes& bytes) {
        line.pty.send(bytes);
        ASSERT_TRUE(line.view.waitFor(bytes.size(), 5000));
    }

    void advance(double seconds) { clock.advanceMillis(uint64_t(seconds * 1000)); }

    ofManualClock clock;
    DeviceLink device;
    ofQuorbel board;
    LinkWatch watch{board};
    std::string logged;
};

}  // namespace

// A board that answers, falls silent while its analog input reports, and
// answers again: silent once, then resumed (it may have been reset).
TEST_F(LinkWatchTest, ABoardThatGoesSilentAndComesBack) {
    Line line;
    device.pointTo(line.pty.slavePath());
    ASSERT_TRUE(open(device.path()));
    EXPECT_EQ(watch.phase(), LinkWatch::Phase::Open);
    const std::string onDevice = "the board on " + device.path();

    EXPECT_EQ(step(), "");  // a line that opened is not a board
    send(line, VERSION);
    EXPECT_EQ(step(), onDevice + " answers\n");
    EXPECT_TRUE(watch.answered());
    send(line, VERSION);
    EXPECT_EQ(step(), "") << "said once";

    // Expected to talk from now on: an input reports.
    board.setAnalogReporting(0, REPORT_ON);
    advance(ofQuorbel::SILENCE_SECONDS + 0.1);
    EXPECT_EQ(step(), onDevice + " is silent; waiting for it to answer\n");
    EXPECT_TRUE(watch.awaitingAnswer());
    advance(10);
    EXPECT_EQ(step(), "") << "said once";

    send(line, ANALOG_0);
    const std::vector<News> news = watch.update();
    EXPECT_EQ(news, std::vector<News>{News::Resumed});
    EXPECT_EQ(watch.text(News::Resumed), onDevice + " is back");
    EXPECT_FALSE(watch.awaitingAnswer());

    // A second silence is news again.
    advance(ofQuorbel::SILENCE_SECONDS + 0.1);
    EXPECT_EQ(step(), onDevice + " is silent; waiting for it to answer\n");
}

// A device missing at the start is looked for once a second, quietly, and
// appears; the first answer on it is the first answer, not a return.
TEST_F(LinkWatchTest, ADeviceMissingAtTheStartAppears) {
    EXPECT_FALSE(open(device.path()));
    EXPECT_EQ(watch.phase(), LinkWatch::Phase::Missing);
    advance(LinkWatch::RETRY_SECONDS);
    EXPECT_EQ(step(), "");
    EXPECT_EQ(logged, "") << "looked for quietly";

    Line line;
    device.pointTo(line.pty.slavePath());
    advance(LinkWatch::RETRY_SECONDS - 0.1);
    EXPECT_EQ(step(), "") << "not looked for before its second";
    advance(0.1);
    EXPECT_EQ(step(), device.path() + " has appeared\n");
    EXPECT_EQ(watch.phase(), LinkWatch::Phase::Open);

    send(line, FIRMWARE);
    EXPECT_EQ(step(), "the board on " + device.path() + " answers\nboard identified: firmware A 2.5, protocol 0.0\n");
}

// A device that is there but is no serial port is not looked for again.
TEST_F(LinkWatchTest, ADeviceThatCannotBeOpenedIsNotLookedForAgain) {
    EXPECT_FALSE(open("/dev/null"));
    EXPECT_EQ(watch.phase(), LinkWatch::Phase::Closed);
    advance(5 * LinkWatch::RETRY_SECONDS);
    EXPECT_EQ(step(), "");
    EXPECT_EQ(logged, "");
}

// A lost line is gone once per loss; the device opened again is quiet, the
// board is back when it answers; a line lost again before the board
// answered is the same loss.
TEST_F(LinkWatchTest, ABoardThatIsGoneComesBack) {
    auto first = std::make_unique<Line>();
    device.pointTo(first->pty.slavePath());
    ASSERT_TRUE(open(device.path()));
    send(*first, FIRMWARE);
    step();
    const std::string onDevice = "the board on " + device.path();

    first->pty.hangUp();
    EXPECT_EQ(step(), onDevice + " is gone; waiting for it to come back\n");
    EXPECT_EQ(watch.phase(), LinkWatch::Phase::Gone);
    EXPECT_EQ(board.getLinkState(), ofLinkState::closed) << "closed at once";
    first.reset();
    device.remove();
    advance(LinkWatch::RETRY_SECONDS);
    EXPECT_EQ(step(), "");
    EXPECT_EQ(logged, "") << "looked for quietly";

    // Back on another line that is lost before the board says anything.
    auto second = std::make_unique<Line>();
    device.pointTo(second->pty.slavePath());
    advance(LinkWatch::RETRY_SECONDS);
    EXPECT_EQ(step(), "(quiet)\n");
    EXPECT_EQ(watch.phase(), LinkWatch::Phase::Open);
    second->pty.hangUp();
    EXPECT_EQ(step(), "") << "the same loss";
    EXPECT_EQ(watch.phase(), LinkWatch::Phase::Gone);

    Line third;
    device.pointTo(third.pty.slavePath());
    advance(LinkWatch::RETRY_SECONDS);
    EXPECT_EQ(step(), "(quiet)\n");
    EXPECT_EQ(step(), "");
    send(third, FIRMWARE);
    EXPECT_EQ(step(), onDevice + " is back\nboard identified: firmware A 2.5, protocol 0.0\n")
        << "identified again on the new line";
    third.pty.hangUp();
    EXPECT_EQ(step(), onDevice + " is gone; waiting for it to come back\n") << "a new loss";
}

// A board that announces itself a second time on the same line has
// restarted; on a new line its first announcement is no restart.
TEST_F(LinkWatchTest, ABoardThatRestartsIsToldFromOneThatStarts) {
    auto first = std::make_unique<Line>();
    device.pointTo(first->pty.slavePath());
    ASSERT_TRUE(open(device.path()));
    send(*first, FIRMWARE);
    step();
    send(*first, VERSION);
    EXPECT_EQ(step(), "");
    send(*first, FIRMWARE);
    EXPECT_EQ(step(), "the board on " + device.path() + " has restarted\n");
    send(*first, FIRMWARE);
    EXPECT_EQ(step(), "the board on " + device.path() + " has restarted\n") << "each restart";

    first->pty.hangUp();
    step();
    Line second;
    device.pointTo(second.pty.slavePath());
    advance(LinkWatch::RETRY_SECONDS);
    step();
    send(second, FIRMWARE);
    EXPECT_EQ(watch.update(), (std::vector<News>{News::Back, News::Identified}));
}

// Not one byte within the time given: said once, with what to check; a
// board that sent anything, even what the client cannot parse, is not it.
TEST_F(LinkWatchTest, NothingAnswersIsSaidOnceWhenNotOneByteCame) {
    struct Case {
        const char* name;
        Bytes sent;
        bool said;
    };
    for (const Case& c : {Case{"nothing", {}, true}, Case{"stray bytes", {0x01, 0x02}, false}}) {
        SCOPED_TRACE(c.name);
        Line line;
        device.pointTo(line.pty.slavePath());
        ASSERT_TRUE(open(device.path()));
        watch.expectAnswer(5.0);
        if (!c.sent.empty()) send(line, c.sent);
        advance(4.9);
        EXPECT_EQ(step(), "");
        advance(0.1);
        const std::string path = device.path();
        EXPECT_EQ(step(), c.said ? "nothing answers on " + path +
                                       ": check the baud rate (57600), that the board runs Firmata, and what "
                                       "`firmata-probe " + path + "` says\n"
                                 : "");
        advance(10);
        EXPECT_EQ(step(), "") << "once";
        board.disconnect();
    }
}
