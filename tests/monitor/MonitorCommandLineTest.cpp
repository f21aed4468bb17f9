// The monitor's command line: firmata-monitor [DEVICE] [options].
// The parser case by case, then the real program's answers to bad usage
// and --help (both before any window is opened, so no display is needed).

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "MonitorOptions.h"
#include "MonitorProcess.h"
#include "testApp.h"

namespace {

// The flag ok decides which of the fields below are compared: device, baud and help for an
// accepted line, error for a refused one. The rest of a row is filler.
struct Case {
    std::vector<const char*> args;  // after the program name
    bool ok;
    std::string device;  // when ok
    int baud;            // when ok
    bool help;           // when ok
    std::string error;   // a part of the message, when not ok
};

// Rows that leave an option out pin its default, so the empty line must give COM2 at 57600. The
// row with "--record" and a name shows only that the option is accepted and leaves the other
// values alone; the name itself is compared in the last test.
const Case CASES[] = {
    {{}, true, "COM2", 57600, false, ""},
    {{"/dev/ttyACM0"}, true, "/dev/ttyACM0", 57600, false, ""},
    {{"ttyUSB0", "--baud", "115200"}, true, "ttyUSB0", 115200, false, ""},
    {{"--baud", "9600", "/tmp/x/board"}, true, "/tmp/x/board", 9600, false, ""},
    {{"-h"}, true, "COM2", 57600, true, ""},
    {{"--help", "/dev/ttyACM0"}, true, "/dev/ttyACM0", 57600, true, ""},
    {{"--baud"}, false, "", 0, false, "--baud needs a value"},
    {{"--baud", "fast"}, false, "", 0, false, "bad value for --baud: \"fast\""},
    {{"--baud", "9600x"}, false, "", 0, false, "bad value for --baud"},
    {{"--baud", "0"}, false, "", 0, false, "bad value for --baud"},
    {{"--baud", "-57600"}, false, "", 0, false, "bad value for --baud"},
    {{"--speed", "9600"}, false, "", 0, false, "unknown option --speed"},
    {{"/dev/ttyACM0", "/dev/ttyACM1"}, false, "", 0, false, "only one DEVICE"},
    {{""}, false, "", 0, false, "DEVICE is empty"},
    {{"/dev/ttyACM0", "--record", "s.cap"}, true, "/dev/ttyACM0", 57600, false, ""},
    {{"--record"}, false, "", 0, false, "--record needs a value"},
    {{"--record", ""}, false, "", 0, false, "--record needs a file name"},
};

// Parses `args` (after the program name) into `options`.
bool parse(const std::vector<const char*>& args, MonitorOptions& options, std::string& error) {
    // The parser gets the program name at index 0, as main would. Unlike main's argv, the vector
    // has no null pointer after the last argument, so the count passed with it is the only end
    // mark.
    std::vector<const char*> argv{"firmata-monitor"};
    argv.insert(argv.end(), args.begin(), args.end());
    return parseMonitorOptions(int(argv.size()), argv.data(), options, error);
}

// The quotes keep an empty argument visible in a failure trace: {""} gives args: "" while no
// arguments at all give just args:
std::string quoted(const std::vector<const char*>& args) {
    std::string where = "args:";
    for (const char* a : args) where += std::string(" \"") + a + "\"";
    return where;
}

}  // namespace

TEST(MonitorCommandLine, EachCaseParsesOrIsRefusedWithItsReason) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(quoted(c.args));
        // Options are built anew for each case; reused ones would carry a value from the row
        // before into a row that checks a default.
        MonitorOptions options;
        std::string error;
        // A wrong verdict ends the whole test here, since the branch below would then compare
        // filler fields. Later rows are not run in that case.
        ASSERT_EQ(parse(c.args, options, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(options.device, c.device);
            EXPECT_EQ(options.baud, c.baud);
            EXPECT_EQ(options.help, c.help);
        } else {
            // An empty expected part would be found in any message, so each refused row must name
            // some text.
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(MonitorCommandLine, TheProgramAnswersBadUsageWith64AndHelpWith0) {
    // The newline belongs to the expected text: the usage line has to end right after [--baud N].
    const std::string usageLine = "Usage: firmata-monitor [DEVICE] [--baud N]\n";
    struct Run {
        std::vector<std::string> args;
        int status;
        // Compared as the start of the output. Without a final newline it may stop short of the
        // line's end, as "only one DEVICE" does.
        std::string firstLine;
    };
    const Run runs[] = {
        {{"--baud", "fast"}, MONITOR_USAGE_ERROR, "firmata-monitor: bad value for --baud: \"fast\""},
        {{"--frobnicate"}, MONITOR_USAGE_ERROR, "firmata-monitor: unknown option --frobnicate\n"},
        {{"one", "two"}, MONITOR_USAGE_ERROR, "firmata-monitor: only one DEVICE"},
        {{"--help"}, 0, usageLine},
    };
    for (const Run& r : runs) {
        // front() needs at least one argument, so a run with an empty list cannot be added to this
        // table as it stands.
        SCOPED_TRACE(r.args.front());
        MonitorProcess monitor(FIRMATA_MONITOR, r.args);
        EXPECT_EQ(monitor.finish(std::chrono::seconds(10)), r.status);
        const std::string console = monitor.output();
        // rfind with position 0 can match only at the very start, so nothing may be printed ahead
        // of the expected line.
        EXPECT_EQ(console.rfind(r.firstLine, 0), 0u) << console;
        EXPECT_NE(console.find(usageLine), std::string::npos) << console;
        EXPECT_EQ(console.find("listing devices"), std::string::npos) << "no device was to be opened";
    }
}

namespace {

// The pin options: what each sets, or why it is refused.
struct PinCase {
    std::vector<const char*> args;
    bool ok;
    MonitorSetup setup;  // when ok
    std::string error;   // a part of the message, when not ok
};

// Begins with a default MonitorSetup and replaces four fields. All four parameters are plain ints,
// so a swapped pair would still compile; the order is output, input, servo, analog.
MonitorSetup pins(int output, int input, int servo, int analog) {
    MonitorSetup s;
    s.outputPin = output;
    s.inputPin = input;
    s.servoPin = servo;
    s.analogInputs = analog;
    return s;
}

// Roles not given keep their defaults and still count in the clash check: "--output 8" meets the
// default input 8, and "--input 0" the default servo 0. That is why the row with output 0 also
// moves the servo to 1. A clash names output before servo even when --servo came first.
const PinCase PIN_CASES[] = {
    {{}, true, pins(48, 8, 0, 8), ""},
    {{"--output", "13", "--input", "2", "--servo", "9", "--analog", "6"}, true, pins(13, 2, 9, 6), ""},
    {{"--servo", "none"}, true, pins(48, 8, MonitorSetup::NO_SERVO, 8), ""},
    {{"--output", "0", "--input", "119", "--servo", "1", "--analog", "0"}, true, pins(0, 119, 1, 0), ""},
    {{"--analog", "16", "/dev/ttyACM0"}, true, pins(48, 8, 0, 16), ""},
    {{"--output", "120"}, false, {}, "bad value for --output: \"120\" (a pin 0 to 119)"},
    {{"--input", "-1"}, false, {}, "bad value for --input: \"-1\""},
    {{"--servo", "nine"}, false, {}, "bad value for --servo: \"nine\" (a pin 0 to 119 or none)"},
    {{"--analog", "17"}, false, {}, "bad value for --analog: \"17\" (a number of analog inputs, 0 to 16)"},
    {{"--analog"}, false, {}, "--analog needs a value"},
    {{"--output", "8"}, false, {}, "pin 8 has two roles: --output and --input"},
    {{"--servo", "13", "--output", "13"}, false, {}, "pin 13 has two roles: --output and --servo"},
    {{"--input", "0"}, false, {}, "pin 0 has two roles: --input and --servo"},
};

}  // namespace

TEST(MonitorCommandLine, PinOptionsSetTheirRolesOrAreRefusedWithTheirReason) {
    for (const PinCase& c : PIN_CASES) {
        SCOPED_TRACE(quoted(c.args));
        MonitorOptions options;
        std::string error;
        // Stops at the first wrong verdict, because c.setup holds expected values only in accepted
        // rows.
        ASSERT_EQ(parse(c.args, options, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(options.setup.outputPin, c.setup.outputPin);
            EXPECT_EQ(options.setup.inputPin, c.setup.inputPin);
            EXPECT_EQ(options.setup.servoPin, c.setup.servoPin);
            EXPECT_EQ(options.setup.analogInputs, c.setup.analogInputs);
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

// --sampling MS: milliseconds the client can send, 1 to 16383; none by
// default.
TEST(MonitorCommandLine, SamplingTakesMillisecondsTheBoardCanBeSent) {
    struct SamplingCase {
        std::vector<const char*> args;
        bool ok;
        int samplingMs;     // when ok
        std::string error;  // a part of the message, when not ok
    };
    // Both ends of the range are tried from each side: 1 and 16383 pass, 0 and 16384 do not. Since
    // 0 is refused as a value, samplingMs 0 can only mean that no interval was asked for.
    const SamplingCase cases[] = {
        {{}, true, 0, ""},
        {{"--sampling", "100"}, true, 100, ""},
        {{"--sampling", "1", "/dev/ttyACM0"}, true, 1, ""},
        {{"--sampling", "16383"}, true, 16383, ""},
        {{"--sampling", "0"}, false, 0, "bad value for --sampling: \"0\" (milliseconds, 1 to 16383)"},
        {{"--sampling", "16384"}, false, 0, "bad value for --sampling: \"16384\""},
        {{"--sampling", "-19"}, false, 0, "bad value for --sampling"},
        {{"--sampling", "19ms"}, false, 0, "bad value for --sampling"},
        {{"--sampling"}, false, 0, "--sampling needs a value"},
    };
    for (const SamplingCase& c : cases) {
        SCOPED_TRACE(quoted(c.args));
        MonitorOptions options;
        std::string error;
        ASSERT_EQ(parse(c.args, options, error), c.ok) << error;
        if (c.ok) EXPECT_EQ(options.samplingMs, c.samplingMs);
        else EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }

    // The same refusal through the real program, to show that the parser's message reaches the
    // console ahead of the usage text and sets the exit status.
    MonitorProcess bad(FIRMATA_MONITOR, {"--sampling", "0"});
    EXPECT_EQ(bad.finish(std::chrono::seconds(10)), MONITOR_USAGE_ERROR);
    EXPECT_EQ(bad.output().rfind("firmata-monitor: bad value for --sampling: \"0\"", 0), 0u) << bad.output();
    EXPECT_NE(bad.output().find("Usage: firmata-monitor"), std::string::npos) << bad.output();
}

TEST(MonitorCommandLine, BadPinsExit64AndHelpNamesEveryOption) {
    // Pin 2 is valid for either role and no default uses it, so only the clash between the two
    // options can cause the refusal.
    MonitorProcess bad(FIRMATA_MONITOR, {"--output", "2", "--input", "2"});
    EXPECT_EQ(bad.finish(std::chrono::seconds(10)), MONITOR_USAGE_ERROR);
    EXPECT_EQ(bad.output().rfind("firmata-monitor: pin 2 has two roles", 0), 0u) << bad.output();
    EXPECT_NE(bad.output().find("Usage: firmata-monitor"), std::string::npos) << bad.output();

    MonitorProcess help(FIRMATA_MONITOR, {"--help"});
    EXPECT_EQ(help.finish(std::chrono::seconds(10)), 0);
    for (const char* option :
         {"--baud N", "--output PIN", "--input PIN", "--servo PIN|none", "--analog N", "--sampling MS"})
        EXPECT_NE(help.output().find(option), std::string::npos) << option;
}

// The window is 300 pixels high unless the column's rows need more: one row
// per analog input, the input's row and the servo's, 20 pixels apart from
// y = 20, with 20 pixels below the last.
TEST(MonitorCommandLine, TheWindowGrowsOnlyWhenTheRowsNeedIt) {
    // Ten rows put the last at y = 200, which needs 220 pixels, so the minimum of 300 holds.
    EXPECT_EQ(testApp::windowHeight(pins(48, 8, 0, 8)), 300);
    EXPECT_EQ(testApp::windowHeight(pins(48, 8, 0, 0)), 300);
    EXPECT_EQ(testApp::windowHeight(pins(48, 8, 0, 12)), 300);  // the servo row at 280
    // 13 inputs make 15 rows, the last at 300, and 20 below it gives 320.
    EXPECT_EQ(testApp::windowHeight(pins(48, 8, 0, 13)), 320);
    // Without a servo its row goes too, so 13 inputs make 14 rows and still fit; the 14th input is
    // the first to need more.
    EXPECT_EQ(testApp::windowHeight(pins(48, 8, MonitorSetup::NO_SERVO, 13)), 300);
    EXPECT_EQ(testApp::windowHeight(pins(48, 8, MonitorSetup::NO_SERVO, 14)), 320);
    // The most inputs the options accept: 18 rows, the last at 360, so 380.
    EXPECT_EQ(testApp::windowHeight(pins(48, 8, 0, 16)), 380);
}

TEST(MonitorCommandLine, ACaptureFileThatCannotBeCreatedStopsTheProgramWith73) {
    const char* argv[] = {"firmata-monitor", "--record", "s.cap"};
    MonitorOptions options;
    std::string error;
    ASSERT_TRUE(parseMonitorOptions(3, argv, options, error)) << error;
    EXPECT_EQ(options.record, "s.cap");

    // The directory must not exist on the test machine, so that creating the file fails whatever
    // rights the test runs with.
    MonitorProcess monitor(FIRMATA_MONITOR, {"/dev/null", "--record", "/nonexistent-dir/s.cap"});
    EXPECT_EQ(monitor.finish(std::chrono::seconds(10)), MONITOR_CAPTURE_ERROR);
    // The whole output is compared, not just its start, so a usage text or any further line would
    // fail the test. The reason after the path is the system's wording for a missing path.
    EXPECT_EQ(monitor.output(), "firmata-monitor: cannot create /nonexistent-dir/s.cap: No such file or directory\n");
}
