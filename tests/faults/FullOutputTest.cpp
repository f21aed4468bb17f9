// Writes while the other side does not read: the pty's output buffer fills.
// A reader that is only slow loses nothing, also from a burst far larger
// than the port's output queue; one that never reads costs the writer one
// write time-out once, after which each further byte is reported and dropped
// at once, and every byte accepted before is delivered in order. Closing a
// port whose queue the line never took says so.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "PtyPair.h"
#include <firmata-client/ofQuorbel.h>
#include <firmata-client/ofSerial.h>

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// More than the pty holds (its line buffer and the flip buffers behind it,
// about 68 KiB on Linux), so the writer must wait for room.
constexpr size_t MESSAGE_DATA = 256 * 1024;
// The slow reader's pause: well inside the write time-out.
constexpr auto READER_PAUSE = std::chrono::milliseconds(100);
// Generous for a loaded machine, yet far below what a hang would take.
constexpr auto HANG_LIMIT = std::chrono::seconds(10);

size_t count(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(FullOutput, SlowReaderGetsEveryByte) {
    PtyPair pty;
    ofQuorbel board;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(board.connect(pty.slavePath(), 57600));

    std::vector<unsigned char> data(MESSAGE_DATA);
    for (size_t i = 0; i < data.size(); ++i) data[i] = (i * 7 + i / 128) & 0x7F;
    Bytes expected(data.size() + 3);
    expected[0] = 0xF0;
    expected[1] = 0x10;
    std::copy(data.begin(), data.end(), expected.begin() + 2);
    expected.back() = 0xF7;

    Bytes got;
    std::atomic<bool> readerDone{false};
    std::thread reader([&] {
        while (got.size() < expected.size()) {
            std::this_thread::sleep_for(READER_PAUSE);
            const Bytes part = pty.receive(std::min<size_t>(8192, expected.size() - got.size()), 0);
            got.insert(got.end(), part.begin(), part.end());
            if (part.empty() && got.size() < expected.size()) {
                // Nothing for a whole pause: the writer has given up or ended.
                const Bytes more = pty.receive(expected.size() - got.size(), 3000);
                got.insert(got.end(), more.begin(), more.end());
                if (more.empty()) break;
            }
        }
        readerDone = true;
    });
    board.writeSysEx(0x10, data);
    // What the port still holds back goes out with the pump, as in a frame.
    while (!readerDone) {
        board.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.join();
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_EQ(count(console, "OF_ERROR: ofSerial: Can't write to com port"), 0u);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the bytes arrived out of order or changed";
}

TEST(FullOutput, NobodyReadingCostsOneTimeOutOnceAndLosesNothingAccepted) {
    PtyPair pty;
    ofSerial port;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(port.setup(pty.slavePath(), 57600));

    // Fill the buffer: every write until the first refused one. The line
    // stands still from the last byte the driver took, which was given no
    // earlier than just before the first byte that had to be queued was.
    Bytes accepted;
    const auto start = Clock::now();
    auto refusedAt = start;
    auto beforeLastTaken = start, stillFrom = start;
    bool queueing = false;
    for (size_t i = 0; i < 4 * MESSAGE_DATA; ++i) {
        const uint8_t b = uint8_t(i % 251);
        refusedAt = Clock::now();
        if (!port.writeByte(b)) break;
        accepted.push_back(b);
        if (!queueing && port.queuedBytes() > 0) {
            queueing = true;
            stillFrom = beforeLastTaken;
        }
        beforeLastTaken = refusedAt;
    }
    const auto now = Clock::now();
    const auto firstRefusal = now - refusedAt;
    const auto stalledFor = now - stillFrom;
    ASSERT_LT(accepted.size(), 4 * MESSAGE_DATA) << "the output buffer never filled";

    // One more byte meets the same stalled line.
    const auto again = Clock::now();
    EXPECT_FALSE(port.writeByte(0x55));
    const auto secondRefusal = Clock::now() - again;

    // The first refusal came once the line had stood still for the whole
    // time-out (the burst filled the queue and then nothing moved; filling
    // it takes part of that time), no longer than a loaded machine could
    // take for it; the second came at once, as the line had stalled.
    const auto timeOut = std::chrono::milliseconds(ofSerial::WRITE_TIMEOUT_MS);
    EXPECT_GE(stalledFor, timeOut);
    EXPECT_LT(firstRefusal, HANG_LIMIT);
    EXPECT_LT(secondRefusal, timeOut / 2);
    EXPECT_GT(port.queuedBytes(), 0u);

    // Now read, handing the queue on as it empties: exactly the accepted
    // bytes, in order. While bytes are queued the driver's buffer is full,
    // so there is always a byte to wait for. A last byte written once the
    // line moves again arrives next: the refused ones were never sent.
    Bytes got;
    while (got.size() < accepted.size()) {
        port.flush();
        const Bytes first = pty.receive(1, int(std::chrono::duration_cast<std::chrono::milliseconds>(HANG_LIMIT).count()));
        if (first.empty()) break;
        const Bytes rest = pty.received(0);
        got.insert(got.end(), first.begin(), first.end());
        got.insert(got.end(), rest.begin(), rest.end());
    }
    const bool last = port.writeByte(0xF7);
    const Bytes after = pty.receive(1, 5000);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(got.size(), accepted.size());
    EXPECT_TRUE(got == accepted) << "accepted bytes were lost, reordered or changed";
    EXPECT_TRUE(last);
    EXPECT_EQ(after, Bytes{0xF7}) << "a refused byte followed the accepted ones";
    EXPECT_EQ(count(console, "OF_ERROR: ofSerial: Can't write to com port"), 2u);
    RecordProperty("bytes_buffered", std::to_string(accepted.size()));
}

TEST(FullOutput, ClosingWithBytesStillQueuedSaysSo) {
    PtyPair pty;
    ofSerial port;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(port.setup(pty.slavePath(), 57600));
    // Fill the driver until a byte has to wait in the queue; nobody reads.
    for (size_t i = 0; i < 4 * MESSAGE_DATA && port.queuedBytes() == 0; ++i) port.writeByte(uint8_t(i));
    ASSERT_GT(port.queuedBytes(), 0u) << "the output buffer never filled";
    const std::string beforeClose = testing::internal::GetCapturedStdout();

    testing::internal::CaptureStdout();
    port.close();
    const std::string atClose = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count(beforeClose, "Can't write to com port"), 0u);
    EXPECT_EQ(count(atClose, "OF_ERROR: ofSerial: Can't write to com port"), 1u);

    // A port closed with nothing queued says nothing.
    PtyPair quiet;
    ofSerial idle;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(idle.setup(quiet.slavePath(), 57600));
    idle.writeByte(0x42);
    idle.close();
    EXPECT_EQ(count(testing::internal::GetCapturedStdout(), "Can't write"), 0u);
}
