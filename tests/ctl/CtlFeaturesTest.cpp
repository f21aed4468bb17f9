// firmata-ctl's commands of the configurable firmware's features, as a
// process against firmata-board-sim --firmware configurable: the answers in
// text and JSON, what reaches the board and its serial port, the
// time-outs, and a board without the feature (the standard firmware).

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "CtlProgram.h"
#include "SimHarness.h"
#include "TempFile.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> configurable(std::vector<std::string> args) {
    args.insert(args.begin(), {"--firmware", "configurable"});
    return args;
}

// "serial 1: pty /dev/pts/N" -> the path.
std::string serialPty(SimProcess& sim, int port) {
    const std::string marker = "serial " + std::to_string(port) + ": pty ";
    const std::string line = sim.waitLine(marker);
    const size_t at = line.find(marker);
    return at == std::string::npos ? std::string() : line.substr(at + marker.size());
}

TEST(CtlFeatures, InfoListsTheFeatures) {
    SimProcess sim(configurable({}));
    ProgramResult r = runCtl({sim.slavePath(), "info"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "firmware ConfigurableFirmata 3.4, protocol 2.8");
    EXPECT_EQ(lines[1], "features SERVO I2C ONEWIRE STEPPER ENCODER SERIAL SPI DHT FREQUENCY");
    EXPECT_TRUE(contains(r.out, " SERIAL(TX1) ")) << "pin 18 is TX1: " << r.out;
    r = runCtl({sim.slavePath(), "--json", "info"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["features"],
              nlohmann::json::parse(R"(["SERVO","I2C","ONEWIRE","STEPPER","ENCODER","SERIAL","SPI","DHT","FREQUENCY"])"));
}

// A DS18B20 at 21.5 °C on pin 10, set to 30.25 °C from outside 3 s into a
// session (and so from then on): a run reads it, then (after the sleep) the
// new temperature.
TEST(CtlFeatures, OneWireFindsTheRomAndReadsTheTemperatureAgain) {
    TempFifo control;
    SimProcess sim(configurable({"--onewire", "10:28ff4c6e741603d0:21.5", "--control", control.path}));
    ProgramResult r = runCtl({sim.slavePath(), "onewire", "search", "10"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "28ff4c6e741603d0\n");
    r = runCtl({sim.slavePath(), "--json", "onewire", "search", "10"});
    EXPECT_EQ(nlohmann::json::parse(r.out), nlohmann::json::parse(R"({"pin": 10, "roms": ["28ff4c6e741603d0"]})"));
    r = runCtl({sim.slavePath(), "--json", "onewire", "temp", "10"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out), nlohmann::json::parse(R"([{"rom": "28ff4c6e741603d0", "celsius": 21.5}])"));
    // A new temperature set from outside, then read by ROM.
    r = runCtl({sim.slavePath(), "run", "-"}, "onewire temp 10\n");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "28ff4c6e741603d0 21.50\n");
    control.write("onewire 10 30.25\n");
    ASSERT_FALSE(sim.waitLine("control: ").empty());
    r = runCtl({sim.slavePath(), "onewire", "temp", "10", "28ff4c6e741603d0"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "28ff4c6e741603d0 30.25\n");
    // A bus with nobody on it, and a pin without ONEWIRE.
    r = runCtl({sim.slavePath(), "onewire", "temp", "11"});
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_TRUE(contains(r.err, "no DS18B20 answers on pin 11")) << r.err;
    r = runCtl({sim.slavePath(), "onewire", "search", "1"});
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_TRUE(contains(r.err, "pin 1 lists no mode")) << r.err;
}

TEST(CtlFeatures, DhtReadsTheFirmwaresWholePercent) {
    SimProcess sim(configurable({"--dht", "7:23.4:45.6"}));
    ProgramResult r = runCtl({sim.slavePath(), "dht", "7"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "temperature=23.4 humidity=45.0\n");
    r = runCtl({sim.slavePath(), "--json", "dht", "7", "--type", "22"});
    EXPECT_EQ(nlohmann::json::parse(r.out), nlohmann::json::parse(R"({"pin": 7, "celsius": 23.4, "humidity": 45.0})"));
    // No sensor on pin 8: the firmware's 0 and 0.
    r = runCtl({sim.slavePath(), "dht", "8"});
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_TRUE(contains(r.err, "gave no reading (0 and 0")) << r.err;
    EXPECT_EQ(r.out, "");
}

// 200 steps at 500 steps/s end after 0.4 s, with 200 pulses on the step pin.
TEST(CtlFeatures, StepperMovesWaitsForTheEndAndPrintsThePosition) {
    SimProcess sim(configurable({}));
    ProgramResult r = runCtl({sim.slavePath(), "stepper", "move", "0", "200", "--step", "6", "--dir", "5", "--speed", "500"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "position=200\n");
    EXPECT_FALSE(sim.waitLine("stepper 0 config: driver, step pin 6, direction pin 5").empty());
    EXPECT_FALSE(sim.waitLine("stepper 0 move done at 200 (200 pulses on step pin 6)").empty());
    EXPECT_GT(r.seconds, 0.35) << "it waited for the end of the move";
    r = runCtl({sim.slavePath(), "run", "-"},
               "stepper to 1 -50 --step 8 --dir 9 --enable 10 --speed 1000 --accel 5000\nstepper stop 1\n");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "position=-50\nposition=-50\n");
    // Not in time: exit 1, and the motor is stopped.
    r = runCtl({sim.slavePath(), "--json", "--timeout", "0.5", "stepper", "move", "0", "5000", "--step", "6", "--dir",
                "5", "--speed", "500"});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "timed out after 0.5 s: motor 0 stopped at")) << r.err;
    EXPECT_FALSE(sim.waitLine("stepper 0 stop").empty());
    r = runCtl({sim.slavePath(), "--json", "stepper", "move", "0", "-30", "--step", "6", "--dir", "5", "--speed", "500"});
    EXPECT_EQ(nlohmann::json::parse(r.out), nlohmann::json::parse(R"({"stepper": 0, "position": -30})"));
}

// An encoder on pins 2 and 3 turned 15 steps backwards at 0.6 s.
TEST(CtlFeatures, EncoderWatchPrintsEachNewPosition) {
    TempFile script("600 encoder 2 3 -15\n");
    SimProcess sim(configurable({"--live-script", script.path}));
    ProgramResult r = runCtl({sim.slavePath(), "encoder", "watch", "0", "--pins", "2,3", "--for", "1.5"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_GE(lines.size(), 2u) << r.out;
    EXPECT_TRUE(contains(lines.front(), " encoder0=0")) << r.out;
    EXPECT_TRUE(contains(lines.back(), " encoder0=-15")) << r.out;
    r = runCtl({sim.slavePath(), "--json", "encoder", "watch", "0", "--pins", "2,3", "--count", "1"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["encoder"], 0);
    EXPECT_EQ(doc["position"], 0);
    EXPECT_TRUE(doc["t"].is_number());
    r = runCtl({sim.slavePath(), "encoder", "watch", "0", "--pins", "2,4", "--count", "1"});
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_TRUE(contains(r.err, "pin 4 cannot be ENCODER")) << r.err;
}

TEST(CtlFeatures, SerialWriteComesOutOfThePortAndWhatIsTypedIsRead) {
    SimProcess sim(configurable({}));
    HostLine usart1(serialPty(sim, 1));
    ProgramResult r = runCtl({sim.slavePath(), "serial", "write", "1", "--baud", "9600", "hello"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(usart1.receive(5, 3000), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    // Longer than one message carries: in pieces, all of it, in order.
    const std::string longer(100, 'x');
    r = runCtl({sim.slavePath(), "--json", "serial", "write", "1", "--baud", "9600", "--hex", "0a0b"});
    EXPECT_EQ(nlohmann::json::parse(r.out), nlohmann::json::parse(R"({"port": 1, "baud": 9600, "written": 2})"));
    EXPECT_EQ(usart1.receive(2, 3000), (std::vector<uint8_t>{0x0A, 0x0B}));
    r = runCtl({sim.slavePath(), "serial", "write", "1", "--baud", "9600", longer});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(usart1.receive(100, 3000), std::vector<uint8_t>(longer.begin(), longer.end()));

    std::thread typist([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        usart1.send({'o', 'k'});
    });
    r = runCtl({sim.slavePath(), "serial", "read", "1", "--baud", "9600", "--for", "1.5"});
    typist.join();
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "ok");
    EXPECT_FALSE(sim.waitLine("serial 1 stop reading").empty()) << "stopped at the end";
    // Port 0 is the line itself: no pins list it.
    r = runCtl({sim.slavePath(), "serial", "write", "0", "--baud", "9600", "x"});
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_TRUE(contains(r.err, "no Serial0")) << r.err;
}

// The standard firmware has none of these: status 4, naming what it has,
// and nothing of the feature sent.
TEST(CtlFeatures, ABoardWithoutTheFeatureExits4) {
    SimProcess sim({});
    const std::vector<std::vector<std::string>> commands = {
        {"dht", "7"},
        {"onewire", "search", "10"},
        {"stepper", "move", "0", "10", "--step", "6", "--dir", "5"},
        {"encoder", "watch", "0", "--pins", "2,3"},
    };
    for (std::vector<std::string> command : commands) {
        command.insert(command.begin(), sim.slavePath());
        const ProgramResult r = runCtl(command);
        EXPECT_EQ(r.exitStatus, 4) << command[1];
        EXPECT_TRUE(contains(r.err, "the board lists no pin with ")) << r.err;
        EXPECT_TRUE(contains(r.err, "(its features: SERVO I2C")) << r.err;
    }
    EXPECT_TRUE(sim.waitLine("ignored: unknown command", 300).empty()) << "nothing of the features reached the board";
}

}  // namespace
