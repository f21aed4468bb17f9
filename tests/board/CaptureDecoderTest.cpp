// Capture files (ofCaptureFormat.h, ofCaptureWriter.h) written and read
// back, and decoded (ofCaptureDecoder.h): the lines of each kind, what old
// and new readers skip, and a damaged capture decoded with its faults
// marked.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <firmata-client/ofCaptureDecoder.h>
#include <firmata-client/ofCaptureFormat.h>
#include <firmata-client/ofCaptureWriter.h>

namespace {
using Kind = ofCaptureLine::Kind;

// Fills error only when the header is refused, and then returns no lines. A caller can therefore
// read an empty error as an accepted header, even if later lines are bad.
std::vector<ofCaptureLine> readAll(const std::string& text, std::string* error = nullptr) {
    std::istringstream in(text);
    ofCaptureReader reader(in);
    std::string why;
    std::vector<ofCaptureLine> lines;
    if (!reader.readHeader(why)) {
        if (error) *error = why;
        return lines;
    }
    // A damaged line does not end this loop: next() hands it back with Kind::Bad and goes on, so
    // the result holds good and bad lines in file order.
    for (ofCaptureLine line; reader.next(line);) lines.push_back(line);
    return lines;
}

// The decoded events as "TIME END TEXT[ ! PROBLEM]" lines.
std::vector<std::string> decodeAll(const std::string& text) {
    // Gathers the events through the callback while ofDecodeCapture() runs. A refused capture
    // becomes one more text line at the end, so a test can compare everything, refusal included,
    // with one vector.
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string error;
    const bool ok = ofDecodeCapture(
        in,
        [&out](const ofCaptureEvent& e) {
            char time[32];
            std::snprintf(time, sizeof time, "%.3f ", e.time);
            std::string line = time;
            switch (e.kind) {
            case ofCaptureEvent::Kind::Message:
                line += (e.from == ofLinkEnd::Board ? "board " : "host ") + e.description.text;
                if (!e.description.problem.empty()) line += " ! " + e.description.problem;
                break;
            case ofCaptureEvent::Kind::Open: line += "open " + e.device; break;
            case ofCaptureEvent::Kind::Close: line += "close"; break;
            case ofCaptureEvent::Kind::BadLine: line += "line " + std::to_string(e.line) + " ! " + e.problem; break;
            }
            out.push_back(line);
        },
        error);
    if (!ok) out.push_back("not a capture: " + error);
    return out;
}
}  // namespace

TEST(CaptureFile, TheWritersLinesReadBackAsTheyWereRecorded) {
    char path[] = "/tmp/capture-test-XXXXXX";
    // mkstemp() writes the chosen name into path, which is why path is a writable array. The
    // descriptor is closed at once, since the writer opens the file by name.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const unsigned char fromBoard[] = {0xF9, 0x02, 0x05};
    const unsigned char toBoard[] = {0xF4, 0x30, 0x01};
    {
        // The inner block destroys the writer before the file is read, so the check does not
        // depend on when the writer flushes.
        ofCaptureWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(path, error)) << error;
        // The space in the device name matters: an open line puts the baud rate first and the
        // device last, so the name can run to the end of the line.
        writer.linkOpened("/dev/my board", 57600);
        writer.received(fromBoard, sizeof fromBoard);
        writer.sent(toBoard, sizeof toBoard);
        writer.sent(toBoard, 0);  // nothing crossed: no line
        writer.linkClosed();
        // Closing the link does not end the recording.
        EXPECT_TRUE(writer.isRecording());
    }
    std::FILE* file = std::fopen(path, "r");
    ASSERT_NE(file, nullptr);
    std::string text;
    // c is an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
    std::fclose(file);
    // Removed before the checks below, because a failing ASSERT leaves the test at once.
    std::remove(path);

    EXPECT_EQ(text.substr(0, text.find('\n')), "firmata-capture 1");
    const std::vector<ofCaptureLine> lines = readAll(text);
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0].kind, Kind::Open);
    EXPECT_EQ(lines[0].device, "/dev/my board");
    EXPECT_EQ(lines[0].baud, 57600);
    EXPECT_EQ(lines[0].time, 0.0);
    EXPECT_EQ(lines[1].kind, Kind::Board);
    EXPECT_EQ(lines[1].bytes, std::vector<unsigned char>(fromBoard, fromBoard + 3));
    EXPECT_EQ(lines[2].kind, Kind::Host);
    EXPECT_EQ(lines[2].bytes, std::vector<unsigned char>(toBoard, toBoard + 3));
    EXPECT_EQ(lines[3].kind, Kind::Close);
    // Not strictly rising: two calls in quick succession may be given the same time.
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_GE(lines[i].time, lines[i - 1].time);
}

TEST(CaptureFile, AWriterThatCannotCreateItsFileSaysWhy) {
    ofCaptureWriter writer;
    std::string error;
    EXPECT_FALSE(writer.open("/nonexistent-dir/x.cap", error));
    EXPECT_EQ(error, "cannot create /nonexistent-dir/x.cap: No such file or directory");
    EXPECT_FALSE(writer.isRecording());
}

TEST(CaptureFile, ReadersKnowTheVersionLineAndSkipWhatALaterVersionAdds) {
    const struct {
        std::string header;
        bool ok;
    } headers[] = {
        {"firmata-capture 1\n", true},
        {"firmata-capture 1\r\n", true},
        {"firmata-capture 7\n", true},  // a later version: read all the same
        {"", false},
        {"firmata-capture\n", false},
        {"firmata-capture one\n", false},
        {"other-format 1\n", false},
    };
    for (const auto& h : headers) {
        std::string error;
        // A record follows each header. With the empty header that record, "1.0 board 01", becomes
        // the first line and is refused as a version line.
        readAll(h.header + "1.0 board 01\n", &error);
        EXPECT_EQ(error.empty(), h.ok) << h.header << error;
    }

    const std::vector<ofCaptureLine> lines = readAll(
        "firmata-capture 3\n"
        "# a comment\n"
        "\n"
        "0.5 board E3 7F quality=good 07\r\n"  // a later field is skipped; a CR LF line end too
        "0.6 marker something new\n"          // a later kind is skipped by readers
        "0.7 host GG\n"
        "x board 01\n"
        "0.8 board\n"
        "0.9 open fast /dev/x\n"
        "1.0 host F9");  // no line break: the recorder stopped while writing it
    // Nine lines follow the header and seven come back: the comment and the blank line are
    // dropped. They still count for numbering, so the first board line is number 4.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].kind, Kind::Board);
    EXPECT_EQ(lines[0].bytes, (std::vector<unsigned char>{0xE3, 0x7F, 0x07}));
    EXPECT_EQ(lines[0].number, 4);
    // The reader does return a line of a later kind, with its word; passing over it is left to
    // whoever reads the lines.
    EXPECT_EQ(lines[1].kind, Kind::Unknown);
    EXPECT_EQ(lines[1].word, "marker");
    const std::vector<std::string> problems = {
        "not a byte in hexadecimal: \"GG\"", "no time at the start: \"x\"", "no bytes",
        "no baud rate after \"open\"",
        "cut off: the last line has no line break (the recording ended while writing it)"};
    // The bad lines start at index 2, after the board line and the marker.
    for (size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(lines[i + 2].kind, Kind::Bad);
        EXPECT_EQ(lines[i + 2].problem, problems[i]);
    }
    // The cut-off line keeps the time that was read from it.
    EXPECT_EQ(lines[6].time, 1.0);
}

TEST(CaptureFile, ADamagedCaptureDecodesWithEveryFaultMarked) {
    // Each direction is framed on its own, so the board line at 0.004 does not disturb the host's
    // F4 30, which its 01 completes at 0.005. Inside one direction bytes run on across lines: F9
    // 02 and 05 make one version report, stamped 0.002, the time of its last byte.
    const std::vector<std::string> events = decodeAll(
        "firmata-capture 1\n"
        "0.000000 open 57600 /dev/pts/3\n"
        "0.001000 board F9 02\n"      // a message split over two reads
        "0.002000 board 05 E3 7F\n"   // ... and one cut short by the next
        "0.003000 host F4 30\n"
        "0.004000 board F9 02 05 42\n"
        "0.005000 host 01 C3\n"
        "0.006000 board zz\n"
        "0.007000 close\n"
        "0.008000 board E3");
    // The order is that of discovery, not of time. C3 arrives at 0.005 but is known to be
    // incomplete only when the link closes, so it follows the bad line of 0.006. The cut-off last
    // line yields its fault alone, with no message for its E3.
    const std::vector<std::string> expected = {
        "0.000 open /dev/pts/3",
        "0.002 board REPORT_VERSION 2.5",
        "0.002 board E3 7F ! message 0xE3 cut short by 0xF9",
        "0.004 board REPORT_VERSION 2.5",
        "0.004 board 42 ! stray data byte 0x42",
        "0.005 host SET_PIN_MODE 48 OUTPUT",
        "0.006 line 8 ! not a byte in hexadecimal: \"zz\"",
        "0.005 host C3 ! message 0xC3 cut off by the link closing",
        "0.007 close",
        "0.008 line 10 ! cut off: the last line has no line break (the recording ended while writing it)",
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(decodeAll("garbage\n"), std::vector<std::string>{"not a capture: not a capture file: the first line "
                                                               "is not \"firmata-capture VERSION\""});
}
