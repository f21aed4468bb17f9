/*
 * Reads a text capture of serial traffic line by line, and formats the board and host lines that
 * go into one. readHeader() takes the first line off the stream and has to run before next(),
 * which would otherwise parse the header as an entry. next() hands back one entry per call; a
 * malformed one comes back as Kind::Bad with a problem text, so reading can go on after it. Both
 * advance number_, which keeps reported line numbers in step with the input.
 */
#include <firmata-client/ofCaptureFormat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// The -1 for anything else lets parseLine() reject a field by testing for a negative half.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A time field: a plain non-negative decimal number, nothing after it.
bool parseTime(const std::string& word, double& out) {
    // strtod alone would also take leading blanks, a sign, "inf" or "nan", so the first character
    // has to be a digit.
    if (word.empty() || !(word[0] >= '0' && word[0] <= '9')) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(word.c_str(), &end);
    // errno catches a value out of range, such as 1e999, and *end catches a tail, as in "1.5s".
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

bool isBlankOrComment(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    return first == std::string::npos || text[first] == '#';
}

ofCaptureLine bad(int number, double time, std::string problem) {
    ofCaptureLine line;
    line.kind = ofCaptureLine::Kind::Bad;
    line.number = number;
    line.time = time;
    line.problem = std::move(problem);
    return line;
}

// The fields after time and kind; "name=value" fields are a later version's
// and are left out.
std::vector<std::string> knownFields(std::istringstream& words) {
    std::vector<std::string> fields;
    std::string field;
    while (words >> field) {
        // "E0 x=1 7F" gives E0 and 7F.
        if (field.find('=') == std::string::npos) fields.push_back(field);
    }
    return fields;
}

ofCaptureLine parseLine(const std::string& text, int number) {
    std::istringstream words(text);
    std::string timeWord, kind;
    words >> timeWord >> kind;
    double time = 0.0;
    if (!parseTime(timeWord, time)) return bad(number, 0.0, "no time at the start: \"" + timeWord + "\"");
    if (kind.empty()) return bad(number, time, "no kind after the time");

    ofCaptureLine line;
    line.number = number;
    line.time = time;
    line.word = kind;
    if (kind == "board" || kind == "host") {
        line.kind = kind == "board" ? ofCaptureLine::Kind::Board : ofCaptureLine::Kind::Host;
        for (const std::string& field : knownFields(words)) {
            // Both halves become -1 when the field is not two characters long. "E0" gives 14 * 16
            // + 0 = 224, while "E" and "0E0" are rejected.
            const int high = field.size() == 2 ? hexDigit(field[0]) : -1;
            const int low = field.size() == 2 ? hexDigit(field[1]) : -1;
            if (high < 0 || low < 0) return bad(number, time, "not a byte in hexadecimal: \"" + field + "\"");
            line.bytes.push_back(static_cast<unsigned char>(high * 16 + low));
        }
        if (line.bytes.empty()) return bad(number, time, "no bytes");
    } else if (kind == "open") {
        std::string baud;
        words >> baud;
        char* end = nullptr;
        const long value = std::strtol(baud.c_str(), &end, 10);
        // An empty text also leaves *end at '\0', hence its own test. The upper limit keeps the
        // value within int for the cast below.
        if (baud.empty() || *end != '\0' || value < 0 || value > 100000000) {
            return bad(number, time, "no baud rate after \"open\"");
        }
        line.kind = ofCaptureLine::Kind::Open;
        line.baud = int(value);
        // The device is the rest of the line, so it may contain blanks; it stays empty when
        // nothing follows the baud rate.
        std::getline(words >> std::ws, line.device);
    } else if (kind == "close") {
        line.kind = ofCaptureLine::Kind::Close;
    } else {
        // A kind not known here is no error: the caller gets the time and the word.
        line.kind = ofCaptureLine::Kind::Unknown;
    }
    return line;
}

}  // namespace

bool ofCaptureReader::readHeader(std::string& error) {
    std::string text;
    if (!std::getline(in_, text)) {
        error = "not a capture file: it is empty";
        return false;
    }
    number_ = 1;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::istringstream words(text);
    std::string magic, version;
    words >> magic >> version;
    char* end = nullptr;
    const long value = std::strtol(version.c_str(), &end, 10);
    if (magic != OF_CAPTURE_MAGIC || version.empty() || *end != '\0' || value < 1 || value > 1000000) {
        error = std::string("not a capture file: the first line is not \"") + OF_CAPTURE_MAGIC + " VERSION\"";
        return false;
    }
    version_ = int(value);
    return true;
}

bool ofCaptureReader::next(ofCaptureLine& line) {
    std::string text;
    while (std::getline(in_, text)) {
        ++number_;
        // getline() stops at the end of the input as at a line break; only
        // eof() tells that this line had none.
        const bool cutOff = in_.eof();
        // A capture that went through a system with other line ends.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // Tested before cutOff, so a final comment or blank without a line break is not reported.
        if (isBlankOrComment(text)) continue;
        if (cutOff) {
            // Parsed only for its time. Even a line that looks whole is Bad here, since "1.5 board
            // E0" may have lost further bytes.
            const double time = parseLine(text, number_).time;
            line = bad(number_, time, "cut off: the last line has no line break (the recording ended while writing it)");
            return true;
        }
        line = parseLine(text, number_);
        return true;
    }
    return false;
}

// Appends without clearing the line or ending it; both are left to the caller. Bytes E0 7F from
// the board at 1.5 s give "1.500000 board E0 7F".
void ofAppendCaptureChunk(std::string& line, double seconds, bool fromBoard, const unsigned char* bytes,
                          std::size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    char time[32];
    // A negative time is written as 0 because parseTime() refuses a minus sign.
    const int n = std::snprintf(time, sizeof time, "%.6f", seconds < 0 ? 0.0 : seconds);
    line.append(time, std::size_t(n));
    line += fromBoard ? " board" : " host";
    for (std::size_t i = 0; i < size; ++i) {
        line += ' ';
        line += digits[bytes[i] >> 4];
        line += digits[bytes[i] & 0x0F];
    }
}
