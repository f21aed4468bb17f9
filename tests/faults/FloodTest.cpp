// A board that floods the client through a pty for a long time: sysex that
// never ends, random bytes, and valid reports. The client must parse every
// byte it is given and its memory must stay flat: the resident set size is
// measured after a warm-up and again at the end (both are printed and kept
// as test properties).
//
// The pty carries the bytes far faster than the 57600 baud line could, so a
// few seconds here stand for the better part of an hour at the line's rate.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "PtyPair.h"
#include <firmata-client/ofQuorbel.h>

namespace {

using Bytes = std::vector<uint8_t>;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UNDER_ASAN = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UNDER_ASAN = true;
#else
constexpr bool UNDER_ASAN = false;
#endif
#else
constexpr bool UNDER_ASAN = false;
#endif

// ASan's quarantine holds freed memory back on purpose, so the size of the
// resident set says nothing there; the flood still runs, shorter, for the
// sanitizers to watch.
constexpr size_t WARM_UP_BYTES = 256 * 1024;
constexpr size_t FLOOD_BYTES = UNDER_ASAN ? 2 * 1024 * 1024 : 16 * 1024 * 1024;
constexpr long RSS_GROWTH_MAX = 2 * 1024 * 1024;
constexpr double LINE_BYTES_PER_SECOND = 57600 / 10.0;  // 8N1: ten bits a byte

long residentBytes() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

// The client on a pty, pumped while a second thread plays a board that
// writes as fast as the line takes it.
class FloodRig {
public:
    FloodRig() {
        board.setUseSettleDelay(false);
        testing::internal::CaptureStdout();
        connected_ = board.connect(pty.slavePath(), 57600);
        testing::internal::GetCapturedStdout();
    }
    bool ready() const { return connected_; }

    // Sends whole chunks made by `next` until at least `total` bytes have
    // gone out, and pumps the client until it has parsed all of them. The
    // end is told by a marker sent last: END_SYSEX, to close whatever sysex
    // may be open, then a firmware report with a name no earlier marker had
    // (a sequence that random bytes will not produce by chance).
    void flood(size_t total, const std::function<void(Bytes&)>& next) {
        const std::string mark = "flood" + std::to_string(++marks_);
        Bytes marker{uint8_t(END_SYSEX), uint8_t(START_SYSEX), uint8_t(REPORT_FIRMWARE), 2, 5};
        for (char c : mark) marker.insert(marker.end(), {uint8_t(c), 0});
        marker.push_back(uint8_t(END_SYSEX));
        std::atomic<bool> done{false};
        std::thread writer([&] {
            Bytes chunk;
            for (size_t sent = 0; sent < total; sent += chunk.size()) {
                chunk.clear();
                next(chunk);
                pty.send(chunk);
            }
            pty.send(marker);
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        bool late = false;
        while (!done || board.getFirmwareName() != mark) {
            board.update();
            // Past the deadline the client keeps pumping, so the writer can
            // finish and be joined, but the test has failed.
            late = late || std::chrono::steady_clock::now() > deadline;
            if (late && done) break;
        }
        EXPECT_FALSE(late) << "the flood's last bytes did not reach the client in time";
        writer.join();
    }

    PtyPair pty;
    ofQuorbel board;

private:
    int marks_ = 0;
    bool connected_ = false;
};

void expectBounded(const ofQuorbel& board) {
    for (int a = 0; a < TOTAL_ANALOG_PINS; ++a) {
        EXPECT_LE(board.getAnalogHistory(a)->size(), 2u);
        for (int v : *board.getAnalogHistory(a)) EXPECT_TRUE(v >= 0 && v <= 16383);
    }
    for (int pin = 0; pin < TOTAL_PINS; ++pin) EXPECT_LE(board.getDigitalHistory(pin)->size(), 2u);
    EXPECT_LE(board.getSysExLog()->size(), 1u);
    EXPECT_LE(board.getStringLog()->size(), 1u);
    for (const auto& m : *board.getSysExLog()) EXPECT_LE(m.size(), ofQuorbel::SYSEX_BUFFER_MAX);
}

// Floods with `next`: a warm-up, the RSS, the long flood, the RSS again.
void floodAndMeasure(FloodRig& rig, const char* name, const std::function<void(Bytes&)>& next) {
    rig.flood(WARM_UP_BYTES, next);
    const long before = residentBytes();
    rig.flood(FLOOD_BYTES, next);
    const long after = residentBytes();
    std::cout << name << ": " << FLOOD_BYTES << " bytes (" << int(FLOOD_BYTES / LINE_BYTES_PER_SECOND / 60)
              << " min at line rate), RSS before " << before << " after " << after << " bytes\n";
    testing::Test::RecordProperty(std::string(name) + "_rss_before", std::to_string(before));
    testing::Test::RecordProperty(std::string(name) + "_rss_after", std::to_string(after));
    ASSERT_GT(before, 0);
    if (!UNDER_ASAN) {
        EXPECT_LT(after - before, RSS_GROWTH_MAX);
    }
    expectBounded(rig.board);
}

}  // namespace

TEST(Flood, SysExThatNeverEnds) {
    FloodRig rig;
    ASSERT_TRUE(rig.ready());
    std::mt19937 random(1);
    bool first = true;
    // START_SYSEX, then any bytes but END_SYSEX, for ever: past the cap the
    // message is dropped and a later START_SYSEX begins another, so the
    // buffer fills and empties again and again. Nothing completes until the
    // marker's END_SYSEX, which may close one last message; the stream holds
    // no firmware or text command byte, so that one can only be logged, and
    // the only firmware reports are the markers.
    floodAndMeasure(rig, "endless_sysex", [&](Bytes& chunk) {
        if (first) chunk.push_back(START_SYSEX);
        first = false;
        while (chunk.size() < 4096) {
            const uint8_t b = uint8_t(random());
            if (b != END_SYSEX && b != REPORT_FIRMWARE && b != STRING_DATA) chunk.push_back(b);
        }
    });
    EXPECT_LE(rig.board.getSysExLog()->size(), 1u);
    EXPECT_TRUE(rig.board.getStringLog()->empty());
    EXPECT_EQ(rig.board.getFirmwareName(), "flood2");
}

TEST(Flood, RandomBytes) {
    FloodRig rig;
    ASSERT_TRUE(rig.ready());
    for (int pin = 8; pin < TOTAL_PINS; ++pin) rig.board.setPinMode(pin, MODE_INPUT);
    rig.pty.received(0);
    std::mt19937 random(2);
    floodAndMeasure(rig, "random_bytes", [&](Bytes& chunk) {
        while (chunk.size() < 4096) chunk.push_back(uint8_t(random()));
    });
}

// Reports on every analog input and every port of input pins, each value
// different from the one before, so every message but the first of each
// input raises an event: the event counts prove that no byte was lost.
TEST(Flood, ValidReportsAreAllParsed) {
    FloodRig rig;
    ASSERT_TRUE(rig.ready());
    for (int pin = 8; pin < TOTAL_PINS; ++pin) rig.board.setPinMode(pin, MODE_INPUT);
    rig.pty.received(0);

    struct Counter {
        long analog = 0, digital = 0;
        void onAnalog(const void*, const int&) { ++analog; }
        void onDigital(const void*, const int&) { ++digital; }
    } counter;
    ofAddListener(rig.board.analogPinChangedEvent, &counter, &Counter::onAnalog);
    ofAddListener(rig.board.digitalPinChangedEvent, &counter, &Counter::onDigital);

    // One round: a reading for each analog input, a report for ports 1..14
    // (all their pins inputs) with every bit flipped.
    constexpr size_t ROUND_BYTES = TOTAL_ANALOG_PINS * 3 + (TOTAL_PORTS - 1) * 3;
    long round = 0;
    auto next = [&](Bytes& chunk) {
        while (chunk.size() + ROUND_BYTES <= 4096) {
            const int reading = int(round % 16384);
            for (int a = 0; a < TOTAL_ANALOG_PINS; ++a) {
                chunk.insert(chunk.end(), {uint8_t(ANALOG_MESSAGE | a), uint8_t(reading & 0x7F), uint8_t(reading >> 7)});
            }
            const uint8_t bits = (round & 1) ? 0x7F : 0x00;
            for (int port = 1; port < TOTAL_PORTS; ++port) {
                chunk.insert(chunk.end(), {uint8_t(DIGITAL_MESSAGE | port), bits, uint8_t(bits ? 1 : 0)});
            }
            ++round;
        }
    };
    floodAndMeasure(rig, "valid_reports", next);

    // Every round sent, warm-up included, reached the client whole.
    const long rounds = round;
    EXPECT_EQ(counter.analog, TOTAL_ANALOG_PINS * (rounds - 1));
    EXPECT_EQ(counter.digital, 8 * (TOTAL_PORTS - 1) * (rounds - 1));
    EXPECT_EQ(rig.board.readAnalog(5), int((rounds - 1) % 16384));
    ofRemoveListener(rig.board.analogPinChangedEvent, &counter, &Counter::onAnalog);
    ofRemoveListener(rig.board.digitalPinChangedEvent, &counter, &Counter::onDigital);
}
