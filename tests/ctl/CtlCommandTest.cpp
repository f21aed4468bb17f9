// firmata-ctl's command line and script lines, in-process: what is taken,
// and the bad input that must be refused (one line) before anything is sent.

#include <gtest/gtest.h>

#include <firmata-client/firmataProtocol.h>

#include "Command.h"
#include "CtlOptions.h"

namespace {

// Puts the program's own name in front, as it stands in main's argv, so tests list just the words
// typed after it: two words given make a count of three. The raw pointers borrow from argv's
// strings, which live until the call returns.
bool parseLine(const std::vector<std::string>& argv, CtlOptions& options, std::string& error) {
    // Unlike main's argv, this array has no null pointer after its last entry, so parseCtlOptions
    // has to stop by the count it is given.
    std::vector<const char*> raw{"firmata-ctl"};
    for (const std::string& a : argv) raw.push_back(a.c_str());
    return parseCtlOptions(int(raw.size()), raw.data(), options, error);
}

// Parses a whole command line as main() does: the options, then the command.
bool parseAll(const std::vector<std::string>& argv, Command& command, std::string& error) {
    // The options are thrown away on return. A test that wants to look at them calls parseLine and
    // parseCommand itself.
    CtlOptions options;
    // The order matters: parseCommand works on the words parseLine left in options.command. On a
    // refusal here the error already holds the message and the command is left untouched.
    if (!parseLine(argv, options, error)) return false;
    // The source decides which commands are taken: sleep is refused on the command line, while run
    // and shell are refused in a script.
    return parseCommand(options.command, CommandSource::CommandLine, command, error);
}

// One refused command line. The argv leaves out the program's name, so an empty list stands for
// the program called with no arguments.
struct BadCase {
    std::vector<std::string> argv;
    std::string said;  // a part of the one-line message
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in BadCase's own namespace. Without it a failing case would be shown as raw bytes instead of the
// words typed.
void PrintTo(const BadCase& c, std::ostream* os) {
    for (const std::string& a : c.argv) *os << a << ' ';
}

// Adds no state of its own; it only ties the test body to the BadCase table through GetParam().
class CtlBadCommandLine : public ::testing::TestWithParam<BadCase> {};

TEST_P(CtlBadCommandLine, IsRefusedWithOneLineNamingTheFault) {
    Command command;
    std::string error;
    // EXPECT rather than ASSERT, so that the message is still checked and printed when a bad line
    // is wrongly taken.
    EXPECT_FALSE(parseAll(GetParam().argv, command, error));
    // A search for a part, so a case can leave out wording it does not care about. An empty said
    // would match every message and test nothing.
    EXPECT_NE(error.find(GetParam().said), std::string::npos) << error;
    // Even a newline at the very end fails here: the message has to come without one.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// Many rows sit just outside a limit: pin 128, servo 181, sampling 0 and 16384 around 1 to 16383,
// I2C address 0x80, byte 256, and 268435456 steps, which is 2 to the power 28. Others pin down
// where an option may stand: --count is refused with get, and also before the device even though
// watch follows. GoogleTest numbers the cases by position, so a row put in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CtlBadCommandLine,
    ::testing::Values(BadCase{{}, "no DEVICE"}, BadCase{{"/dev/ttyACM0"}, "no COMMAND"},
                      BadCase{{"/dev/ttyACM0", "frob"}, "unknown command \"frob\""},
                      BadCase{{"--bogus", "/dev/ttyACM0", "info"}, "unknown option --bogus"},
                      BadCase{{"/dev/ttyACM0", "info", "extra"}, "info takes only"},
                      BadCase{{"/dev/ttyACM0", "set"}, "set needs PIN=VALUE"},
                      BadCase{{"/dev/ttyACM0", "set", "13"}, "bad PIN=VALUE \"13\""},
                      BadCase{{"/dev/ttyACM0", "set", "13=2"}, "0 or 1"},
                      BadCase{{"/dev/ttyACM0", "set", "13=x"}, "bad PIN=VALUE"},
                      BadCase{{"/dev/ttyACM0", "set", "x=1"}, "the pin is a number"},
                      BadCase{{"/dev/ttyACM0", "set", "128=1"}, "the pin is a number"},
                      BadCase{{"/dev/ttyACM0", "set", "-1=1"}, "the pin is a number"},
                      BadCase{{"/dev/ttyACM0", "set", "13=1", "13=0"}, "pin named twice"},
                      BadCase{{"/dev/ttyACM0", "pwm", "9=-1"}, "0 or more"},
                      BadCase{{"/dev/ttyACM0", "servo", "9=181"}, "0 to 180"},
                      BadCase{{"/dev/ttyACM0", "mode", "8", "flying"}, "unknown mode \"flying\""},
                      BadCase{{"/dev/ttyACM0", "mode", "8"}, "mode needs PIN MODE"},
                      BadCase{{"/dev/ttyACM0", "get", "a16"}, "bad item \"a16\""},
                      BadCase{{"/dev/ttyACM0", "get", "b3"}, "bad item"},
                      BadCase{{"/dev/ttyACM0", "get"}, "get needs ITEM"},
                      BadCase{{"/dev/ttyACM0", "state", "a0"}, "bad pin \"a0\""},
                      BadCase{{"/dev/ttyACM0", "wait", "8>0"}, "a digital pin is tested with ="},
                      BadCase{{"/dev/ttyACM0", "wait", "8=3"}, "0 or 1"},
                      BadCase{{"/dev/ttyACM0", "wait", "a0~5"}, "bad condition"},
                      BadCase{{"/dev/ttyACM0", "wait", "a0>x"}, "bad condition"},
                      BadCase{{"/dev/ttyACM0", "watch", "a0", "--count", "0"}, "bad value for --count"},
                      BadCase{{"/dev/ttyACM0", "watch", "a0", "--for"}, "--for needs a value"},
                      BadCase{{"/dev/ttyACM0", "get", "a0", "--count", "3"}, "an option of watch"},
                      BadCase{{"/dev/ttyACM0", "get", "a0", "--wide"}, "unknown option --wide"},
                      BadCase{{"/dev/ttyACM0", "--board", "uno", "info"}, "unknown option --board"},
                      BadCase{{"/dev/ttyACM0", "set", "-v", "13=1"}, "unknown option -v"},
                      BadCase{{"--count", "3", "/dev/ttyACM0", "watch", "a0"}, "--count is an option of watch"},
                      BadCase{{"/dev/ttyACM0", "--timeout", "0", "info"}, "bad value for --timeout"},
                      BadCase{{"/dev/ttyACM0", "--timeout", "5x", "info"}, "bad value for --timeout"},
                      BadCase{{"/dev/ttyACM0", "--baud", "57601", "info"}, "no such line speed"},
                      BadCase{{"/dev/ttyACM0", "info", "--record"}, "--record needs a file name"},
                      BadCase{{"/dev/ttyACM0", "sampling", "0"}, "1 to 16383"},
                      BadCase{{"/dev/ttyACM0", "sampling", "16384"}, "1 to 16383"},
                      BadCase{{"/dev/ttyACM0", "string"}, "string needs TEXT"},
                      BadCase{{"/dev/ttyACM0", "i2c"}, "i2c needs scan, get, set, dump or stop"},
                      BadCase{{"/dev/ttyACM0", "i2c", "get", "0x80"}, "0x00 to 0x7F"},
                      BadCase{{"/dev/ttyACM0", "i2c", "set", "0x50", "0x10"}, "i2c set needs ADDR REG BYTE"},
                      BadCase{{"/dev/ttyACM0", "i2c", "set", "0x50", "0x10", "256"}, "bad byte"},
                      BadCase{{"/dev/ttyACM0", "i2c", "get", "0x50", "0", "33"}, "bad byte count"},
                      BadCase{{"/dev/ttyACM0", "i2c", "frob"}, "unknown i2c command"},
                      BadCase{{"/dev/ttyACM0", "sleep", "1"}, "sleep is a command of run scripts"},
                      BadCase{{"/dev/ttyACM0", "run"}, "run needs FILE"},
                      BadCase{{"/dev/ttyACM0", "onewire"}, "onewire needs search, temp"},
                      BadCase{{"/dev/ttyACM0", "onewire", "scan", "10"}, "unknown onewire command \"scan\""},
                      BadCase{{"/dev/ttyACM0", "onewire", "temp", "10", "28ff"}, "bad ROM \"28ff\""},
                      BadCase{{"/dev/ttyACM0", "onewire", "search", "128"}, "bad pin"},
                      BadCase{{"/dev/ttyACM0", "dht", "7", "--type", "21"}, "bad value for --type: \"21\" (11 or 22)"},
                      BadCase{{"/dev/ttyACM0", "dht", "7", "--speed", "5"}, "--speed is an option of stepper move"},
                      BadCase{{"/dev/ttyACM0", "stepper", "move", "0", "200", "--step", "6"}, "needs --step PIN and --dir PIN"},
                      BadCase{{"/dev/ttyACM0", "stepper", "move", "10", "200", "--step", "6", "--dir", "5"}, "bad motor"},
                      BadCase{{"/dev/ttyACM0", "stepper", "move", "0", "268435456", "--step", "6", "--dir", "5"},
                              "bad step count"},
                      BadCase{{"/dev/ttyACM0", "stepper", "to", "0", "1", "--step", "6", "--dir", "6"}, "three different pins"},
                      BadCase{{"/dev/ttyACM0", "stepper", "move", "0", "1", "--step", "6", "--dir", "5", "--speed", "0"},
                              "bad value for --speed"},
                      BadCase{{"/dev/ttyACM0", "stepper", "stop"}, "stepper stop needs D"},
                      BadCase{{"/dev/ttyACM0", "encoder", "watch", "0"}, "needs --pins A,B"},
                      BadCase{{"/dev/ttyACM0", "encoder", "watch", "5", "--pins", "2,3"}, "bad encoder"},
                      BadCase{{"/dev/ttyACM0", "encoder", "watch", "0", "--pins", "2,2"}, "two different pins"},
                      BadCase{{"/dev/ttyACM0", "serial", "write", "1", "hello"}, "needs --baud B"},
                      BadCase{{"/dev/ttyACM0", "serial", "write", "4", "--baud", "9600", "x"}, "bad serial port"},
                      BadCase{{"/dev/ttyACM0", "serial", "write", "1", "--baud", "9600"}, "needs TEXT or --hex HEX"},
                      BadCase{{"/dev/ttyACM0", "serial", "write", "1", "--baud", "9600", "--hex", "6"}, "bad value for --hex"},
                      BadCase{{"/dev/ttyACM0", "serial", "write", "1", "--baud", "9600", "--hex", "68", "x"}, "not both"},
                      BadCase{{"/dev/ttyACM0", "serial", "read", "1", "--baud", "0"}, "bad value for --baud"}));

// The same options object goes through both parses, so the second must replace the first one's
// command words: with "wait" and "8=1" still in front, the text checked at the end could not come
// out.
TEST(CtlCommandLine, OptionsStandAnywhereAndTheCommandKeepsItsWords) {
    CtlOptions options;
    std::string error;
    ASSERT_TRUE(parseLine({"/dev/pts/3", "wait", "8=1", "--timeout", "2.5", "--json"}, options, error)) << error;
    EXPECT_EQ(options.device, "/dev/pts/3");
    EXPECT_DOUBLE_EQ(options.timeoutSeconds, 2.5);
    EXPECT_TRUE(options.json);
    // The 2.5 has to go along with --timeout; left behind, it would be read as one more condition
    // to wait for. The extra parentheses keep the macro from splitting the braces at the comma.
    EXPECT_EQ(options.command, (std::vector<std::string>{"wait", "8=1"}));

    // After "--" nothing is an option: a text may start with dashes.
    ASSERT_TRUE(parseLine({"--baud", "115200", "/dev/pts/3", "string", "--", "--json", "x"}, options, error));
    EXPECT_EQ(options.baud, 115200);
    Command c;
    ASSERT_TRUE(parseCommand(options.command, CommandSource::CommandLine, c, error)) << error;
    // The "--" itself is dropped, and the words after it are joined with one space.
    EXPECT_EQ(c.text, "--json x");
}

// Parsing never opens the device, so a bare "d" will do for its name. One Command serves all the
// parses, so a new check should expect a value that no earlier parse here could have left behind.
TEST(CtlCommandLine, CommandsCarryWhatTheyName) {
    Command c;
    std::string error;
    ASSERT_TRUE(parseAll({"d", "set", "13=1", "12=0"}, c, error)) << error;
    // ASSERT, because the next lines index into the vector; a short one must end the test, not be
    // read past its end.
    ASSERT_EQ(c.writes.size(), 2u);
    EXPECT_EQ(c.writes[1].pin, 12);
    EXPECT_EQ(c.writes[1].value, 0);

    ASSERT_TRUE(parseAll({"d", "mode", "8", "PullUp"}, c, error)) << error;
    // Mode words are taken in any mix of capitals, here "PullUp".
    EXPECT_EQ(c.mode, MODE_PULLUP);

    ASSERT_TRUE(parseAll({"d", "get", "A3", "8"}, c, error)) << error;
    ASSERT_EQ(c.items.size(), 2u);
    EXPECT_TRUE(c.items[0].analog);
    // The name is given back in lower case whatever was typed, so A3 and a3 read the same in
    // output.
    EXPECT_EQ(c.items[0].name(), "a3");
    EXPECT_EQ(c.items[1].name(), "8");

    ASSERT_TRUE(parseAll({"d", "watch", "a0", "--count", "5", "--for", "0.5"}, c, error)) << error;
    // --count and --for may be given together, and both limits are kept.
    EXPECT_EQ(c.count, 5);
    EXPECT_DOUBLE_EQ(c.forSeconds, 0.5);

    ASSERT_TRUE(parseAll({"d", "i2c", "get", "0x50", "0x10", "4"}, c, error)) << error;
    EXPECT_EQ(c.kind, CommandKind::I2cGet);
    EXPECT_EQ(c.address, 0x50);
    EXPECT_EQ(c.reg, 0x10);
    EXPECT_EQ(c.byteCount, 4);
}

TEST(CtlCommandLine, FeatureCommandsCarryWhatTheyName) {
    Command c;
    std::string error;
    ASSERT_TRUE(parseAll({"d", "stepper", "move", "0", "-200", "--step", "6", "--dir", "5", "--enable", "7", "--speed",
                          "500", "--accel", "0"},
                         c, error))
        << error;
    EXPECT_EQ(c.kind, CommandKind::StepperMove);
    // A leading dash does not make an option of a negative number: -200 stays a step count, while
    // -v after a command is refused as unknown.
    EXPECT_EQ(c.steps, -200);
    EXPECT_EQ(c.stepPin, 6);
    EXPECT_EQ(c.dirPin, 5);
    EXPECT_EQ(c.enablePin, 7);
    EXPECT_DOUBLE_EQ(c.speed, 500);
    // Zero is a valid acceleration, although a --speed of 0 is refused.
    EXPECT_DOUBLE_EQ(c.acceleration, 0);

    // After the word serial, --baud is the port's; before it, the line's.
    CtlOptions options;
    ASSERT_TRUE(parseLine({"--baud", "115200", "d", "serial", "write", "1", "--baud", "9600", "hello", "world"}, options,
                          error))
        << error;
    EXPECT_EQ(options.baud, 115200);
    ASSERT_TRUE(parseCommand(options.command, CommandSource::CommandLine, c, error)) << error;
    EXPECT_EQ(c.kind, CommandKind::SerialWrite);
    EXPECT_EQ(c.device, 1);
    EXPECT_EQ(c.baud, 9600);
    // The text's words are joined with one space and kept as bytes, so they are turned back into a
    // string to compare.
    EXPECT_EQ(std::string(c.data.begin(), c.data.end()), "hello world");

    ASSERT_TRUE(parseAll({"d", "serial", "write", "2", "--baud", "9600", "--hex", "68:65 6C"}, c, error)) << error;
    // Colons and spaces may part the hex bytes, and capitals are fine. Each byte needs both
    // digits: a lone "6" is among the refused lines.
    EXPECT_EQ(c.data, (std::vector<unsigned char>{0x68, 0x65, 0x6C}));
    ASSERT_TRUE(parseAll({"d", "serial", "read", "3", "--baud", "300", "--hex", "--for", "2"}, c, error)) << error;
    // For read, --hex is a bare switch, so the --for after it must not be swallowed as its value;
    // for write, --hex takes the bytes.
    EXPECT_TRUE(c.hex);
    EXPECT_DOUBLE_EQ(c.forSeconds, 2);
    ASSERT_TRUE(parseAll({"d", "encoder", "watch", "4", "--pins", "18,19", "--count", "3"}, c, error)) << error;
    EXPECT_EQ(c.pins, (std::vector<int>{18, 19}));
    EXPECT_EQ(c.count, 3);
    ASSERT_TRUE(parseAll({"d", "onewire", "temp", "10", "28FF4C6E741603D0"}, c, error)) << error;
    // The ROM is kept in lower case. It takes all 16 hex digits; the short "28ff" is refused.
    EXPECT_EQ(c.rom, "28ff4c6e741603d0");
    ASSERT_TRUE(parseAll({"d", "dht", "7", "--type", "11"}, c, error)) << error;
    EXPECT_EQ(c.dhtType, 11);
    // In a script, the same words.
    std::vector<ScriptLine> lines;
    ASSERT_TRUE(parseScript("serial read 1 --baud 9600 --for 1 --timeout 2\nstepper stop 9\n", lines, error)) << error;
    EXPECT_EQ(lines[0].command.baud, 9600);
    // In a script, --timeout belongs to its own line and is kept in that Command, not in
    // CtlOptions.
    EXPECT_DOUBLE_EQ(lines[0].command.timeoutSeconds, 2);
    // 9 is the highest motor number taken; 10 is refused as a bad motor.
    EXPECT_EQ(lines[1].command.device, 9);
}

TEST(CtlConditions, HoldAsWritten) {
    Command c;
    std::string error;
    ASSERT_TRUE(parseAll({"d", "wait", "a0>600", "a1<100", "a2>=5", "a3<=5", "8=1"}, c, error)) << error;
    ASSERT_EQ(c.conditions.size(), 5u);
    // The limits are tried from both sides: > and < leave out the number itself, so 600 fails
    // a0>600 and 601 passes, while >= and <= let it in.
    EXPECT_FALSE(c.conditions[0].holds(600));
    EXPECT_TRUE(c.conditions[0].holds(601));
    EXPECT_TRUE(c.conditions[1].holds(99));
    EXPECT_FALSE(c.conditions[1].holds(100));
    EXPECT_TRUE(c.conditions[2].holds(5));
    EXPECT_TRUE(c.conditions[3].holds(5));
    EXPECT_FALSE(c.conditions[3].holds(6));
    EXPECT_TRUE(c.conditions[4].holds(1));
    EXPECT_FALSE(c.conditions[4].holds(0));
    // The value is compared with 1 exactly; a plain non-zero test would take -1 for a high pin.
    EXPECT_FALSE(c.conditions[4].holds(-1));  // no reading yet
    EXPECT_EQ(c.conditions[2].text(), "a2>=5");
}

TEST(CtlScript, CommentsBlankLinesSleepAndTextsAreTaken) {
    std::vector<ScriptLine> lines;
    std::string error;
    ASSERT_TRUE(parseScript("# set-up\n\nset 13=1   # the LED\nsleep 0.5\n  string  hello # world  \nwait 8=1 --timeout 2\n",
                            lines, error))
        << error;
    // Six lines give four entries: the comment and the blank line leave none, yet they still
    // count, so the first command has number 3.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].number, 3);
    EXPECT_EQ(lines[1].command.kind, CommandKind::Sleep);
    EXPECT_DOUBLE_EQ(lines[1].command.sleepSeconds, 0.5);
    // A # ends the set line above but is part of the text for string. Blanks around the text are
    // cut off.
    EXPECT_EQ(lines[2].command.text, "hello # world");
    EXPECT_DOUBLE_EQ(lines[3].command.timeoutSeconds, 2.0);
}

TEST(CtlScript, TheFirstBadLineIsNamedByItsNumber) {
    struct Case {
        std::string script;
        std::string said;
    };
    const Case cases[] = {
        {"set 13=1\nset 13=7\nset 14=1\n", "line 2: "},
        {"info\n\n# x\nfrob\n", "line 4: unknown command"},
        {"run other.script\n", "line 1: run is a command of the command line"},
        {"shell\n", "line 1: shell is a command of the command line"},
        {"sleep\n", "line 1: sleep needs S"},
        {"sleep -1\n", "line 1: bad time for sleep"},
    };
    for (const Case& c : cases) {
        // Made afresh for each script, so that a message from the case before cannot satisfy this
        // one.
        std::vector<ScriptLine> lines;
        std::string error;
        EXPECT_FALSE(parseScript(c.script, lines, error)) << c.script;
        // rfind with position 0 can match only at the very start, so this is a prefix test: the
        // line number has to open the message.
        EXPECT_EQ(error.rfind(c.said, 0), 0u) << c.script << " -> " << error;
    }
}

}  // namespace
