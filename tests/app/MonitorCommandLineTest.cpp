// The monitor's command line: firmata-monitor [DEVICE] [--baud N] [--record FILE] [--help].
// The parser case by case, then the real program's answers to bad usage
// and --help (both before any window is opened, so no display is needed).

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "MonitorOptions.h"
#include "MonitorProcess.h"

namespace {

// One command line and what the parser must make of it. Either the three result fields or the
// error text is compared, depending on ok, so the unused side just holds fillers.
struct Case {
    std::vector<const char*> args;  // after the program name
    bool ok;
    std::string device;  // when ok
    int baud;            // when ok
    bool help;           // when ok
    std::string error;   // a part of the message, when not ok
};

// The first row fixes the defaults, COM2 and 57600 baud. "9600x" starts with a good number and
// must still be refused, so the whole value has to parse. "-57600" must be taken as the value of
// --baud and not as another option. With --help the device after it is still read, so help does
// not cut parsing short.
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
    {{"--record"}, false, "", 0, false, "--record needs a file name"},
    {{"--record", ""}, false, "", 0, false, "--record needs a file name"},
};

}  // namespace

TEST(MonitorCommandLine, EachCaseParsesOrIsRefusedWithItsReason) {
    for (const Case& c : CASES) {
        std::vector<const char*> argv{"firmata-monitor"};
        // The parser gets a vector shaped like main()'s, with the program name at index 0.
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string where = "args:";
        for (const char* a : c.args) where += std::string(" \"") + a + "\"";
        // Names the arguments in any failure below, since all rows share the same assertions.
        SCOPED_TRACE(where);

        MonitorOptions options;
        std::string error;
        // A wrong verdict ends the whole test here, because the fields or the message checked next
        // would mean nothing.
        ASSERT_EQ(parseMonitorOptions(int(argv.size()), argv.data(), options, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(options.device, c.device);
            EXPECT_EQ(options.baud, c.baud);
            EXPECT_EQ(options.help, c.help);
        } else {
            // Only a part is looked for, so a message may say more than the table does.
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(MonitorCommandLine, TheProgramAnswersBadUsageWith64AndHelpWith0) {
    const std::string usageLine = "Usage: firmata-monitor [DEVICE] [--baud N] [--record FILE]\n";
    struct Run {
        std::vector<std::string> args;
        int status;
        // What the output must begin with. Entries that end in a newline pin the whole line, the
        // others only its start.
        std::string firstLine;
    };
    const Run runs[] = {
        {{"--baud", "fast"}, MONITOR_USAGE_ERROR, "firmata-monitor: bad value for --baud: \"fast\""},
        {{"--frobnicate"}, MONITOR_USAGE_ERROR, "firmata-monitor: unknown option --frobnicate\n"},
        {{"one", "two"}, MONITOR_USAGE_ERROR, "firmata-monitor: only one DEVICE"},
        {{"--help"}, 0, usageLine},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.args.front());
        MonitorProcess monitor(FIRMATA_MONITOR, r.args);
        // finish() gives -1 for a timeout or a death by signal, so a hang or a crash cannot match
        // an expected status.
        EXPECT_EQ(monitor.finish(std::chrono::seconds(10)), r.status);
        const std::string console = monitor.output();
        // rfind() with position 0 can match only at the start, which makes this a "starts with"
        // test.
        EXPECT_EQ(console.rfind(r.firstLine, 0), 0u) << console;
        // After an error the usage line follows the message; for --help it is the first line
        // itself.
        EXPECT_NE(console.find(usageLine), std::string::npos) << console;
        EXPECT_EQ(console.find("listing devices"), std::string::npos) << "no device was to be opened";
    }
}

TEST(MonitorCommandLine, ACaptureFileThatCannotBeCreatedStopsTheProgramWith73) {
    const char* argv[] = {"firmata-monitor", "--record", "s.cap"};
    MonitorOptions options;
    std::string error;
    ASSERT_TRUE(parseMonitorOptions(3, argv, options, error)) << error;
    EXPECT_EQ(options.record, "s.cap");

    MonitorProcess monitor(FIRMATA_MONITOR, {"/dev/null", "--record", "/nonexistent-dir/s.cap"});
    EXPECT_EQ(monitor.finish(std::chrono::seconds(10)), MONITOR_CAPTURE_ERROR);
    // Equality with the whole output also rules out a usage text or a device listing beside the
    // message.
    EXPECT_EQ(monitor.output(), "firmata-monitor: cannot create /nonexistent-dir/s.cap: No such file or directory\n");
}
