// The board client's calls for the configurable firmware's features against
// the simulated board playing that firmware, as a program on the library
// would use them: the DS18B20 reading run on two sensors (and again after a
// temperature changed from outside), a DHT22 reading, a stepper move whose
// end comes when due, an encoder turned backwards, and the system
// variables that size the client's questions.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "SimClient.h"
#include "SimHarness.h"
#include "TempFile.h"
#include <firmata-client/ofDS18B20.h>
#include <firmata-client/ofQuorbel.h>

namespace {

using namespace std::chrono_literals;

// A client on the simulated board with the configurable firmware, its pins
// learnt.
struct Client {
    explicit Client(std::vector<std::string> args) : sim(withFirmware(std::move(args))) {
        EXPECT_TRUE(connectToSim(board, sim));
        EXPECT_TRUE(pumpUntil(board, [&] { return board.isInitialized(); }));
        board.requestCapabilities();
        EXPECT_TRUE(pumpUntil(board, [&] { return board.hasFeature(MODE_ONEWIRE); }));
    }
    static std::vector<std::string> withFirmware(std::vector<std::string> args) {
        args.insert(args.begin(), {"--firmware", "configurable"});
        return args;
    }
    SimProcess sim;
    ofQuorbel board;
};

// Runs a DS18B20 reading on pin to its end.
std::vector<ofDS18B20::Result> readTemperatures(ofQuorbel& board, int pin) {
    ofDS18B20 run(board, pin);
    run.start();
    EXPECT_TRUE(pumpUntil(board, [&] { return !run.update(); }, 5s));
    EXPECT_EQ(run.state(), ofDS18B20::State::Done) << run.problem();
    return run.results();
}
}  // namespace

TEST(ClientFeatures, ReadsTwoDs18b20sAndANewTemperatureSetFromOutside) {
    TempFile change("2500 onewire 10 28ff4c6e741603d0 -3.5\n");
    Client c({"--onewire", "10:28ff4c6e741603d0:21.5", "--onewire", "10:28ff4c6e7416028e:30.0625",
              "--live-script", change.path});
    std::vector<ofDS18B20::Result> results = readTemperatures(c.board, 10);
    ASSERT_EQ(results.size(), 2u);
    // In the search's order: ...02 8E before ...03 D0.
    EXPECT_TRUE(results[0].ok) << results[0].problem;
    EXPECT_DOUBLE_EQ(results[0].celsius, 30.0625);
    EXPECT_TRUE(results[1].ok) << results[1].problem;
    EXPECT_DOUBLE_EQ(results[1].celsius, 21.5);
    ASSERT_FALSE(c.sim.waitLine("script: DS18B20 28ff4c6e741603d0 on pin 10 at -3.50 °C", 5000).empty());
    results = readTemperatures(c.board, 10);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_DOUBLE_EQ(results[1].celsius, -3.5);
}

TEST(ClientFeatures, DhtStepperEncoderAndSystemVariables) {
    TempFile turn("300 encoder 2 3 -15\n");
    Client c({"--dht", "7:23.4:45.6", "--live-script", turn.path});
    ofQuorbel& board = c.board;

    ASSERT_TRUE(board.requestDHTReading(7, DHT_TYPE_DHT22));
    ASSERT_TRUE(pumpUntil(board, [&] { return board.getLastDHTReading(7).has_value(); }));
    EXPECT_FALSE(board.getLastDHTReading(7)->failed);
    EXPECT_DOUBLE_EQ(board.getLastDHTReading(7)->celsius, 23.4);
    EXPECT_DOUBLE_EQ(board.getLastDHTReading(7)->humidity, 45.0);

    ASSERT_TRUE(board.encoderAttach(0, 2, 3));
    ASSERT_TRUE(pumpUntil(board, [&] { return board.getEncoderPosition(0) == -15; }));

    ofStepperConfig driver;
    driver.pins = {6, 5};
    ASSERT_TRUE(board.stepperConfig(0, driver));
    ASSERT_TRUE(board.stepperSetSpeed(0, 500));
    std::vector<ofStepperPosition> ends;
    const ofEventListener ended =
        ofAddListener(board.stepperMoveCompleteEvent, [&](const ofStepperPosition& p) { ends.push_back(p); });
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(board.stepperMove(0, 200));
    ASSERT_TRUE(pumpUntil(board, [&] { return !ends.empty(); }));
    const double ms = msBetween(start, std::chrono::steady_clock::now());
    EXPECT_GE(ms, 390);
    EXPECT_LT(ms, 600);
    EXPECT_EQ(ends[0].device, 0);
    EXPECT_EQ(ends[0].position, 200);
    EXPECT_FALSE(c.sim.waitLine("stepper 0 move done at 200 (200 pulses on step pin 6)").empty());

    for (int id : {0, 1, 2, 7}) ASSERT_TRUE(board.requestSystemVariable(id));
    ASSERT_TRUE(pumpUntil(board, [&] { return board.getSystemVariable(7).has_value(); }));
    EXPECT_EQ(board.getSystemVariable(0)->value, 1);
    EXPECT_EQ(board.getSystemVariable(1)->value, 64);
    EXPECT_EQ(board.getSystemVariable(2)->value, 64);
    EXPECT_EQ(board.getSystemVariable(7)->status, SYSVAR_STATUS_UNKNOWN);
}
