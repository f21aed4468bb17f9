// firmata-mqtt against a real broker and the simulated board: what a
// subscriber sees, what reaches the board's line, and the faults.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>

#include <sys/stat.h>

#include <firmata-client/version.h>

#include "LoopbackSocket.h"
#include "MqttHarness.h"
#include "RunProgram.h"
#include "SimHarness.h"
#include "TempFile.h"

namespace {

using Json = nlohmann::json;

const std::string BASE = "firmata/bench";

// The pins of the issue's check: output 13, input 8, analog input 0, PWM 44,
// servo 20.
std::vector<std::string> bridgeArgs(const std::string& device, const Broker& broker) {
    return {device, "--broker", broker.url(), "--name", "bench", "--output", "13", "--input", "8",
            "--analog", "0", "--pwm", "44", "--servo", "20"};
}

class MqttBridge : public ::testing::Test {
protected:
    Broker broker;
    // Pin 8 toggles every 300 ms while it is an input that reports.
    SimProcess sim{{"--trace-bytes", "--toggle", "300"}};
    std::unique_ptr<MqttWatch> watch;
    std::unique_ptr<BridgeProcess> bridge;

    void SetUp() override {
        watch = std::make_unique<MqttWatch>(broker.port());
        bridge = std::make_unique<BridgeProcess>(bridgeArgs(sim.slavePath(), broker));
        ASSERT_TRUE(watch->waitFor(BASE + "/status", "online", 10000)) << bridge->log();
        // The last of the descriptions that follow: the broker holds them
        // all once it is here.
        ASSERT_TRUE(watch->waitFor("homeassistant/number/bench/servo_20/config", "", 5000)) << bridge->log();
        // The set-up's last message, analog input 0 switched on, as the
        // board printed it.
        ASSERT_FALSE(sim.waitLine("[C0 01]").empty());
    }
};

// The discovery config of one pin, as a fresh subscriber gets it.
Json config(MqttWatch& watch, const std::string& topic) {
    const auto message = watch.waitFor(topic, "", 5000);
    if (!message) return Json();
    EXPECT_TRUE(message->retained) << topic;
    return Json::parse(message->payload);
}

TEST_F(MqttBridge, OnlineBoardAndDiscoveryAreRetained) {
    MqttWatch fresh(broker.port());
    const auto status = fresh.waitFor(BASE + "/status", "", 5000);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->payload, "online");
    EXPECT_TRUE(status->retained);
    const auto board = fresh.waitFor(BASE + "/board", "", 5000);
    ASSERT_TRUE(board);
    EXPECT_TRUE(board->retained);
    const Json b = Json::parse(board->payload);
    EXPECT_EQ(b["device"], sim.slavePath());
    EXPECT_EQ(b["firmware"]["name"], "firmata-board-sim");
    EXPECT_EQ(b["firmware"]["version"], "2.5");
    EXPECT_EQ(b["protocol"], "2.5");
    EXPECT_EQ(b["pins"], 70);
    EXPECT_EQ(b["roles"]["output"], Json::array({13}));
    EXPECT_EQ(b["roles"]["servo"], Json::array({20}));

    struct Expected {
        std::string component;
        std::string object;
        std::string state;
        bool command;
    };
    const Expected table[] = {
        {"switch", "digital_13", BASE + "/digital/13", true},
        {"binary_sensor", "digital_8", BASE + "/digital/8", false},
        {"sensor", "analog_0", BASE + "/analog/0", false},
        {"number", "pwm_44", BASE + "/pwm/44", true},
        {"number", "servo_20", BASE + "/servo/20", true},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.object);
        const Json c = config(fresh, "homeassistant/" + e.component + "/bench/" + e.object + "/config");
        ASSERT_TRUE(c.is_object());
        EXPECT_EQ(c["unique_id"], "firmata_bench_" + e.object);
        EXPECT_EQ(c["state_topic"], e.state);
        if (e.command)
            EXPECT_EQ(c["command_topic"], e.state + "/set");
        else
            EXPECT_FALSE(c.contains("command_topic"));
        EXPECT_EQ(c["availability_topic"], BASE + "/status");
        EXPECT_EQ(c["availability_template"], "{{ 'online' if value == 'online' else 'offline' }}");
        EXPECT_EQ(c["device"]["identifiers"], Json::array({"firmata_bench"}));
        EXPECT_EQ(c["device"]["model"], "firmata-board-sim");
        EXPECT_EQ(c["device"]["sw_version"], "2.5");
    }
    const Json pwm = config(fresh, "homeassistant/number/bench/pwm_44/config");
    EXPECT_EQ(pwm["max"], 255);
    const Json servo = config(fresh, "homeassistant/number/bench/servo_20/config");
    EXPECT_EQ(servo["max"], 180);
    const Json sw = config(fresh, "homeassistant/switch/bench/digital_13/config");
    EXPECT_EQ(sw["state_on"], "1");
    EXPECT_EQ(sw["payload_on"], "1");
}

TEST_F(MqttBridge, CommandsReachTheBoardsLine) {
    watch->publish(BASE + "/digital/13/set", "ON");
    EXPECT_FALSE(sim.waitLine("(pin 13 high)").empty());
    EXPECT_TRUE(watch->waitFor(BASE + "/digital/13", "1", 5000));
    watch->publish(BASE + "/servo/20/set", "30");
    EXPECT_FALSE(sim.waitLine("servo 20 = 30 (853 us)").empty());
    EXPECT_TRUE(watch->waitFor(BASE + "/servo/20", "30", 5000));
    watch->publish(BASE + "/pwm/44/set", "200");
    EXPECT_FALSE(sim.waitLine("[F0 6F 2C 48 01 F7]").empty());
    watch->publish(BASE + "/digital/13/set", "0");
    EXPECT_FALSE(sim.waitLine("(pin 13 low)").empty());
}

TEST_F(MqttBridge, InputChangesAndReadingsArePublished) {
    const size_t from = watch->count();
    EXPECT_TRUE(watch->waitFor(BASE + "/digital/8", "1", 5000, from));
    EXPECT_TRUE(watch->waitFor(BASE + "/digital/8", "0", 5000, from));
    // The simulated inputs are waves: readings change all the time.
    const auto first = watch->waitFor(BASE + "/analog/0", "", 5000, from);
    ASSERT_TRUE(first);
    EXPECT_TRUE(watch->waitFor([&](const MqttWatch::Message& m) {
        return m.topic == BASE + "/analog/0" && m.payload != first->payload;
    }, 5000, from));
}

TEST_F(MqttBridge, RefusedCommandsGoToErrorAndSendNothing) {
    struct Refusal {
        std::string topic;
        std::string payload;
        std::string why;
    };
    const Refusal table[] = {
        {"digital/13/set", "banana", "not 0, 1, ON or OFF"},
        {"pwm/44/set", "999", "out of range: 0 to 255"},
        {"servo/20/set", "181", "out of range: 0 to 180"},
        {"servo/20/set", "-5", "not a whole angle"},
        {"digital/8/set", "1", "pin 8 is no output here"},
        {"digital/14/set", "1", "pin 14 is no output here"},
        {"pwm/13/set", "10", "pin 13 is no PWM output here"},
        {"analog/0/set", "5", "no such command: analog"},
        {"digital/200/set", "1", "no such pin: 200"},
    };
    const size_t simFrom = sim.lines().size();
    for (const Refusal& r : table) {
        SCOPED_TRACE(r.topic + " " + r.payload);
        const size_t from = watch->count();
        watch->publish(BASE + "/" + r.topic, r.payload);
        const auto error = watch->waitFor(BASE + "/error", "", 5000, from);
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->retained);
        EXPECT_NE(error->payload.find(BASE + "/" + r.topic + " \"" + r.payload + "\""), std::string::npos) << error->payload;
        EXPECT_NE(error->payload.find(r.why), std::string::npos) << error->payload;
    }
    // One good command after them: the only bytes on the line since are its
    // own (and the handshake's version requests, F9).
    watch->publish(BASE + "/digital/13/set", "1");
    ASSERT_FALSE(sim.waitLine("(pin 13 high)").empty());
    std::vector<uint8_t> sent = tracedBytes(sim.lines(), simFrom);
    sent.erase(std::remove(sent.begin(), sent.end(), uint8_t(0xF9)), sent.end());
    EXPECT_EQ(hexText(sent), "91 20 00");
    EXPECT_NE(bridge->log().find("refused"), std::string::npos);
}

TEST_F(MqttBridge, FrozenBoardIsSilentThenOnlineAgain) {
    const size_t from = watch->count();
    sim.signal(SIGSTOP);
    const auto silent = watch->waitFor(BASE + "/status", "silent", 5000, from);
    sim.signal(SIGCONT);
    ASSERT_TRUE(silent) << bridge->log();
    EXPECT_TRUE(watch->waitFor(BASE + "/status", "online", 5000, from));
}

TEST_F(MqttBridge, KilledBridgeLeavesTheWillsOffline) {
    watch->publish(BASE + "/digital/13/set", "1");
    ASSERT_TRUE(watch->waitFor(BASE + "/digital/13", "1", 5000));
    bridge->process().stop(SIGKILL, 5000);
    MqttWatch fresh(broker.port(), BASE + "/status");
    const auto status = fresh.waitFor([](const MqttWatch::Message& m) { return m.payload == "offline"; }, 5000);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->retained);
}

TEST_F(MqttBridge, StoppedBridgeSaysOfflineItself) {
    const size_t from = watch->count();
    EXPECT_TRUE(bridge->process().stop(SIGTERM, 5000));
    EXPECT_EQ(bridge->process().exitCode(), 0);
    EXPECT_TRUE(watch->waitFor(BASE + "/status", "offline", 5000, from));
}

TEST_F(MqttBridge, RestartedBrokerGetsEverythingAgain) {
    watch->publish(BASE + "/digital/13/set", "1");
    ASSERT_TRUE(watch->waitFor(BASE + "/digital/13", "1", 5000));
    watch.reset();
    broker.stop();
    broker.start();
    // Nothing persisted: all that a new subscriber finds was published again.
    MqttWatch fresh(broker.port());
    const auto retained = [&](const std::string& topic, const std::string& payload) {
        return fresh.waitFor([&](const MqttWatch::Message& m) {
            return m.topic == topic && (payload.empty() || m.payload == payload) && m.retained;
        }, 10000).has_value();
    };
    // A new subscriber may have come before the bridge: then it gets the
    // messages live. Wait for the bridge, then look again.
    ASSERT_TRUE(fresh.waitFor(BASE + "/status", "online", 10000));
    MqttWatch late(broker.port());
    const auto lateRetained = [&](const std::string& topic, const std::string& payload) {
        return late.waitFor([&](const MqttWatch::Message& m) {
            return m.topic == topic && (payload.empty() || m.payload == payload) && m.retained;
        }, 5000).has_value();
    };
    (void)retained;
    EXPECT_TRUE(lateRetained(BASE + "/status", "online"));
    EXPECT_TRUE(lateRetained(BASE + "/board", ""));
    EXPECT_TRUE(lateRetained(BASE + "/digital/13", "1"));
    EXPECT_TRUE(lateRetained("homeassistant/switch/bench/digital_13/config", ""));
    EXPECT_TRUE(lateRetained("homeassistant/number/bench/servo_20/config", ""));
}

TEST_F(MqttBridge, HomeAssistantStartingAgainGetsTheConfigsAgain) {
    const size_t from = watch->count();
    watch->publish("homeassistant/status", "online");
    EXPECT_TRUE(watch->waitFor("homeassistant/switch/bench/digital_13/config", "", 5000, from));
    EXPECT_TRUE(watch->waitFor("homeassistant/sensor/bench/analog_0/config", "", 5000, from));
}

// While the broker is away the readings go on: what reaches it after is the
// newest state, not a backlog of everything it missed.
TEST_F(MqttBridge, ReadingsWhileTheBrokerIsAwayAreNotQueued) {
    watch.reset();
    broker.stop();
    // About 100 readings of analog input 0 at the board's 19 ms.
    ::usleep(2000000);
    broker.start();
    // Subscribed before the bridge is back (it tries again 1 s after the
    // loss at the earliest, then 2 s later).
    MqttWatch back(broker.port(), BASE + "/analog/0");
    const auto first = back.waitFor(BASE + "/analog/0", "", 10000);
    ASSERT_TRUE(first);
    back.pump(100);
    size_t burst = 0;
    for (const auto& m : back.messages())
        if (m.at - first->at <= std::chrono::milliseconds(100)) ++burst;
    // The newest state and the readings of 100 ms (about 5): far from 100.
    EXPECT_LE(burst, 20u);
}

// --deadband and --min-interval thin out the readings.
TEST(MqttBridgeReadings, DeadbandAndMinimumInterval) {
    Broker broker;
    SimProcess sim({});
    MqttWatch watch(broker.port(), BASE + "/analog/0");
    BridgeProcess bridge({sim.slavePath(), "--broker", broker.url(), "--name", "bench", "--analog", "0",
                          "--deadband", "40", "--min-interval", "200"});
    ASSERT_TRUE(watch.waitFor(BASE + "/analog/0", "", 10000)) << bridge.log();
    watch.pump(2500);
    std::vector<MqttWatch::Message> live;
    for (const auto& m : watch.messages())
        if (!m.retained) live.push_back(m);
    ASSERT_GE(live.size(), 4u);  // the wave moves by far more than 40 in 2.5 s
    for (size_t i = 1; i < live.size(); ++i) {
        EXPECT_GE(std::abs(std::stoi(live[i].payload) - std::stoi(live[i - 1].payload)), 40);
        // The bridge's clock counts whole milliseconds.
        EXPECT_GE(msBetween(live[i - 1].at, live[i].at), 190.0);
    }
}

// A board that goes away and comes back on the same path: offline, then
// set up again with the output it was last told.
TEST(MqttBridgeBoard, UnpluggedBoardIsOfflineAndSetUpAgainOnReturn) {
    Broker broker;
    const std::string link = broker.folder() + "/board";
    auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--link", link});
    MqttWatch watch(broker.port());
    BridgeProcess bridge({link, "--broker", broker.url(), "--name", "bench", "--output", "13"});
    ASSERT_TRUE(watch.waitFor(BASE + "/status", "online", 10000)) << bridge.log();
    watch.publish(BASE + "/digital/13/set", "1");
    ASSERT_FALSE(sim->waitLine("(pin 13 high)").empty());
    const size_t from = watch.count();
    sim.reset();
    EXPECT_TRUE(watch.waitFor(BASE + "/status", "offline", 5000, from)) << bridge.log();
    SimProcess again({"--link", link});
    EXPECT_TRUE(watch.waitFor(BASE + "/status", "online", 10000, from)) << bridge.log();
    // The new board starts with every output low: the bridge writes 13 high.
    EXPECT_FALSE(again.waitLine("(pin 13 high)").empty());
}

// A board that announces itself again, unasked, has restarted: its pins
// are set up again and the commanded output written again.
TEST(MqttBridgeBoard, RestartedBoardIsSetUpAgain) {
    Broker broker;
    // Two seconds into the session the board announces itself as after a
    // reset (version and firmware report).
    TempFile script("2000 F9 02 05\n2000 F0 79 02 05 41 00 F7\n");
    SimProcess sim({"--live-script", script.path});
    MqttWatch watch(broker.port());
    BridgeProcess bridge({sim.slavePath(), "--broker", broker.url(), "--name", "bench", "--output", "13"});
    ASSERT_TRUE(watch.waitFor(BASE + "/status", "online", 10000)) << bridge.log();
    watch.publish(BASE + "/digital/13/set", "1");
    ASSERT_FALSE(sim.waitLine("(pin 13 high)").empty());
    EXPECT_FALSE(sim.waitLine("(pin 13 high)", 5000).empty()) << bridge.log();
    EXPECT_TRUE(bridge.waitLog("has restarted")) << bridge.log();
    EXPECT_TRUE(bridge.waitLog("pins set up again")) << bridge.log();
}

// A bridge started again keeps the level the board holds.
TEST(MqttBridgeBoard, OutputKeepsTheBoardsLevelAtStart) {
    Broker broker;
    SimProcess sim({"--running", "--trace-bytes"});
    MqttWatch watch(broker.port());
    {
        BridgeProcess first({sim.slavePath(), "--broker", broker.url(), "--name", "bench", "--output", "13"});
        ASSERT_TRUE(watch.waitFor(BASE + "/status", "online", 10000)) << first.log();
        watch.publish(BASE + "/digital/13/set", "1");
        ASSERT_FALSE(sim.waitLine("(pin 13 high)").empty());
    }
    const size_t simFrom = sim.lines().size();
    const size_t from = watch.count();
    BridgeProcess second({sim.slavePath(), "--broker", broker.url(), "--name", "bench", "--output", "13"});
    ASSERT_TRUE(watch.waitFor(BASE + "/status", "online", 10000, from)) << second.log();
    EXPECT_TRUE(watch.waitFor(BASE + "/digital/13", "1", 5000, from));
    for (size_t i = simFrom; i < sim.lines().size(); ++i) EXPECT_EQ(sim.lines()[i].find("(pin 13 low)"), std::string::npos);
}

// A pin that cannot take its role ends the bridge before anything is set,
// with the other programs' status and words.
TEST(MqttBridgeBoard, PinsThatCannotTakeTheirRolesEndWithStatus4) {
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const Case table[] = {
        {{"--pwm", "22"}, "pin 22 cannot be PWM: it lists INPUT, "},
        {{"--output", "13", "--input", "1"}, "pin 1 cannot be INPUT: it lists SERIAL only"},
        {{"--servo", "80"}, "the board has no pin 80 (its pins are 0 to 69)"},
        {{"--analog", "0,15", "--output", "2"}, ""},  // fits: stopped below
    };
    SimProcess sim({"--trace-bytes"});
    const std::string broker = "mqtt://127.0.0.1:" + std::to_string(freeLoopbackPort());
    for (const Case& c : table) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {sim.slavePath(), "--broker", broker};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const size_t from = sim.lines().size();
        BridgeProcess bridge(args);
        if (c.message.empty()) {
            // The pins fit: the bridge serves the board until it is stopped.
            EXPECT_EQ(bridge.waitExit(3000), -1) << bridge.log();
            EXPECT_TRUE(bridge.process().stop(SIGTERM, 5000));
            continue;
        }
        EXPECT_EQ(bridge.waitExit(10000), 4);
        EXPECT_NE(bridge.log().find(c.message), std::string::npos) << bridge.log();
        sim.waitLine("host hung up", 5000);
        // Only questions went out: no mode, no write.
        for (uint8_t byte : tracedBytes(sim.lines(), from)) EXPECT_NE(byte, 0xF4);
    }
}

// The prefixes are the options'; --no-discovery publishes no config.
TEST(MqttBridgeBoard, PrefixesAndNoDiscovery) {
    Broker broker;
    SimProcess first({});
    SimProcess second({});
    MqttWatch watch(broker.port());
    BridgeProcess a({first.slavePath(), "--broker", broker.url(), "--name", "a", "--prefix", "lab/boards",
                     "--discovery", "ha", "--output", "13"});
    BridgeProcess b({second.slavePath(), "--broker", broker.url(), "--name", "b", "--no-discovery", "--output", "13"});
    ASSERT_TRUE(watch.waitFor("lab/boards/a/status", "online", 10000)) << a.log();
    ASSERT_TRUE(watch.waitFor("firmata/b/status", "online", 10000)) << b.log();
    const auto config = watch.waitFor("ha/switch/a/digital_13/config", "", 5000);
    ASSERT_TRUE(config);
    const Json c = Json::parse(config->payload);
    EXPECT_EQ(c["command_topic"], "lab/boards/a/digital/13/set");
    EXPECT_EQ(c["availability_topic"], "lab/boards/a/status");
    // b's own states are out: a config of b's would have come before them.
    ASSERT_TRUE(watch.waitFor("firmata/b/digital/13", "", 5000));
    for (const auto& m : watch.messages()) {
        EXPECT_EQ(m.topic.rfind("homeassistant/", 0), std::string::npos) << m.topic;
        EXPECT_EQ(m.topic.find("/b/digital_"), std::string::npos) << m.topic;
    }
}

// A config left by an earlier run for a pin the bridge no longer serves is
// removed; its own are kept.
TEST(MqttBridgeBoard, StaleDiscoveryConfigsAreRemoved) {
    Broker broker;
    const std::string stale = "homeassistant/switch/bench/digital_12/config";
    {
        MqttWatch earlier(broker.port());
        earlier.publish(stale, "{\"name\":\"Pin 12\"}", true);
        earlier.publish("homeassistant/switch/other/digital_12/config", "{\"name\":\"Pin 12\"}", true);
        earlier.pump(100);
    }
    SimProcess sim({});
    MqttWatch watch(broker.port(), "homeassistant/#");
    BridgeProcess bridge({sim.slavePath(), "--broker", broker.url(), "--name", "bench", "--output", "13"});
    // The removal: an empty retained payload on its topic.
    EXPECT_TRUE(watch.waitFor([&](const MqttWatch::Message& m) { return m.topic == stale && m.payload.empty(); },
                              10000))
        << bridge.log();
    ASSERT_TRUE(watch.waitFor("homeassistant/switch/bench/digital_13/config", "", 5000));
    // A new subscriber finds the bridge's own config and the other bridge's,
    // not the stale one.
    MqttWatch fresh(broker.port(), "homeassistant/#");
    fresh.pump(300);
    std::set<std::string> topics;
    for (const auto& m : fresh.messages()) topics.insert(m.topic);
    EXPECT_EQ(topics, (std::set<std::string>{"homeassistant/switch/bench/digital_13/config",
                                             "homeassistant/switch/other/digital_12/config"}));
}

void writeFile(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
}

TEST(MqttBridgeCredentials, FileReadableByOthersIsRefused) {
    Broker broker({"bridge", "s3cret-word"});
    const std::string file = broker.folder() + "/credentials";
    writeFile(file, "bridge\ns3cret-word\n", 0644);
    BridgeProcess bridge({"/dev/null", "--broker", broker.url(), "--credentials", file});
    EXPECT_EQ(bridge.waitExit(5000), 2);
    EXPECT_NE(bridge.log().find("may be read by others"), std::string::npos) << bridge.log();
    EXPECT_EQ(bridge.log().find("s3cret"), std::string::npos);
}

TEST(MqttBridgeCredentials, PrivateFileLetsTheBridgeIn) {
    Broker broker({"bridge", "s3cret-word"});
    const std::string file = broker.folder() + "/credentials";
    writeFile(file, "bridge\ns3cret-word\n", 0600);
    SimProcess sim({});
    BridgeProcess bridge({sim.slavePath(), "--broker", broker.url(), "--name", "bench", "--credentials", file,
                          "--output", "13"});
    // The watcher is anonymous: it cannot subscribe here, so the bridge's
    // own log tells.
    EXPECT_TRUE(bridge.waitLog("status online", 10000)) << bridge.log();
    EXPECT_NE(bridge.log().find("connected to the broker"), std::string::npos) << bridge.log();
    EXPECT_EQ(bridge.log().find("refused"), std::string::npos) << bridge.log();
    EXPECT_EQ(bridge.log().find("s3cret"), std::string::npos);
}

}  // namespace

namespace {

// TLS: the broker's certificate checked against --cafile; a CA that did
// not sign it keeps the bridge out.
TEST(MqttBridgeTls, CertificateCheckedAgainstTheCaFile) {
    Broker::Options tls;
    tls.tls = true;
    Broker broker(tls);
    SimProcess sim({});
    MqttWatch watch(broker.port(), "#", broker.caFile());
    BridgeProcess bridge({sim.slavePath(), "--broker", broker.url(), "--cafile", broker.caFile(), "--name", "bench",
                          "--output", "13"});
    ASSERT_TRUE(watch.waitFor(BASE + "/status", "online", 10000)) << bridge.log();
    watch.publish(BASE + "/digital/13/set", "ON");
    EXPECT_FALSE(sim.waitLine("(pin 13 high)").empty());
}

TEST(MqttBridgeTls, AnotherCaIsRefused) {
    Broker::Options tls;
    tls.tls = true;
    Broker broker(tls);
    Broker other(tls);  // its CA signed another certificate
    SimProcess sim({});
    MqttWatch watch(broker.port(), "#", broker.caFile());
    BridgeProcess bridge({sim.slavePath(), "--broker", broker.url(), "--cafile", other.caFile(), "--name", "bench"});
    // Long enough for its first attempts (1 s, then 2 s later).
    EXPECT_FALSE(watch.waitFor(BASE + "/status", "", 2500));
    EXPECT_EQ(bridge.log().find("connected to the broker"), std::string::npos) << bridge.log();
}

}  // namespace

// --version answers alone; --quiet leaves standard error to the bridge's
// own line (no device listing, no line of the serial port).
TEST(MqttProgram, VersionAndQuietAsEveryProgramTakesThem) {
    const ProgramResult version = runProgram(MQTT_PROGRAM, {"--version"}, 5000);
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, std::string("firmata-mqtt ") + FIRMATA_CLIENT_VERSION_STRING + "\n");

    const ProgramResult quiet =
        runProgram(MQTT_PROGRAM, {"/nonexistent/board", "--quiet", "--broker", "mqtt://127.0.0.1:1"}, 5000);
    EXPECT_EQ(quiet.exitStatus, 2);
    EXPECT_EQ(quiet.err, "firmata-mqtt: cannot open /nonexistent/board: no such device\n");
    EXPECT_EQ(quiet.out, "");
}
