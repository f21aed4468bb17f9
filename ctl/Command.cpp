/*
 * Turns the words of a command into a checked Command, or into an error text that names the bad
 * word and the form wanted. parseCommand settles the kind first, because which options are allowed
 * depends on it, then takes the options out, and only then counts and reads the remaining words,
 * either itself or through the parser for i2c, report or the feature commands. Script text passes
 * through scriptWords and parseScript into the same parseCommand, so a script line obeys the same
 * rules, apart from a few commands and options tied to their source. The first problem ends the
 * parsing, and a Command is complete only when true is returned.
 */
#include "Command.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofBoardSerial.h>
#include <firmata-client/ofEncoder.h>
#include <firmata-client/ofOneWire.h>
#include <firmata-client/ofStepper.h>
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

// The lambda takes unsigned char because std::tolower is undefined for the negative values a plain
// char may hold.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A whole decimal number within [low, high] (every range here fits an int).
// The kit's reader also takes a leading '+', which no pin or value on this
// command line is written with.
bool parseNumber(const std::string& text, long low, long high, long& out) {
    int v = 0;
    // The sign test looks at text[0], so the empty test has to come first. On a refusal out is not
    // written, which lets callers keep a default in it.
    if (text.empty() || text[0] == '+' || !ofFromString(text, int(low), int(high), v)) return false;
    out = v;
    return true;
}

// A decimal or 0x hexadecimal number within [low, high].
bool parseByteNumber(const std::string& text, long low, long high, long& out) {
    // Needs a digit after the prefix: a bare "0x" counts as decimal, strtol stops at the x, and
    // the word is refused.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // strtol would skip leading blanks and take a sign; asking for a digit first rules out both.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    // The base is given outright, so a leading zero does not mean octal: "010" is ten, and "0x48"
    // is 72.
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

// "a3" or "A3" is analog input 3 and "13" is digital pin 13. A lone "a" leaves an empty number,
// which parseNumber refuses.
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

// Returns false in all cases, so a parser can set the error and fail in one return statement. The
// text comes out as: bad pin "x": a number from 0 to 127.
bool badWord(std::string& error, const std::string& what, const std::string& word, const std::string& form) {
    error = what + " \"" + word + "\": " + form;
    return false;
}

// PIN=VALUE with VALUE in [low, high].
bool parsePinValue(const std::string& word, long low, long high, const std::string& valueForm, PinValue& out,
                   std::string& error) {
    // Splits at the first "=". Both "=5" and "5=" get past this, with an empty pin or an empty
    // value that parseNumber then refuses.
    const size_t eq = word.find('=');
    if (eq == std::string::npos) return badWord(error, "bad PIN=VALUE", word, "no \"=\"");
    if (!parsePin(word.substr(0, eq), out.pin))
        return badWord(error, "bad PIN=VALUE", word, "the pin is a number from 0 to 127");
    if (!parseNumber(word.substr(eq + 1), low, high, out.value)) return badWord(error, "bad PIN=VALUE", word, valueForm);
    return true;
}

bool parseCondition(const std::string& word, Condition& out, std::string& error) {
    // For "a0>=600" the operator is found at 2 and widened to ">=", which leaves "a0" before it
    // and "600" after it.
    const size_t at = word.find_first_of("=<>");
    if (at == std::string::npos) return badWord(error, "bad condition", word, "ITEM=V, ITEM>V or ITEM<V");
    std::string test = word.substr(at, 1);
    // Only > and < take a following "=". In "8==1" the test stays "=" and the value text becomes
    // "=1", which is no number.
    if (at + 1 < word.size() && word[at + 1] == '=' && test != "=") test += "=";
    const std::string itemText = word.substr(0, at), valueText = word.substr(at + test.size());
    if (!parseItem(itemText, out.item)) return badWord(error, "bad condition", word, std::string("the item is ") + kItemForm);
    using Test = Condition::Test;
    // The text is one of five operators by now, so the last branch can only be "<=".
    out.test = test == "=" ? Test::Equal : test == ">" ? Test::Above : test == "<" ? Test::Below
             : test == ">=" ? Test::AtLeast : Test::AtMost;
    // A digital pin reads 0 or 1, so an order test is refused, and the value is held to those two.
    if (!out.item.analog) {
        if (out.test != Test::Equal) return badWord(error, "bad condition", word, "a digital pin is tested with = 0 or = 1");
        if (!parseNumber(valueText, 0, 1, out.value)) return badWord(error, "bad condition", word, "a digital pin is 0 or 1");
        return true;
    }
    if (!parseNumber(valueText, 0, kLargestAnalogValue, out.value))
        return badWord(error, "bad condition", word, "the value is a whole number, 0 or more");
    return true;
}

// "watch", "stepper move": a command's name as the user wrote it, with its
// subcommand for those that have one.
std::string commandName(const std::vector<std::string>& words) {
    // The lowered copy serves only the comparison: "Stepper MOVE 0 100" gives "Stepper MOVE". The
    // words must not be empty.
    const std::string name = lower(words[0]);
    const bool sub = name == "onewire" || name == "stepper" || name == "encoder" || name == "serial" || name == "i2c";
    return sub && words.size() > 1 ? words[0] + " " + words[1] : words[0];
}

// Names the kinds listed in commandOptions(), for takeOptions' error about an option's owners. A
// kind newly added to that table needs its name here, or the message shows "?".
std::string kindName(CommandKind kind) {
    switch (kind) {
    case CommandKind::Watch: return "watch";
    case CommandKind::EncoderWatch: return "encoder watch";
    case CommandKind::SerialRead: return "serial read";
    case CommandKind::SerialWrite: return "serial write";
    case CommandKind::Dht: return "dht";
    case CommandKind::StepperMove: return "stepper move";
    case CommandKind::StepperTo: return "stepper to";
    default: return "?";
    }
}

// The command options and the commands that take them.
struct CommandOption {
    const char* name;
    // The commands that accept the option, in the order an error lists them.
    std::vector<CommandKind> kinds;
    bool flag;  // takes no value (for every kind but those in valueKinds)
    // Exceptions to flag: for these kinds the option does take a value. It has a meaning only when
    // flag is true.
    std::vector<CommandKind> valueKinds;
};

const std::vector<CommandOption>& commandOptions() {
    using K = CommandKind;
    // Built once, on the first call. takeOptions calls this function separately for begin() and
    // end(), so each call must return the same vector.
    static const std::vector<CommandOption> options = {
        {"--count", {K::Watch, K::EncoderWatch}, false, {}},
        {"--for", {K::Watch, K::EncoderWatch, K::SerialRead}, false, {}},
        {"--type", {K::Dht}, false, {}},
        {"--step", {K::StepperMove, K::StepperTo}, false, {}},
        {"--dir", {K::StepperMove, K::StepperTo}, false, {}},
        {"--enable", {K::StepperMove, K::StepperTo}, false, {}},
        {"--speed", {K::StepperMove, K::StepperTo}, false, {}},
        {"--accel", {K::StepperMove, K::StepperTo}, false, {}},
        {"--pins", {K::EncoderWatch}, false, {}},
        {"--baud", {K::SerialWrite, K::SerialRead}, false, {}},
        // serial read --hex shows the bytes in hex; serial write --hex HEX
        // gives them so.
        {"--hex", {K::SerialWrite, K::SerialRead}, true, {K::SerialWrite}},
    };
    return options;
}

bool takes(const std::vector<CommandKind>& kinds, CommandKind kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// A real number within [low, high], without blanks.
bool parseReal(const std::string& text, double low, double high, double& out) {
    // strtod skips leading blanks by itself, so they are refused here.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan". A NaN is neither below low nor above high, so the range
    // test alone would let it through.
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < low || v > high) return false;
    out = v;
    return true;
}

// Pairs of hex digits, blanks, colons or commas between them allowed.
bool parseHexBytes(const std::string& text, std::vector<unsigned char>& out) {
    std::string digits;
    for (char ch : text) {
        if (ch == ' ' || ch == ':' || ch == ',') continue;
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
        digits += ch;
    }
    // The separators are gone by now, so the digits pair up in order: "68:65" becomes "6865" and
    // gives 0x68 and 0x65. An odd count is refused, and so is a text without digits, so success
    // means at least one byte.
    if (digits.empty() || digits.size() % 2 != 0) return false;
    out.clear();
    for (size_t i = 0; i < digits.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return true;
}

// One option's value into the command. False with `error` set when bad.
bool takeOptionValue(const std::string& option, const std::string& value, Command& c, std::string& error) {
    long v = 0;
    // Stays true for an option that has no branch below, so an option added to the table needs a
    // branch here too, or its value is dropped without an error.
    bool ok = true;
    std::string form;
    if (option == "--count") {
        ok = parseNumber(value, 1, 1000000000L, c.count);
        form = "a whole number, 1 or more";
    } else if (option == "--for" || option == "--timeout") {
        // The conditional picks the field itself, not a copy, so the parsed seconds land directly
        // in the Command.
        ok = parseOptionSeconds(value, option == "--for" ? c.forSeconds : c.timeoutSeconds);
        form = "seconds, more than 0";
    } else if (option == "--type") {
        ok = (value == "11" || value == "22");
        if (ok) c.dhtType = value == "11" ? 11 : 22;
        form = "11 or 22";
    } else if (option == "--step" || option == "--dir" || option == "--enable") {
        // Here too the conditional yields one of three fields by reference for parsePin to fill.
        ok = parsePin(value, option == "--step" ? c.stepPin : option == "--dir" ? c.dirPin : c.enablePin);
        form = "a pin, 0 to 127";
    } else if (option == "--speed") {
        // The range includes 0, so the second test is what excludes it. For --accel 0 is allowed
        // and means no acceleration.
        ok = parseReal(value, 0, 1e9, c.speed) && c.speed > 0;
        form = "steps per second, more than 0";
    } else if (option == "--accel") {
        ok = parseReal(value, 0, 1e9, c.acceleration);
        form = "steps per second squared, 0 (none) or more";
    } else if (option == "--pins") {
        // "2,3" splits into 2 and 3. In "2,3,4" the second part is "3,4", which is no pin, so a
        // third pin is refused.
        const size_t comma = value.find(',');
        int a = 0, b = 0;
        ok = comma != std::string::npos && parsePin(value.substr(0, comma), a) && parsePin(value.substr(comma + 1), b) &&
             a != b;
        if (ok) c.pins = {a, b};
        form = "two different pins, A,B";
    } else if (option == "--baud") {
        // The least value is 1, which leaves 0 free for parseFeature to read as "no --baud given".
        ok = parseNumber(value, 1, SERIAL_BAUD_MAX, v);
        c.baud = int(v);
        form = "a positive whole number, at most " + std::to_string(SERIAL_BAUD_MAX);
    } else if (option == "--hex") {
        // The bytes go into the same field that the TEXT of serial write fills; parseFeature
        // relies on that to notice when both are given.
        ok = parseHexBytes(value, c.data);
        form = "pairs of hex digits, 68656c6c6f";
    }
    if (ok) return true;
    error = "bad value for " + option + ": \"" + value + "\" (" + form + ")";
    return false;
}

// Takes a command's own options out of the words (commandOptions(), and in
// a script --timeout). False with `error` set for one it does not take.
bool takeOptions(std::vector<std::string>& words, CommandKind kind, CommandSource source, Command& command,
                 std::string& error) {
    // What is no option is collected here and replaces words only at the end, so the errors can
    // still quote the command as it was written.
    std::vector<std::string> rest;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        const auto known = std::find_if(commandOptions().begin(), commandOptions().end(),
                                       [&](const CommandOption& o) { return w == o.name; });
        const bool lineTimeout = w == "--timeout" && source == CommandSource::Script;
        if (known == commandOptions().end() && !lineTimeout) {
            // Refuses an unmatched word that has something after "--". A word with a single dash
            // passes as an argument, which is how "stepper move 0 -200" gets its negative count.
            if (w.size() > 2 && w.compare(0, 2, "--") == 0 && kind != CommandKind::String) {
                error = "unknown option " + w + " for " + words[0];
                return false;
            }
            rest.push_back(w);
            continue;
        }
        if (!lineTimeout && !takes(known->kinds, kind)) {
            std::string owners;
            // Joins the owners as a sentence would: for --for the three give "watch, encoder watch
            // and serial read".
            for (size_t k = 0; k < known->kinds.size(); ++k)
                owners += (k == 0 ? "" : k + 1 == known->kinds.size() ? " and " : ", ") + kindName(known->kinds[k]);
            error = w + " is an option of " + owners + ", not of " + commandName(words);
            return false;
        }
        // A flag used without a value. For serial write, --hex is in valueKinds and so goes on to
        // take the next word as its bytes.
        if (!lineTimeout && known->flag && !takes(known->valueKinds, kind)) {
            if (w == "--hex") command.hex = true;
            continue;
        }
        // The next word is the value whatever it looks like: in "--step --dir 3" the value of
        // --step is "--dir", which parsePin refuses.
        if (i + 1 >= words.size()) {
            error = w + " needs a value";
            return false;
        }
        if (!takeOptionValue(w, words[++i], command, error)) return false;
    }
    words = rest;
    return true;
}

bool needArgs(const std::vector<std::string>& words, size_t low, size_t high, const std::string& form,
              std::string& error) {
    // words[0] is the command itself, so it is not counted. The words must not be empty, or the
    // subtraction wraps.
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
    // Goes through parseByteNumber, so 0x48 and 72 name the same address. Like byteAt below, it
    // sets the error itself, and the callers just return false.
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
        // There are at least two words here, so a count other than 2 means words[2] exists.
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
        // REG and COUNT are optional; when left out, reg and byteCount keep what Command{} gave
        // them.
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
        // Address and register stand at 2 and 3, so the bytes to write start at 4. Their number
        // was checked above, before one of them is stored.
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
        // Without COUNT the dump runs to the last register: from 0x10 that is 256 - 16 = 240
        // registers. The same difference limits a given COUNT, so a dump does not run past 0xFF.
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
        // "all" has to be tested before address(), which would refuse it as no number.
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
    // The bound leaves out the last word, the "off" already checked above.
    for (size_t i = 1; i + 1 < words.size(); ++i) {
        if (lower(words[i]) == "all") {
            // With exactly three words "all" is the sole item, so c.all is not combined with a
            // list of items.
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

// The kind of onewire, stepper, encoder and serial from their subcommand.
bool featureKind(const std::vector<std::string>& words, CommandKind& kind, std::string& error) {
    // Looks the pair of name and subcommand up in a table. On the way it gathers the subcommands
    // of that name, so a miss can list them: "stepper needs move, to, stop".
    const std::string name = lower(words[0]);
    const std::string sub = words.size() > 1 ? lower(words[1]) : "";
    struct Sub {
        const char* name;
        const char* sub;
        CommandKind kind;
    };
    static const Sub subs[] = {
        {"onewire", "search", CommandKind::OneWireSearch}, {"onewire", "temp", CommandKind::OneWireTemp},
        {"stepper", "move", CommandKind::StepperMove},     {"stepper", "to", CommandKind::StepperTo},
        {"stepper", "stop", CommandKind::StepperStop},     {"encoder", "watch", CommandKind::EncoderWatch},
        {"serial", "write", CommandKind::SerialWrite},     {"serial", "read", CommandKind::SerialRead},
    };
    std::string known;
    for (const Sub& s : subs) {
        if (name != s.name) continue;
        if (sub == s.sub) {
            kind = s.kind;
            return true;
        }
        known += std::string(known.empty() ? "" : ", ") + s.sub;
    }
    // words[1] is read only when sub is not empty, so it exists.
    error = sub.empty() ? name + " needs " + known : "unknown " + name + " command \"" + words[1] + "\" (" + known + ")";
    return false;
}

// The words of a feature command, its options taken out already.
bool parseFeature(const std::vector<std::string>& words, Command& c, std::string& error) {
    long v = 0;
    const std::string name = commandName(words);
    // The arguments after the command (and its subcommand).
    const size_t first = c.kind == CommandKind::Dht ? 1 : 2;
    // dht has no subcommand, so its arguments start one word earlier. The min keeps the start from
    // passing the end when there are fewer words than that.
    const std::vector<std::string> args(words.begin() + long(std::min(first, words.size())), words.end());
    // Like needArgs, but it counts the words after the subcommand and names both in the error.
    const auto count = [&](size_t low, size_t high, const std::string& form) {
        if (args.size() >= low && args.size() <= high) return true;
        error = name + (args.size() < low ? " needs " : " takes only ") + form;
        return false;
    };
    const auto pin = [&](const std::string& w) {
        int p = 0;
        if (!parsePin(w, p)) return badWord(error, "bad pin", w, "a number from 0 to 127");
        // Replaces the whole list, so it suits the commands with a single pin; encoder watch has
        // its pair from --pins and must not call this.
        c.pins = {p};
        return true;
    };
    const auto device = [&](const std::string& w, int last, const char* what) {
        if (!parseNumber(w, 0, last, v))
            return badWord(error, std::string("bad ") + what, w, "0 to " + std::to_string(last));
        c.device = int(v);
        return true;
    };
    // 268435455, used for both signs.
    const long stepsMax = (1L << 28) - 1;  // what the stepper messages carry
    switch (c.kind) {
    // The order matters: args[0] exists only once count has passed. The cases below keep to it as
    // well.
    case CommandKind::OneWireSearch: return count(1, 1, "PIN") && pin(args[0]);
    case CommandKind::OneWireTemp:
        if (!count(1, 2, "PIN [ROM]") || !pin(args[0])) return false;
        if (args.size() == 2) {
            ofOneWireRom rom{};
            if (!ofParseOneWireRom(args[1], rom)) return badWord(error, "bad ROM", args[1], "16 hex digits");
            // Stores the text made from the parsed ROM, not the word as typed.
            c.rom = ofOneWireRomText(rom);
        }
        return true;
    case CommandKind::Dht: return count(1, 1, "PIN [--type 11|22]") && pin(args[0]);
    case CommandKind::StepperMove:
    case CommandKind::StepperTo: {
        const bool move = c.kind == CommandKind::StepperMove;
        if (!count(2, 2, move ? "D STEPS --step PIN --dir PIN" : "D POS --step PIN --dir PIN")) return false;
        if (!device(args[0], STEPPER_DEVICES_MAX - 1, "motor")) return false;
        // steps holds the relative count for move and the target position for to; c.kind tells
        // which.
        if (!parseNumber(args[1], -stepsMax, stepsMax, c.steps))
            return badWord(error, move ? "bad step count" : "bad position", args[1],
                           "a whole number within +-" + std::to_string(stepsMax));
        // parsePin yields no negative pin, so a value below 0 means the option was not given.
        if (c.stepPin < 0 || c.dirPin < 0) {
            error = name + " needs --step PIN and --dir PIN (a driver's step and direction pins)";
            return false;
        }
        // Step and direction are known to be 0 or more here, so an enable pin left negative equals
        // neither and stays optional.
        if (c.stepPin == c.dirPin || c.enablePin == c.stepPin || c.enablePin == c.dirPin) {
            error = name + ": --step, --dir and --enable are three different pins";
            return false;
        }
        return true;
    }
    case CommandKind::StepperStop: return count(1, 1, "D") && device(args[0], STEPPER_DEVICES_MAX - 1, "motor");
    case CommandKind::EncoderWatch:
        if (!count(1, 1, "D --pins A,B") || !device(args[0], ENCODERS_MAX - 1, "encoder")) return false;
        // --pins stores exactly two pins or fails, so another size means it was left out.
        if (c.pins.size() != 2) {
            error = name + " needs --pins A,B (the encoder's two pins)";
            return false;
        }
        return true;
    case CommandKind::SerialWrite:
    case CommandKind::SerialRead: {
        const bool write = c.kind == CommandKind::SerialWrite;
        if (args.empty()) {
            error = name + " needs PORT --baud B" + (write ? " TEXT (or --hex HEX)" : "");
            return false;
        }
        if (!device(args[0], SERIAL_HARDWARE_PORT_LAST, "serial port")) return false;
        // 0 cannot come from --baud, whose least value is 1.
        if (c.baud == 0) {
            error = name + " needs --baud B (the port's speed)";
            return false;
        }
        if (!write) return count(1, 1, "PORT --baud B [--for S] [--hex]");
        // parseHexBytes refuses an empty list, so data that is not empty means --hex was given,
        // and a word after the port would be a second source.
        if (!c.data.empty() && args.size() > 1) {
            error = name + " takes TEXT or --hex HEX, not both";
            return false;
        }
        if (c.data.empty()) {
            if (args.size() < 2) {
                error = name + " needs TEXT or --hex HEX";
                return false;
            }
            std::string text;
            // Puts single blanks between the words; blanks inside one word stay as they are. In a
            // script, a run of blanks between words therefore becomes one.
            for (size_t i = 1; i < args.size(); ++i) text += (i > 1 ? " " : "") + args[i];
            c.data.assign(text.begin(), text.end());
        }
        return true;
    }
    // parseCommand passes on only the kinds handled above. One added there without a case here
    // would fail with no error text.
    default: break;
    }
    return false;
}

}  // namespace

// Writes the form parseItem reads, with a small "a": a3 for an analog input, 13 for a pin.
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
    // Writes the operators parseCondition reads, so the text of a condition parses back to the
    // same one. AtMost is the last branch and needs no test of its own.
    const char* op = test == Test::Equal ? "=" : test == Test::Above ? ">" : test == Test::Below ? "<"
                   : test == Test::AtLeast ? ">=" : "<=";
    return item.name() + op + std::to_string(value);
}

// Ignores case; -1 stands for an unknown word, and parseCommand refuses what is below 0.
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
    // Starts from a fresh Command, so nothing of an earlier parse stays in one that is used again.
    // After a failure it may be partly filled.
    c = Command{};
    if (input.empty()) {
        error = "no command";
        return false;
    }
    const std::string name = lower(input[0]);
    static const char* const kinds[] = {"info",   "mode",    "set",     "pwm",    "servo",  "get",   "state",
                                        "watch",  "wait",    "sampling", "reset", "string", "i2c",   "onewire",
                                        "dht",    "stepper", "encoder", "serial", "report", "run",   "shell",
                                        "sleep"};
    // Has to come before the chain below, whose last branch takes whatever is left as Sleep. A
    // name added to the list but not to the chain would turn into sleep.
    if (std::find(std::begin(kinds), std::end(kinds), name) == std::end(kinds)) {
        error = "unknown command \"" + input[0] + "\" (info, mode, set, pwm, servo, get, state, watch, wait, " +
                "report, sampling, reset, string, i2c, onewire, dht, stepper, encoder, serial, run, shell)";
        return false;
    }
    // i2c starts as I2cScan whatever its subcommand; parseI2c sets the real kind. onewire,
    // stepper, encoder and serial fall to the last branch and get theirs from featureKind.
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
                       : name == "dht"      ? CommandKind::Dht
                       : name == "run"      ? CommandKind::Run
                       : name == "shell"    ? CommandKind::Shell
                       : name == "report"   ? CommandKind::Report
                                            : CommandKind::Sleep;
    if (name == "onewire" || name == "stepper" || name == "encoder" || name == "serial") {
        // Reads the words with the options still in them, so the subcommand must directly follow
        // the name: "encoder --pins 2,3 watch 0" fails on "--pins".
        if (!featureKind(input, kind, error)) return false;
    }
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
    // Set after the options, which work from the local kind.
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
        // 128 is one word for each pin from 0 to 127, and as a pin may not repeat, more could not
        // be valid.
        if (!needArgs(words, 1, 128, "PIN=VALUE ...", error)) return false;
        // The upper bounds are 1 for set, 180 for servo and 2097151 for pwm.
        const long high = kind == CommandKind::Set ? 1 : kind == CommandKind::Servo ? kLargestServoAngle : kLargestAnalogValue;
        const std::string form = kind == CommandKind::Set     ? "the value is 0 or 1"
                                 : kind == CommandKind::Servo ? "the angle is a whole number from 0 to 180"
                                                              : "the value is a whole number, 0 or more";
        for (size_t i = 1; i < words.size(); ++i) {
            PinValue pv;
            if (!parsePinValue(words[i], 0, high, form, pv, error)) return false;
            // Compares with the writes kept so far. A repeated pin is refused instead of letting
            // the later value win.
            for (const PinValue& before : c.writes)
                if (before.pin == pv.pin) return badWord(error, "pin named twice:", words[i], "once per pin");
            c.writes.push_back(pv);
        }
        return true;
    }
    case CommandKind::Get:
    case CommandKind::Watch: {
        // Unlike the writes above, an item named twice is kept twice, in the order given.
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
        // The upper bound is in practice no limit; it takes the place of a count that needArgs
        // insists on.
        if (!needArgs(words, 1, size_t(-1) / 2, "TEXT", error)) return false;
        std::string text;
        // On the command line the text may come as several words, joined here by single blanks.
        // From a script, scriptWords hands it over as one word with its inner blanks kept.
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
    case CommandKind::OneWireSearch:
    case CommandKind::OneWireTemp:
    case CommandKind::Dht:
    case CommandKind::StepperMove:
    case CommandKind::StepperTo:
    case CommandKind::StepperStop:
    case CommandKind::EncoderWatch:
    case CommandKind::SerialWrite:
    case CommandKind::SerialRead: return parseFeature(words, c, error);
    case CommandKind::Run:
        if (!needArgs(words, 1, 1, "FILE (or - for standard input)", error)) return false;
        // Kept as text; the file is not opened here, and "-" is stored like a name.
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
    // The carriage return counts as a blank because std::getline cuts at the newline only, so
    // lines ending in CR LF still carry it.
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        // A "#" starts a comment only where a word would start: "set 13=1 # on" gives two words,
        // while "a#b" stays one.
        if (i >= line.size() || line[i] == '#') break;
        size_t end = i;
        while (end < line.size() && !blank(line[end])) ++end;
        words.push_back(line.substr(i, end - i));
        i = end;
        // Checked after the first word only. The line "string  hi  # there " gives "string" and
        // "hi  # there": the "#" and the inner blanks belong to the text, the blanks around it do
        // not.
        if (words.size() == 1 && lower(words[0]) == "string") {
            // The text is the rest of the line as written.
            while (i < line.size() && blank(line[i])) ++i;
            size_t last = line.size();
            while (last > i && blank(line[last - 1])) --last;
            // A bare "string" adds no empty word, so parseCommand can report that TEXT is missing.
            if (last > i) words.push_back(line.substr(i, last - i));
            break;
        }
    }
    return words;
}

std::string joinWords(const std::vector<std::string>& words) {
    std::string line;
    // Adds no quotes, so a word with a blank inside it would be split again by scriptWords. Empty
    // words at the front leave no trace.
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
    return line;
}

bool parseScript(const std::string& text, std::vector<ScriptLine>& lines, std::string& error) {
    lines.clear();
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counts blank and comment lines too, so the number in an error is that of the line in the
        // script's text.
        ++number;
        const std::vector<std::string> words = scriptWords(line);
        if (words.empty()) continue;
        ScriptLine parsed;
        parsed.number = number;
        parsed.text = line;
        std::string why;
        // A string's text is one word: its options are not looked for.
        if (!parseCommand(words, CommandSource::Script, parsed.command, why)) {
            // The first bad line ends the parsing. lines then still holds the commands before it,
            // so a caller has to look at the result before using them.
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        lines.push_back(std::move(parsed));
    }
    // A script of blank lines and comments succeeds with an empty list.
    return true;
}
