// The probe's command line, in-process.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProbeOptions.h"

namespace {

// Calls parseProbeOptions inside the test process and checks the fields it fills in or the error
// it gives. parse() puts the program name in front, so {"--baud", "0"} arrives as three arguments,
// and returns the parser's verdict. The pointers in argv point into `args`, which is a copy and
// must not change once they are taken. No null pointer follows the last argument, so the parser
// has to go by the count.
bool parse(std::vector<std::string> args, ProbeOptions& options, std::string& error) {
    args.insert(args.begin(), "firmata-probe");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return parseProbeOptions(int(argv.size()), argv.data(), options, error);
}

TEST(ProbeOptions, DefaultsAskCom2AtTheMonitorsSpeedWithoutSettling) {
    ProbeOptions o;
    std::string error;
    ASSERT_TRUE(parse({}, o, error));
    EXPECT_EQ(o.device, "COM2");
    EXPECT_EQ(o.baud, 57600);
    // Only the sign is checked, so the default time-out can change without breaking this test.
    EXPECT_GT(o.timeoutSeconds, 0.0);
    EXPECT_EQ(o.watchSeconds, 0.0);
    EXPECT_FALSE(o.settle);
    EXPECT_FALSE(o.pins);
    EXPECT_FALSE(o.checkMonitor);
    EXPECT_FALSE(o.json);
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.record, "");
}

TEST(ProbeOptions, EveryOptionInAnyOrder) {
    ProbeOptions o;
    std::string error;
    // The device sits between options on purpose: --json takes no value, so the path after it must
    // be read as the device.
    ASSERT_TRUE(parse({"--watch", "2.5", "--json", "/dev/ttyACM0", "--pins", "--baud", "115200", "--settle",
                       "--check-monitor", "--timeout", "0.5", "--record", "probe.cap"},
                      o, error))
        << error;
    EXPECT_EQ(o.device, "/dev/ttyACM0");
    EXPECT_EQ(o.baud, 115200);
    EXPECT_DOUBLE_EQ(o.timeoutSeconds, 0.5);
    EXPECT_DOUBLE_EQ(o.watchSeconds, 2.5);
    EXPECT_TRUE(o.settle);
    EXPECT_TRUE(o.pins);
    EXPECT_TRUE(o.checkMonitor);
    EXPECT_TRUE(o.json);
    EXPECT_EQ(o.record, "probe.cap");
}

// The monitor's pin options name the set-up --check-monitor checks, with
// the monitor's defaults when absent.
TEST(ProbeOptions, CheckMonitorTakesTheMonitorsPinOptions) {
    ProbeOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--check-monitor"}, o, error)) << error;
    EXPECT_EQ(o.monitorSetup.outputPin, 48);
    EXPECT_EQ(o.monitorSetup.inputPin, 8);
    EXPECT_EQ(o.monitorSetup.servoPin, 0);
    EXPECT_EQ(o.monitorSetup.analogInputs, 8);

    ProbeOptions p;
    // --servo and --output come before --check-monitor here, so whether a pin option is allowed
    // can be decided only once the whole line has been read.
    ASSERT_TRUE(parse({"--servo", "20", "/dev/ttyACM0", "--output", "13", "--check-monitor", "--input", "2",
                       "--analog", "16"},
                      p, error))
        << error;
    EXPECT_EQ(p.device, "/dev/ttyACM0");
    EXPECT_EQ(p.monitorSetup.outputPin, 13);
    EXPECT_EQ(p.monitorSetup.inputPin, 2);
    EXPECT_EQ(p.monitorSetup.servoPin, 20);
    EXPECT_EQ(p.monitorSetup.analogInputs, 16);

    ProbeOptions q;
    ASSERT_TRUE(parse({"--check-monitor", "--servo", "none"}, q, error)) << error;
    EXPECT_EQ(q.monitorSetup.servoPin, MonitorSetup::NO_SERVO);

    // The monitor's own words for what it refuses.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"--servo", "9"}, "--servo names a pin of the monitor's set-up: it goes with --check-monitor"},
        {{"--check-monitor", "--output", "8"}, "pin 8 has two roles: --output and --input"},
        {{"--check-monitor", "--servo", "120"}, "bad value for --servo: \"120\" (a pin 0 to 119 or none)"},
        {{"--check-monitor", "--analog", "17"}, "bad value for --analog: \"17\""},
        {{"--check-monitor", "--input"}, "--input needs a value"},
    };
    // `error` still holds the previous message on each pass, so a refusal has to overwrite it to
    // match. The pin 8 case gives only --output: it clashes with the default input pin 8, so roles
    // are compared with the defaults in place.
    for (const auto& [args, message] : refused) {
        ProbeOptions r;
        EXPECT_FALSE(parse(args, r, error)) << args.back();
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

TEST(ProbeOptions, RefusesBadCommandLines) {
    // "nan" and "inf" are spellings that strtod accepts as numbers. A NaN makes every ordering
    // comparison false, so a check such as value <= 0 would not catch it.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"-x"},
        {"--baud"},                 // value missing
        {"--record"},
        {"--record", ""},
        {"--baud", "0"},
        {"--baud", "-9600"},
        {"--baud", "57600x"},       // trailing junk is not ignored
        {"--baud", "99999999999"},  // out of range, not wrapped
        {"--baud", "12345"},        // a speed the system does not offer
        {"--timeout", ""},
        {"--timeout", "0"},
        {"--timeout", "abc"},
        {"--timeout", "nan"},
        {"--timeout", "inf"},
        {"--watch", "-1"},
        {"--watch"},
        {"COM2", "COM3"},           // one device only
    };
    for (const auto& args : cases) {
        // Options and error are new for each case, so a message found below comes from this
        // command line.
        ProbeOptions o;
        std::string error;
        std::string shown;
        // The brackets make an empty argument visible: {"--record", ""} is shown as [--record][].
        for (const std::string& a : args) shown += "[" + a + "]";
        EXPECT_FALSE(parse(args, o, error)) << shown;
        EXPECT_FALSE(error.empty()) << shown;
    }
}

}  // namespace
