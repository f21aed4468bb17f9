#include "Command.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofFormat.h>

#include "CtlOptions.h"

namespace {

// Registers of an I2C device that one register byte names.
constexpr int I2C_REGISTERS = 256;

// Pins and analog inputs a Firmata message can name: a pin travels as one
// 7-bit byte, an analog input in the low nibble of its message.
constexpr int kLastPin = 127;
constexpr int kLastAnalogInput = 15;
// The largest value the extended analog message carries (three 7-bit groups).
constexpr long kLargestAnalogValue = (1L << 21) - 1;
constexpr int kLargestServoAngle = 180;
constexpr int kLargestSamplingMs = 16383;  // two 7-bit groups

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A whole decimal number within [low, high] (every range here fits an int).
// The kit's reader also takes a leading '+', which no pin or value on this
// command line is written with.
bool parseNumber(const std::string& text, long low, long high, long& out) {
    int v = 0;
    if (text.empty() || text[0] == '+' || !ofFromString(text, int(low), int(high), v)) return false;
    out = v;
    return true;
}

// A decimal or 0x hexadecimal number within [low, high].
bool parseByteNumber(const std::string& text, long low, long high, long& out) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    out = v;
    return true;
}

bool parsePin(const std::string& text, int& pin) {
    long v = 0;
    if (!parseNumber(text, 0, kLastPin, v)) return false;
    pin = int(v);
    return true;
}

bool parseItem(const std::string& text, Item& item) {
    if (!text.empty() && (text[0] == 'a' || text[0] == 'A')) {
        long v = 0;
        if (!parseNumber(text.substr(1), 0, kLastAnalogInput, v)) return false;
        item.analog = true;
        item.number = int(v);
        return true;
    }
    item.analog = false;
    return parsePin(text, item.number);
}

const char* const kItemForm = "a pin (0 to 127) or an analog input (a0 to a15)";

bool badWord(std::string& error, const std::string& what, const std::string& word, const std::string& form) {
    error = what + " \"" + word + "\": " + form;
    return false;
}

// PIN=VALUE with VALUE in [low, high].
bool parsePinValue(const std::string& word, long low, long high, const std::string& valueForm, PinValue& out,
                   std::string& error) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) return badWord(error, "bad PIN=VALUE", word, "no \"=\"");
    if (!parsePin(word.substr(0, eq), out.pin))
        return badWord(error, "bad PIN=VALUE", word, "the pin is a number from 0 to 127");
    if (!parseNumber(word.substr(eq + 1), low, high, out.value)) return badWord(error, "bad PIN=VALUE", word, valueForm);
    return true;
}

bool parseCondition(const std::string& word, Condition& out, std::string& error) {
    const size_t at = word.find_first_of("=<>");
    if (at == std::string::npos) return badWord(error, "bad condition", word, "ITEM=V, ITEM>V or ITEM<V");
    std::string test = word.substr(at, 1);
    if (at + 1 < word.size() && word[at + 1] == '=' && test != "=") test += "=";
    const std::string itemText = word.substr(0, at), valueText = word.substr(at + test.size());
    if (!parseItem(itemText, out.item)) return badWord(error, "bad condition", word, std::string("the item is ") + kItemForm);
    using Test = Condition::Test;
    out.test = test == "=" ? Test::Equal : test == ">" ? Test::Above : test == "<" ? Test::Below
             : test == ">=" ? Test::AtLeast : Test::AtMost;
    if (!out.item.analog) {
        if (out.test != Test::Equal) return badWord(error, "bad condition", word, "a digital pin is tested with = 0 or = 1");
        if (!parseNumber(valueText, 0, 1, out.value)) return badWord(error, "bad condition", word, "a digital pin is 0 or 1");
        return true;
    }
    if (!parseNumber(valueText, 0, kLargestAnalogValue, out.value))
        return badWord(error, "bad condition", word, "the value is a whole number, 0 or more");
    return true;
}

// Takes a command's own options out of the words: watch's --count and --for,
// and in a script --timeout. False with `error` set for one it does not take.
bool takeOptions(std::vector<std::string>& words, CommandKind kind, CommandSource source, Command& command,
                 std::string& error) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        const bool watchOption = w == "--count" || w == "--for";
        const bool lineTimeout = w == "--timeout" && source == CommandSource::Script;
        if (!watchOption && !lineTimeout) {
            if (w.size() > 2 && w.compare(0, 2, "--") == 0 && kind != CommandKind::String) {
                error = "unknown option " + w + " for " + words[0];
                return false;
            }
            rest.push_back(w);
            continue;
        }
        if (watchOption && kind != CommandKind::Watch) {
            error = w + " is an option of watch, not of " + words[0];
            return false;
        }
        if (i + 1 >= words.size()) {
            error = w + " needs a value";
            return false;
        }
        const std::string& value = words[++i];
        bool ok = true;
        if (w == "--count") ok = parseNumber(value, 1, 1000000000L, command.count);
        else if (w == "--for") ok = parseOptionSeconds(value, command.forSeconds);
        else ok = parseOptionSeconds(value, command.timeoutSeconds);
        if (!ok) {
            error = "bad value for " + w + ": \"" + value + "\" (" +
                    (w == "--count" ? "a whole number, 1 or more" : "seconds, more than 0") + ")";
            return false;
        }
    }
    words = rest;
    return true;
}

bool needArgs(const std::vector<std::string>& words, size_t low, size_t high, const std::string& form,
              std::string& error) {
    const size_t n = words.size() - 1;
    if (n >= low && n <= high) return true;
    error = words[0] + (n < low ? " needs " : " takes only ") + form;
    return false;
}

bool parseI2c(const std::vector<std::string>& words, Command& c, std::string& error) {
    if (words.size() < 2) {
        error = "i2c needs scan, get, set, dump or stop";
        return false;
    }
    const std::string sub = lower(words[1]);
    long v = 0;
    auto address = [&](const std::string& w) {
        if (!parseByteNumber(w, 0, 0x7F, v)) return badWord(error, "bad I2C address", w, "0x00 to 0x7F (7 bits)");
        c.address = int(v);
        return true;
    };
    auto byteAt = [&](const std::string& w, const std::string& what, int& out) {
        if (!parseByteNumber(w, 0, 255, v)) return badWord(error, "bad " + what, w, "0 to 255, or 0x00 to 0xFF");
        out = int(v);
        return true;
    };
    if (sub == "scan") {
        if (words.size() != 2) return badWord(error, "i2c scan takes no argument, got", words[2], "remove it");
        c.kind = CommandKind::I2cScan;
        return true;
    }
    if (sub == "get") {
        if (words.size() < 3 || words.size() > 5) {
            error = "i2c get needs ADDR [REG] [COUNT]";
            return false;
        }
        c.kind = CommandKind::I2cGet;
        if (!address(words[2])) return false;
        if (words.size() >= 4 && !byteAt(words[3], "I2C register", c.reg)) return false;
        if (words.size() == 5) {
            if (!parseByteNumber(words[4], 1, I2C_READ_MAX, v))
                return badWord(error, "bad byte count", words[4], "1 to " + std::to_string(I2C_READ_MAX));
            c.byteCount = int(v);
        }
        return true;
    }
    if (sub == "set") {
        if (words.size() < 5) {
            error = "i2c set needs ADDR REG BYTE...";
            return false;
        }
        c.kind = CommandKind::I2cSet;
        if (!address(words[2]) || !byteAt(words[3], "I2C register", c.reg)) return false;
        // The request carries at most I2C_WRITE_MAX bytes, the register one
        // of them.
        if (words.size() - 4 > size_t(I2C_WRITE_MAX - 1)) {
            error = "i2c set writes at most " + std::to_string(I2C_WRITE_MAX - 1) + " bytes after the register";
            return false;
        }
        for (size_t i = 4; i < words.size(); ++i) {
            int b = 0;
            if (!byteAt(words[i], "byte", b)) return false;
            c.bytes.push_back(b);
        }
        return true;
    }
    if (sub == "dump") {
        if (words.size() < 3 || words.size() > 5) {
            error = "i2c dump needs ADDR [FIRST [COUNT]]";
            return false;
        }
        c.kind = CommandKind::I2cDump;
        if (!address(words[2])) return false;
        c.reg = 0;
        if (words.size() >= 4 && !byteAt(words[3], "first register", c.reg)) return false;
        c.byteCount = I2C_REGISTERS - c.reg;
        if (words.size() == 5) {
            if (!parseByteNumber(words[4], 1, I2C_REGISTERS - c.reg, v))
                return badWord(error, "bad register count", words[4],
                               "1 to " + std::to_string(I2C_REGISTERS - c.reg) + " (up to register 0xFF)");
            c.byteCount = int(v);
        }
        return true;
    }
    if (sub == "stop") {
        if (words.size() != 3) {
            error = "i2c stop needs ADDR or all";
            return false;
        }
        c.kind = CommandKind::I2cStop;
        if (lower(words[2]) == "all") {
            c.all = true;
            return true;
        }
        return address(words[2]);
    }
    return badWord(error, "unknown i2c command", words[1], "scan, get, set, dump or stop");
}

// report ITEM...|all off: the reporting switched off.
bool parseReport(const std::vector<std::string>& words, Command& c, std::string& error) {
    if (words.size() < 3 || lower(words.back()) != "off") {
        error = "report needs ITEM... off or all off (aN, a pin, or all)";
        return false;
    }
    for (size_t i = 1; i + 1 < words.size(); ++i) {
        if (lower(words[i]) == "all") {
            if (words.size() != 3) return badWord(error, "report all stands alone, got", words[i], "all off");
            c.all = true;
            return true;
        }
        Item item;
        if (!parseItem(words[i], item)) return badWord(error, "bad item", words[i], kItemForm);
        c.items.push_back(item);
    }
    return true;
}

}  // namespace

std::string Item::name() const { return (analog ? "a" : "") + std::to_string(number); }

bool Condition::holds(long reading) const {
    switch (test) {
    case Test::Equal: return reading == value;
    case Test::Above: return reading > value;
    case Test::Below: return reading < value;
    case Test::AtLeast: return reading >= value;
    case Test::AtMost: return reading <= value;
    }
    return false;
}

std::string Condition::text() const {
    const char* op = test == Test::Equal ? "=" : test == Test::Above ? ">" : test == Test::Below ? "<"
                   : test == Test::AtLeast ? ">=" : "<=";
    return item.name() + op + std::to_string(value);
}

int modeByName(const std::string& word) {
    const std::string w = lower(word);
    if (w == "input") return MODE_INPUT;
    if (w == "output") return MODE_OUTPUT;
    if (w == "pullup") return MODE_PULLUP;
    if (w == "analog") return MODE_ANALOG;
    if (w == "pwm") return MODE_PWM;
    if (w == "servo") return MODE_SERVO;
    return -1;
}

bool parseCommand(const std::vector<std::string>& input, CommandSource source, Command& c, std::string& error) {
    c = Command{};
    if (input.empty()) {
        error = "no command";
        return false;
    }
    const std::string name = lower(input[0]);
    static const char* const kinds[] = {"info", "mode",     "set",   "pwm",    "servo", "get",   "state", "watch",
                                        "wait", "sampling", "reset", "string", "i2c",   "run",   "shell", "sleep",
                                        "report"};
    if (std::find(std::begin(kinds), std::end(kinds), name) == std::end(kinds)) {
        error = "unknown command \"" + input[0] + "\" (info, mode, set, pwm, servo, get, state, watch, wait, " +
                "report, sampling, reset, string, i2c, run, shell)";
        return false;
    }
    CommandKind kind = name == "info"       ? CommandKind::Info
                       : name == "mode"     ? CommandKind::Mode
                       : name == "set"      ? CommandKind::Set
                       : name == "pwm"      ? CommandKind::Pwm
                       : name == "servo"    ? CommandKind::Servo
                       : name == "get"      ? CommandKind::Get
                       : name == "state"    ? CommandKind::State
                       : name == "watch"    ? CommandKind::Watch
                       : name == "wait"     ? CommandKind::Wait
                       : name == "sampling" ? CommandKind::Sampling
                       : name == "reset"    ? CommandKind::Reset
                       : name == "string"   ? CommandKind::String
                       : name == "i2c"      ? CommandKind::I2cScan
                       : name == "run"      ? CommandKind::Run
                       : name == "shell"    ? CommandKind::Shell
                       : name == "report"   ? CommandKind::Report
                                            : CommandKind::Sleep;
    if (source == CommandSource::Script && (kind == CommandKind::Run || kind == CommandKind::Shell)) {
        error = name + " is a command of the command line, not of a script or the shell";
        return false;
    }
    if (source == CommandSource::CommandLine && kind == CommandKind::Sleep) {
        error = "sleep is a command of run scripts and the shell";
        return false;
    }
    std::vector<std::string> words = input;
    // A text is taken as it is, dashes and all.
    if (kind != CommandKind::String && !takeOptions(words, kind, source, c, error)) return false;
    c.kind = kind;
    long v = 0;
    switch (kind) {
    case CommandKind::Info:
    case CommandKind::Reset:
    case CommandKind::Shell: return needArgs(words, 0, 0, "no argument", error);
    case CommandKind::Mode: {
        if (!needArgs(words, 2, 2, "PIN MODE", error)) return false;
        int pin = 0;
        if (!parsePin(words[1], pin)) return badWord(error, "bad pin", words[1], "a number from 0 to 127");
        c.pins.push_back(pin);
        c.mode = modeByName(words[2]);
        if (c.mode < 0) return badWord(error, "unknown mode", words[2], "input, output, pullup, analog, pwm or servo");
        return true;
    }
    case CommandKind::Set:
    case CommandKind::Pwm:
    case CommandKind::Servo: {
        if (!needArgs(words, 1, 128, "PIN=VALUE ...", error)) return false;
        const long high = kind == CommandKind::Set ? 1 : kind == CommandKind::Servo ? kLargestServoAngle : kLargestAnalogValue;
        const std::string form = kind == CommandKind::Set     ? "the value is 0 or 1"
                                 : kind == CommandKind::Servo ? "the angle is a whole number from 0 to 180"
                                                              : "the value is a whole number, 0 or more";
        for (size_t i = 1; i < words.size(); ++i) {
            PinValue pv;
            if (!parsePinValue(words[i], 0, high, form, pv, error)) return false;
            for (const PinValue& before : c.writes)
                if (before.pin == pv.pin) return badWord(error, "pin named twice:", words[i], "once per pin");
            c.writes.push_back(pv);
        }
        return true;
    }
    case CommandKind::Get:
    case CommandKind::Watch: {
        if (!needArgs(words, 1, 64, "ITEM ... (a pin, or an analog input aN)", error)) return false;
        for (size_t i = 1; i < words.size(); ++i) {
            Item item;
            if (!parseItem(words[i], item)) return badWord(error, "bad item", words[i], kItemForm);
            c.items.push_back(item);
        }
        return true;
    }
    case CommandKind::State: {
        if (!needArgs(words, 1, 128, "PIN ...", error)) return false;
        for (size_t i = 1; i < words.size(); ++i) {
            int pin = 0;
            if (!parsePin(words[i], pin)) return badWord(error, "bad pin", words[i], "a number from 0 to 127");
            c.pins.push_back(pin);
        }
        return true;
    }
    case CommandKind::Wait: {
        if (!needArgs(words, 1, 64, "COND ... (8=1, a0>600, a0<100)", error)) return false;
        for (size_t i = 1; i < words.size(); ++i) {
            Condition cond;
            if (!parseCondition(words[i], cond, error)) return false;
            c.conditions.push_back(cond);
        }
        return true;
    }
    case CommandKind::Sampling:
        if (!needArgs(words, 1, 1, "MS", error)) return false;
        if (!parseNumber(words[1], 1, kLargestSamplingMs, v))
            return badWord(error, "bad sampling interval", words[1], "milliseconds, 1 to 16383");
        c.samplingMs = int(v);
        return true;
    case CommandKind::String: {
        if (!needArgs(words, 1, size_t(-1) / 2, "TEXT", error)) return false;
        std::string text;
        for (size_t i = 1; i < words.size(); ++i) text += (i > 1 ? " " : "") + words[i];
        c.text = text;
        return true;
    }
    case CommandKind::I2cScan:
    case CommandKind::I2cGet:
    case CommandKind::I2cSet:
    case CommandKind::I2cDump:
    case CommandKind::I2cStop: return parseI2c(words, c, error);
    case CommandKind::Report: return parseReport(words, c, error);
    case CommandKind::Run:
        if (!needArgs(words, 1, 1, "FILE (or - for standard input)", error)) return false;
        c.text = words[1];
        return true;
    case CommandKind::Sleep:
        if (!needArgs(words, 1, 1, "S (seconds)", error)) return false;
        if (!parseOptionSeconds(words[1], c.sleepSeconds))
            return badWord(error, "bad time for sleep", words[1], "seconds, more than 0");
        return true;
    }
    return false;
}

std::vector<std::string> scriptWords(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i >= line.size() || line[i] == '#') break;
        size_t end = i;
        while (end < line.size() && !blank(line[end])) ++end;
        words.push_back(line.substr(i, end - i));
        i = end;
        if (words.size() == 1 && lower(words[0]) == "string") {
            // The text is the rest of the line as written.
            while (i < line.size() && blank(line[i])) ++i;
            size_t last = line.size();
            while (last > i && blank(line[last - 1])) --last;
            if (last > i) words.push_back(line.substr(i, last - i));
            break;
        }
    }
    return words;
}

std::string joinWords(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
    return line;
}

bool parseScript(const std::string& text, std::vector<ScriptLine>& lines, std::string& error) {
    lines.clear();
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::vector<std::string> words = scriptWords(line);
        if (words.empty()) continue;
        ScriptLine parsed;
        parsed.number = number;
        parsed.text = line;
        std::string why;
        // A string's text is one word: its options are not looked for.
        if (!parseCommand(words, CommandSource::Script, parsed.command, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        lines.push_back(std::move(parsed));
    }
    return true;
}
