// firmata-mqtt's pieces in-process: the command line, the names it makes,
// the command topics and payloads it takes, the credentials file it
// accepts.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "CommandCheck.h"
#include "Credentials.h"
#include "MqttOptions.h"
#include "Topics.h"

namespace {

// Puts a program name in front of the words and hands them to parseMqttOptions as a C argument
// list, so the tests write only what a user types after the command: {"COM2"} arrives as two
// arguments. The pointers in argv point into words, this function's own copy, so they hold only
// until it returns. The insert must come before they are taken, because it moves the strings.
bool parse(std::vector<std::string> words, MqttOptions& options, std::string& error) {
    words.insert(words.begin(), "firmata-mqtt");
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    // No null pointer closes argv, so the count passed here is the only end of the list.
    return parseMqttOptions(int(argv.size()), argv.data(), options, error);
}

TEST(MqttOptions, DefaultsAndDerivedNames) {
    struct Case {
        std::string device;
        std::string name;
    };
    const Case table[] = {
        {"/dev/ttyACM0", "ttyACM0"},
        {"COM2", "COM2"},
        {"/dev/serial/by-id/usb-Board_1.0", "usb-Board_1-0"},
        {"tcp://host:2000", "host-2000"},
        {"tcp://192.168.1.7:3030", "192-168-1-7-3030"},
        {"tcp-listen://:3030", "3030"},
    };
    // Fresh options for each row, so a default checked below cannot be left over from the row
    // before.
    for (const Case& c : table) {
        MqttOptions options;
        std::string error;
        ASSERT_TRUE(parse({c.device}, options, error)) << error;
        EXPECT_EQ(options.name, c.name) << c.device;
        EXPECT_EQ(options.broker.host, "127.0.0.1");
        EXPECT_EQ(options.broker.port, 1883);
        EXPECT_EQ(options.prefix, "firmata");
        EXPECT_TRUE(options.discovery);
        EXPECT_EQ(options.discoveryPrefix, "homeassistant");
    }
}

// A repeated option adds to its list, and the lists come out sorted: "13,48" followed by "7" gives
// 7, 13, 48. Both ends of a range count, so "2-5" gives four pins. The number 2 stands under both
// --input and --analog here without counting as a clash.
TEST(MqttOptions, PinListsAndRanges) {
    MqttOptions options;
    std::string error;
    ASSERT_TRUE(parse({"COM2", "--output", "13,48", "--input", "2-5,9", "--analog", "0-2", "--output", "7"}, options, error))
        << error;
    EXPECT_EQ(options.roles.outputs, (std::vector<int>{7, 13, 48}));
    EXPECT_EQ(options.roles.inputs, (std::vector<int>{2, 3, 4, 5, 9}));
    EXPECT_EQ(options.roles.analog, (std::vector<int>{0, 1, 2}));
}

TEST(MqttOptions, BadCommandLinesAreRefused) {
    struct Case {
        std::vector<std::string> words;
        std::string error;
    };
    // Each row should fail for the one reason named beside it. The clash over pin 13 shows only
    // once "10-13" is spread into 10, 11, 12 and 13, so roles have to be compared after ranges are
    // expanded.
    const Case table[] = {
        {{}, "no DEVICE"},
        {{"COM2", "--output", "13,"}, "bad value for --output"},
        {{"COM2", "--output", "5-3"}, "bad value for --output"},
        {{"COM2", "--output", "120"}, "bad value for --output"},
        {{"COM2", "--output", " 13"}, "bad value for --output"},
        {{"COM2", "--analog", "16"}, "bad value for --analog"},
        {{"COM2", "--output", "13", "--input", "10-13"}, "pin 13 has two roles: --output and --input"},
        {{"COM2", "--name", "my board"}, "bad value for --name"},
        {{"COM2", "--prefix", "a/#"}, "bad value for --prefix"},
        {{"COM2", "--prefix", "a//b"}, "bad value for --prefix"},
        {{"COM2", "--broker", "http://x"}, "bad value for --broker"},
        {{"COM2", "--broker", "mqtt://host:0"}, "bad value for --broker"},
        {{"COM2", "--broker", "mqtt://:1883"}, "bad value for --broker"},
        {{"COM2", "--cafile", "/etc/ca.pem"}, "--cafile is for a TLS broker"},
        {{"COM2", "--discovery", "ha", "--no-discovery"}, "do not go together"},
        {{"COM2", "--password", "x"}, "credentials come only from --credentials FILE"},
        {{"COM2", "--sampling", "0"}, "bad value for --sampling"},
        {{"COM2", "--deadband", "0"}, "bad value for --deadband"},
        {{"COM2", "COM3"}, "one DEVICE only"},
        {{"COM2", "--baud", "12345"}, "no such line speed"},
        {{"COM2", "--record"}, "--record needs a file name"},
    };
    for (const Case& c : table) {
        MqttOptions options;
        std::string error;
        EXPECT_FALSE(parse(c.words, options, error));
        // Looks for a part of the message, which may say more around it. A line refused for some
        // other reason still fails here.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// The scheme decides both TLS and the port used when none is given: 1883 for mqtt, 8883 for mqtts.
// An IPv6 host needs brackets to keep its colons apart from the port's, and they are not part of
// the host: "[::1]:9883" gives "::1" and 9883.
TEST(MqttOptions, BrokerAddresses) {
    struct Case {
        std::string text;
        std::string host;
        int port;
        bool tls;
    };
    const Case table[] = {
        {"mqtt://broker", "broker", 1883, false},
        {"mqtt://10.0.0.2:1884", "10.0.0.2", 1884, false},
        {"mqtts://broker.lan", "broker.lan", 8883, true},
        {"mqtts://[::1]:9883", "::1", 9883, true},
    };
    for (const Case& c : table) {
        BrokerAddress a;
        std::string error;
        ASSERT_TRUE(parseBrokerAddress(c.text, a, error)) << c.text << ": " << error;
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.tls, c.tls);
    }
}

// The prefix itself holds a slash, so the device name is not at a fixed level of the topic. A pin
// has one spelling: "020" is refused although it would read as 20.
TEST(MqttTopics, CommandTopics) {
    const Topics topics("lab/firmata", "bench1");
    struct Case {
        std::string topic;
        bool ok;
        Topics::Kind kind;
        int pin;
    };
    // In the refused rows the kind and the pin are only fillers; the loop does not compare them.
    const Case table[] = {
        {"lab/firmata/bench1/digital/13/set", true, Topics::Kind::Digital, 13},
        {"lab/firmata/bench1/pwm/44/set", true, Topics::Kind::Pwm, 44},
        {"lab/firmata/bench1/servo/20/set", true, Topics::Kind::Servo, 20},
        {"lab/firmata/bench1/servo/020/set", false, Topics::Kind::Digital, -1},
        {"lab/firmata/bench1/digital/120/set", false, Topics::Kind::Digital, -1},
        {"lab/firmata/bench1/digital/x/set", false, Topics::Kind::Digital, -1},
        {"lab/firmata/bench1/analog/0/set", false, Topics::Kind::Digital, -1},
        {"lab/firmata/bench1/digital/13/14/set", false, Topics::Kind::Digital, -1},
        {"lab/firmata/other/digital/13/set", false, Topics::Kind::Digital, -1},
    };
    for (const Case& c : table) {
        Topics::Command command;
        std::string why;
        EXPECT_EQ(topics.parseCommand(c.topic, command, why), c.ok) << c.topic;
        if (c.ok) {
            EXPECT_EQ(command.kind, c.kind);
            EXPECT_EQ(command.pin, c.pin);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
}

// A command must pass two checks: the pin has the role the topic names, and the payload suits that
// role. "1" is good for pin 13 but refused for pin 8, an input, and pin 13 takes no PWM value
// because it is only an output.
TEST(MqttCommands, PayloadsAreChecked) {
    PinRoles roles;
    roles.outputs = {13};
    roles.pwm = {44};
    roles.servos = {20};
    roles.inputs = {8};
    // A 10-bit PWM pin.
    const PwmMaximum maximum = [](int) { return 1023; };
    struct Case {
        Topics::Kind kind;
        int pin;
        std::string payload;
        bool ok;
        int value;
    };
    // The edges are tested from both sides: 1023 passes and 1024 does not, 180 passes and 181 does
    // not. "1e2" would be 100 to a floating-point reader, so its refusal shows that only plain
    // digits count.
    const Case table[] = {
        {Topics::Kind::Digital, 13, "ON", true, 1},   {Topics::Kind::Digital, 13, "OFF", true, 0},
        {Topics::Kind::Digital, 13, "1", true, 1},    {Topics::Kind::Digital, 13, "0", true, 0},
        {Topics::Kind::Digital, 13, "on", false, 0},  {Topics::Kind::Digital, 13, "2", false, 0},
        {Topics::Kind::Digital, 13, "", false, 0},    {Topics::Kind::Digital, 8, "1", false, 0},
        {Topics::Kind::Pwm, 44, "1023", true, 1023},  {Topics::Kind::Pwm, 44, "1024", false, 0},
        {Topics::Kind::Pwm, 44, "-1", false, 0},      {Topics::Kind::Pwm, 44, "1e2", false, 0},
        {Topics::Kind::Pwm, 13, "5", false, 0},       {Topics::Kind::Servo, 20, "180", true, 180},
        {Topics::Kind::Servo, 20, "181", false, 0},   {Topics::Kind::Servo, 20, " 90", false, 0},
        {Topics::Kind::Servo, 44, "90", false, 0},
    };
    for (const Case& c : table) {
        const CheckedCommand checked = checkCommand({c.kind, c.pin}, c.payload, roles, maximum);
        EXPECT_EQ(checked.ok, c.ok) << c.pin << " \"" << c.payload << "\"";
        if (c.ok) EXPECT_EQ(checked.value, c.value);
        else EXPECT_FALSE(checked.why.empty());
    }
}

// Gives each test its own temporary file, since GoogleTest builds a new fixture object for every
// test.
class CredentialsFile : public ::testing::Test {
protected:
    std::string path;
    void SetUp() override {
        // mkstemp writes the final name over the X's, so this has to be a writable array. It also
        // opens the file; that descriptor is closed at once because write() opens the file again
        // by name.
        char name[] = "/tmp/firmata-mqtt-credentials-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        ::close(fd);
        path = name;
    }
    void TearDown() override { std::remove(path.c_str()); }
    // The unnamed stream is destroyed at the end of its statement, so the text is in the file
    // before the mode changes. chmod is needed because rewriting an existing file keeps its old
    // mode, and unlike creation it ignores the umask.
    void write(const std::string& text, mode_t mode) {
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
    }
};

TEST_F(CredentialsFile, PrivateFileIsRead) {
    // The carriage return must not end up in the user name, while the space inside the password
    // must survive.
    write("bridge\r\np@ss word\n", 0600);
    Credentials c;
    std::string error;
    ASSERT_TRUE(readCredentials(path, c, error)) << error;
    EXPECT_EQ(c.user, "bridge");
    EXPECT_EQ(c.password, "p@ss word");
}

TEST_F(CredentialsFile, FilesOpenToOthersOrEmptyAreRefused) {
    struct Case {
        std::string text;
        mode_t mode;
        std::string error;
    };
    // Access for the group alone (0640) is enough to be refused, and so is write access for others
    // without read (0602). The last row has a private mode, so only its empty first line can cause
    // the refusal. Every mode keeps the owner's write bit, which lets the next row rewrite the
    // same file.
    const Case table[] = {
        {"bridge\nsecret\n", 0644, "may be read by others (mode 0644)"},
        {"bridge\nsecret\n", 0640, "may be read by others (mode 0640)"},
        {"bridge\nsecret\n", 0602, "may be read by others"},
        {"\nsecret\n", 0600, "no user name"},
    };
    for (const Case& c : table) {
        write(c.text, c.mode);
        Credentials out;
        std::string error;
        EXPECT_FALSE(readCredentials(path, out, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // A message must not quote the password. Every row's text contains "secret", so this
        // search means something in each.
        EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    }
}

}  // namespace
