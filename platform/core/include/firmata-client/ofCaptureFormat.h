#pragma once
// The capture file: every byte that crossed one serial link, both ways, with
// its time, as text. ofCaptureWriter writes it; ofCaptureReader reads it.
//
// The first line names the format and its version:
//
//   firmata-capture 1
//
// Then one line per event, in the order the events happened, each a time in
// seconds since the link first opened (six decimals: microseconds), a kind
// and the kind's fields, separated by single spaces:
//
//   0.000000 open 57600 /dev/ttyACM0     the link opened: baud rate, device
//                                        (the rest of the line, spaces and all);
//                                        0 baud for a network link
//                                        ("open 0 tcp://host:5000")
//   0.012031 board F9 02 05              bytes from the board, as one read()
//                                        of the port returned them
//   10.016822 host F4 30 01              bytes to the board, as one write()
//                                        of the port took them
//   15.002310 close                      the link closed
//
// Bytes are two hexadecimal digits each. A chunk is exactly what crossed in
// one system call, so a message may be split over several lines and a line
// may hold several messages, garbage included. A link that opens again (a
// board unplugged and back) adds another "open" line; times keep counting
// from the first one. Lines starting with "#" are comments; blank lines are
// skipped.
//
// How old captures stay readable, and new ones readable by old readers:
//   - the version line comes first; the number grows when line kinds or
//     fields are added, and a reader reads files of any version;
//   - a reader skips lines of a kind it does not know (Kind::Unknown);
//   - a field containing "=" (a later version's "name=value") is skipped
//     wherever it appears after the kind;
//   - what a kind and its fields mean never changes: a change that an old
//     reader could not skip would get a new first word, not a new number.
//
// The writer hands every line to the system as soon as it is complete, so a
// crash or a kill of the recording program loses at most a line being
// written; the reader reports such a cut-off last line (no line break at its
// end) and leaves its bytes out, since it cannot tell whether they are all
// there.

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

// The first word of the version line, and the version this code writes.
inline constexpr const char* OF_CAPTURE_MAGIC = "firmata-capture";
constexpr int OF_CAPTURE_VERSION = 1;

// One line of a capture, as read.
struct ofCaptureLine {
    enum class Kind {
        Board,    // bytes from the board
        Host,     // bytes to the board
        Open,     // the link opened: baud, device
        Close,    // the link closed
        Unknown,  // a kind of a later version: skip it
        Bad,      // not readable: `problem` says why
    };
    Kind kind = Kind::Bad;
    int number = 0;                   // line number in the file, from 1
    double time = 0.0;                // seconds; 0 on a Bad line without one
    std::vector<unsigned char> bytes;  // Board, Host
    int baud = 0;                     // Open; 0 for a network link
    std::string device;               // Open
    std::string word;                 // the kind as written (for Unknown)
    std::string problem;              // Bad
};

class ofCaptureReader {
public:
    // Reads from `in`, which stays the caller's and must outlive the reader.
    explicit ofCaptureReader(std::istream& in) : in_(in) {}

    // Reads the version line. False with `error` set when the stream is empty
    // or does not start with one ("not a capture file ...").
    bool readHeader(std::string& error);
    // The version the file declares (after readHeader()).
    int version() const { return version_; }

    // The next line that is not blank or a comment; false at the end.
    bool next(ofCaptureLine& line);

private:
    std::istream& in_;
    int version_ = 0;
    int number_ = 0;
};

// Appends the text of one chunk line to `line`, without the line break:
// "12.345678 board F9 02 05". The writer's own formatting, for tools and
// tests that make captures.
void ofAppendCaptureChunk(std::string& line, double seconds, bool fromBoard, const unsigned char* bytes,
                          std::size_t size);
