// The probe's command line, in-process.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProbeOptions.h"

namespace {

// Taking args by value lets the program name go in front without touching the caller's list; the
// tests pass only what follows it.
bool parse(std::vector<std::string> args, ProbeOptions& options, std::string& error) {
    args.insert(args.begin(), "firmata-probe");
    std::vector<const char*> argv;
    // The pointers borrow from the strings in args, so the loop variable must stay a reference and
    // args must not change until the parser returns.
    for (const std::string& a : args) argv.push_back(a.c_str());
    // No null pointer ends argv, so the count is the only bound: {"--baud"} arrives as a count of
    // 2, with nothing readable at index 2.
    return parseProbeOptions(int(argv.size()), argv.data(), options, error);
}

TEST(ProbeOptions, DefaultsAskCom2AtTheMonitorsSpeedWithoutSettling) {
    ProbeOptions o;
    std::string error;
    ASSERT_TRUE(parse({}, o, error));
    EXPECT_EQ(o.device, "COM2");
    EXPECT_EQ(o.baud, 57600);
    // Only the sign is pinned, so the default time-out can change without breaking this test.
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
    // The device stands between options, so 2.5 has to be consumed as the value of --watch and not
    // taken for the device.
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

TEST(ProbeOptions, RefusesBadCommandLines) {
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
        // Fresh for each case, so a message left by an earlier one cannot satisfy the check for a
        // non-empty error.
        ProbeOptions o;
        std::string error;
        std::string shown;
        // Brackets keep empty arguments visible: {"--record", ""} shows as [--record][].
        for (const std::string& a : args) shown += "[" + a + "]";
        EXPECT_FALSE(parse(args, o, error)) << shown;
        EXPECT_FALSE(error.empty()) << shown;
    }
}

}  // namespace
