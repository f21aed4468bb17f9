/*
 * Turns lines of text into timed steps and hands them out once their time has come. loadScript()
 * cuts comments, reads the time and leaves the rest to parseStepBody(), which parseStepLine()
 * shares for lines that carry no time. Which fields of a step have left their defaults tells its
 * kind: a register address, a sensor change or bytes. ScriptPlayer walks the loaded list with one
 * index and relies on the time order that loadScript() gave it.
 */
#include "Script.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "InputFile.h"

namespace {
// Two digits at most keep the value within 0..255, so the cast below loses nothing: "7F" gives 7 *
// 16 + 15 = 127. A 0x prefix does not pass here: "0x7" is too long and "0x" fails on its x. out is
// written only on success.
bool parseHexByte(const std::string& token, uint8_t& out) {
    if (token.empty() || token.size() > 2) return false;
    int v = 0;
    for (char c : token) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    out = uint8_t(v);
    return true;
}

// A hexadecimal number of one to four digits, with or without 0x.
bool parseHexNumber(std::string token, int max, int& out) {
    // Needs more than two characters, so a bare "0x" keeps its x and is refused as a non-digit.
    // The prefix does not count towards the four digits: "0x0048" is 72.
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) token = token.substr(2);
    if (token.empty() || token.size() > 4) return false;
    int v = 0;
    for (char c : token) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    if (v > max) return false;
    out = v;
    return true;
}

// "i2c ADDR REG VALUE" after the time; false with `error` set.
bool parseRegisterStep(std::istringstream& words, ScriptStep& step, const std::string& where, std::string& error) {
    std::string address, reg, value, extra;
    words >> address >> reg >> value;
    // A missing word leaves its string empty, which parseHexNumber() refuses; a word left over
    // after the value fails the step as well.
    if (!parseHexNumber(address, 0x7F, step.i2cAddress) || !parseHexNumber(reg, 0xFFFF, step.i2cRegister) ||
        !parseHexNumber(value, 0xFF, step.i2cValue) || (words >> extra)) {
        error = where + "expected \"i2c ADDR REG VALUE\" (hexadecimal: an address up to 7F, a register, a byte)";
        return false;
    }
    return true;
}

// What follows a step's time: "i2c ...", a sensor step or bytes.
bool parseStepBody(std::istringstream& words, ScriptStep& step, const std::string& where, std::string& error) {
    std::string token;
    std::streampos start = words.tellg();
    if (words >> token && token == "i2c") return parseRegisterStep(words, step, where, error);
    if (isSensorStep(token)) {
        SensorStep sensor;
        if (!parseSensorStep(token, words, sensor, error)) {
            error = where + error;
            return false;
        }
        step.sensor = sensor;
        return true;
    }
    // The first word was no keyword, so go back and read it again as a byte. clear() has to come
    // first, since seekg() does nothing on a stream whose last read failed.
    words.clear();
    words.seekg(start);
    while (words >> token) {
        uint8_t b = 0;
        if (!parseHexByte(token, b)) {
            error = where + "expected a hexadecimal byte, got \"" + token + "\"";
            return false;
        }
        step.bytes.push_back(b);
    }
    if (step.bytes.empty()) {
        error = where + "no bytes after the time";
        return false;
    }
    return true;
}

// Nine digits at most: the largest value, 999999999, fits even a 32-bit long, so std::stol cannot
// throw. A minus sign is refused as a non-digit, so times are never negative.
bool parseMs(const std::string& token, long& out) {
    if (token.empty() || token.size() > 9) return false;
    for (char c : token)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    out = std::stol(token);
    return true;
}
}  // namespace

bool loadScript(const std::string& path, std::vector<ScriptStep>& steps, std::string& error) {
    std::ifstream in;
    if (!openInputFile(path, in, error)) return false;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string where = path + ":" + std::to_string(number) + ": ";
        // Without a '#', find() gives npos and substr() keeps the whole line. Skipped lines still
        // count in number, so errors name the line as an editor shows it.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string token;
        if (!(words >> token)) continue;
        ScriptStep step;
        if (!parseMs(token, step.atMs)) {
            error = where + "expected a time in milliseconds, got \"" + token + "\"";
            return false;
        }
        if (!parseStepBody(words, step, where, error)) return false;
        steps.push_back(std::move(step));
    }
    // takeDue() stops at the first step that is not due, so an unsorted list would hold back
    // earlier steps behind later ones. A plain sort could swap steps with equal times.
    std::stable_sort(steps.begin(), steps.end(), [](const ScriptStep& a, const ScriptStep& b) { return a.atMs < b.atMs; });
    return true;
}

// Pass a fresh step: bytes are appended to what it holds, and atMs is left as it was.
bool parseStepLine(const std::string& line, ScriptStep& step, std::string& error) {
    std::istringstream words(line.substr(0, line.find('#')));
    return parseStepBody(words, step, "", error);
}

size_t ScriptPlayer::takeDue(Clock::time_point now, std::vector<uint8_t>& out,
                             std::vector<ScriptStep>* registerSteps) {
    size_t taken = 0;
    // done() is tested first because nextDue() indexes steps_ and must not run past its end. With
    // steps at 0, 500 and 1500 ms, a call 600 ms after the start takes two.
    while (!done() && nextDue() <= now) {
        const bool outside = steps_[next_].i2cAddress >= 0 || steps_[next_].sensor;
        if (outside && registerSteps) registerSteps->push_back(steps_[next_]);
        out.insert(out.end(), steps_[next_].bytes.begin(), steps_[next_].bytes.end());
        ++next_;
        ++taken;
    }
    return taken;
}

ScriptPlayer::Clock::time_point ScriptPlayer::nextDue() const {
    return start_ + std::chrono::milliseconds(steps_[next_].atMs);
}
