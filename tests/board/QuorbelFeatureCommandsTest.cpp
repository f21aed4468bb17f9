// The board client's commands of the configurable firmware through a
// pseudo-terminal: the exact bytes of each, the arguments it refuses
// (nothing sent, one line said), the pins it refuses once the board's
// capabilities are known, and the DS18B20 reading run, with the test
// answering as the board.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BoardRig.h"
#include <firmata-client/ofDS18B20.h>

namespace {

using Command = std::function<bool(ofQuorbel&)>;

// One row of the table: `what` labels a failure, `bytes` is the whole expected wire output with
// the 0xF0 and 0xF7 frames included, so a command that sends two messages lists both in order.
struct CommandCase {
    const char* what;
    Command command;
    Bytes bytes;
};

// A valid config for a driver with a step and a direction pin, on which the refusal cases build by
// spoiling one thing. Wires, step size and invert flags keep the defaults of ofStepperConfig, and
// enable -1 means no enable pin. driver(6, 5) goes out with the interface byte 0x10: one in the
// wire count from bit 4 up, whole steps, and bit 0 clear for no enable pin.
ofStepperConfig driver(int step, int dir, int enable = -1) {
    ofStepperConfig c;
    c.pins = {step, dir};
    c.enablePin = enable;
    return c;
}

TEST(QuorbelFeatureCommands, EachCommandSendsItsBytes) {
    // `reset` is left at its default, which is on: the sub-command byte 0x23 expected below is
    // reset 0x01, skip 0x02 and write 0x20. Skip addresses every device on the bus, and 0x44 tells
    // a DS18B20 to convert.
    ofOneWireTransaction convert;
    convert.skip = true;
    convert.write = {0x44};
    // With a read the sub-command gains 0x08 and becomes 0x2B. The count 9, the id 0x1234 and the
    // byte 0xBE form 09 00 34 12 BE, low byte first, which is then packed as one bit stream into
    // 7-bit groups, lowest bits first: 09 00 50 11 61 17. Five bytes take six groups.
    ofOneWireTransaction scratchpad;
    scratchpad.skip = true;
    scratchpad.write = {0xBE};
    scratchpad.readCount = 9;
    scratchpad.correlationId = 0x1234;
    // Four wires, half steps and an enable pin make the interface byte 0x43: 4 from bit 4 up, 1
    // from bit 1 up, and bit 0 for the enable pin. That pin follows the coil pins, and the invert
    // flags (0x10 for enable) come last.
    ofStepperConfig coils;
    coils.wires = 4;
    coils.stepSize = STEPPER_HALF_STEP;
    coils.pins = {30, 31, 32, 33};
    coils.enablePin = 34;
    coils.invert = STEPPER_INVERT_ENABLE;
    // Numbers go out in 7-bit groups, lowest first. 9600 is 75 * 128, so 00 4B 00; 200 is 0x48 +
    // 128. Signed values are four groups of magnitude and a sign byte: -400 is 10 03 00 00 08.
    // Speeds are decimal floats with the exponent plus 11 stored from bit 2 of the last byte: 500
    // is 5 * 10^2, so 05 00 00 and 13 << 2 = 0x34, and zero gives 11 << 2 = 0x2C.
    const std::vector<CommandCase> cases = {
        {"serial open", [](ofQuorbel& b) { return b.serialOpen(1, 9600); }, {0xF0, 0x60, 0x11, 0x00, 0x4B, 0x00, 0xF7}},
        {"serial write", [](ofQuorbel& b) { return b.serialWrite(1, {'h', 'i'}); },
         {0xF0, 0x60, 0x21, 0x68, 0x00, 0x69, 0x00, 0xF7}},
        {"serial start reading: a stop first", [](ofQuorbel& b) { return b.serialStartReading(2); },
         {0xF0, 0x60, 0x32, 0x01, 0xF7, 0xF0, 0x60, 0x32, 0x00, 0xF7}},
        {"serial stop reading", [](ofQuorbel& b) { return b.serialStopReading(2); }, {0xF0, 0x60, 0x32, 0x01, 0xF7}},
        {"serial close", [](ofQuorbel& b) { return b.serialClose(3); }, {0xF0, 0x60, 0x53, 0xF7}},
        {"serial flush", [](ofQuorbel& b) { return b.serialFlush(3); }, {0xF0, 0x60, 0x63, 0xF7}},
        {"onewire config", [](ofQuorbel& b) { return b.oneWireConfig(10); }, {0xF0, 0x73, 0x41, 0x0A, 0x00, 0xF7}},
        {"onewire config, parasite power", [](ofQuorbel& b) { return b.oneWireConfig(10, true); },
         {0xF0, 0x73, 0x41, 0x0A, 0x01, 0xF7}},
        {"onewire search", [](ofQuorbel& b) { return b.oneWireSearch(10); }, {0xF0, 0x73, 0x40, 0x0A, 0xF7}},
        {"onewire alarm search", [](ofQuorbel& b) { return b.oneWireSearchAlarms(10); }, {0xF0, 0x73, 0x44, 0x0A, 0xF7}},
        {"onewire convert", [&](ofQuorbel& b) { return b.oneWireTransaction(10, convert); },
         {0xF0, 0x73, 0x23, 0x0A, 0x44, 0x00, 0xF7}},
        {"onewire scratchpad", [&](ofQuorbel& b) { return b.oneWireTransaction(10, scratchpad); },
         {0xF0, 0x73, 0x2B, 0x0A, 0x09, 0x00, 0x50, 0x11, 0x61, 0x17, 0xF7}},
        {"stepper driver", [](ofQuorbel& b) { return b.stepperConfig(0, driver(6, 5)); },
         {0xF0, 0x62, 0x00, 0x00, 0x10, 0x06, 0x05, 0x00, 0xF7}},
        {"stepper coils with an enable pin", [&](ofQuorbel& b) { return b.stepperConfig(1, coils); },
         {0xF0, 0x62, 0x00, 0x01, 0x43, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x10, 0xF7}},
        {"stepper move", [](ofQuorbel& b) { return b.stepperMove(0, 200); },
         {0xF0, 0x62, 0x02, 0x00, 0x48, 0x01, 0x00, 0x00, 0x00, 0xF7}},
        {"stepper to", [](ofQuorbel& b) { return b.stepperTo(0, -400); },
         {0xF0, 0x62, 0x03, 0x00, 0x10, 0x03, 0x00, 0x00, 0x08, 0xF7}},
        {"stepper zero", [](ofQuorbel& b) { return b.stepperZero(9); }, {0xF0, 0x62, 0x01, 0x09, 0xF7}},
        {"stepper enable", [](ofQuorbel& b) { return b.stepperEnable(0, true); }, {0xF0, 0x62, 0x04, 0x00, 0x01, 0xF7}},
        {"stepper stop", [](ofQuorbel& b) { return b.stepperStop(0); }, {0xF0, 0x62, 0x05, 0x00, 0xF7}},
        {"stepper position", [](ofQuorbel& b) { return b.requestStepperPosition(0); }, {0xF0, 0x62, 0x06, 0x00, 0xF7}},
        {"stepper speed", [](ofQuorbel& b) { return b.stepperSetSpeed(0, 500); },
         {0xF0, 0x62, 0x09, 0x00, 0x05, 0x00, 0x00, 0x34, 0xF7}},
        {"stepper no acceleration", [](ofQuorbel& b) { return b.stepperSetAcceleration(0, 0); },
         {0xF0, 0x62, 0x08, 0x00, 0x00, 0x00, 0x00, 0x2C, 0xF7}},
        {"stepper group", [](ofQuorbel& b) { return b.stepperGroupConfig(0, {0, 1}); },
         {0xF0, 0x62, 0x20, 0x00, 0x00, 0x01, 0xF7}},
        {"stepper group to", [](ofQuorbel& b) { return b.stepperGroupTo(0, {200, -1}); },
         {0xF0, 0x62, 0x21, 0x00, 0x48, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0xF7}},
        {"stepper group stop", [](ofQuorbel& b) { return b.stepperGroupStop(0); }, {0xF0, 0x62, 0x23, 0x00, 0xF7}},
        {"encoder attach, then its position asked", [](ofQuorbel& b) { return b.encoderAttach(0, 2, 3); },
         {0xF0, 0x61, 0x00, 0x00, 0x02, 0x03, 0xF7, 0xF0, 0x61, 0x01, 0x00, 0xF7}},
        {"encoder positions", [](ofQuorbel& b) { return b.requestEncoderPositions(); }, {0xF0, 0x61, 0x02, 0xF7}},
        {"encoder reset", [](ofQuorbel& b) { return b.encoderReset(4); }, {0xF0, 0x61, 0x03, 0x04, 0xF7}},
        {"encoder auto reports", [](ofQuorbel& b) { return b.setEncoderAutoReport(ENCODER_AUTO_OFF); },
         {0xF0, 0x61, 0x04, 0x00, 0xF7}},
        {"encoder detach", [](ofQuorbel& b) { return b.encoderDetach(0); }, {0xF0, 0x61, 0x05, 0x00, 0xF7}},
        {"dht", [](ofQuorbel& b) { return b.requestDHTReading(7, DHT_TYPE_DHT22); }, {0xF0, 0x74, 0x02, 0x07, 0xF7}},
        {"dht11", [](ofQuorbel& b) { return b.requestDHTReading(7, DHT_TYPE_DHT11); }, {0xF0, 0x74, 0x01, 0x07, 0xF7}},
        {"system variable", [](ofQuorbel& b) { return b.requestSystemVariable(SYSVAR_MAX_SYSEX_SIZE); },
         {0xF0, 0x66, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7}},
    };
    // One board runs the whole table, so the order of the rows matters: "stepper group to" gives
    // one position for each of the two motors that the "stepper group" row put into group 0, and
    // the checks after the loop read what all the rows together left behind.
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    for (const CommandCase& c : cases) {
        bool sent = false;
        EXPECT_EQ(rig.sent([&](ofQuorbel& b) { sent = c.command(b); }), c.bytes) << c.what;
        EXPECT_TRUE(sent) << c.what;
    }
    // No row calls setPinMode(): the feature commands themselves record the mode of the pins they
    // take. For a stepper or an encoder that covers the pins named in its config or attach call,
    // here step pin 6 and the encoder's second pin 3.
    EXPECT_EQ(rig.board.getPinMode(10), MODE_ONEWIRE);
    EXPECT_EQ(rig.board.getPinMode(6), MODE_STEPPER);
    EXPECT_EQ(rig.board.getPinMode(3), MODE_ENCODER);
    EXPECT_EQ(rig.board.getPinMode(7), MODE_DHT);
    // The test feeds no reply, so this flag comes from the client's own sending. The stop rows in
    // the table do not leave it cleared at the end.
    EXPECT_TRUE(rig.board.getStepperState(0).moving);
}

// The refusals: nothing on the wire, false, and one warning line.
void expectRefused(BoardRig<>& rig, const char* what, const Command& command) {
    // GoogleTest allows one stdout capture at a time, so this helper must not be called while
    // another is open. The capture ends before the checks, which keeps their own failure output
    // out of the text being counted.
    testing::internal::CaptureStdout();
    // The opposite of the expected result, so a command that was never run cannot pass as a
    // refusal.
    bool sent = true;
    const Bytes bytes = rig.sent([&](ofQuorbel& b) { sent = command(b); });
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(bytes, Bytes{}) << what;
    EXPECT_FALSE(sent) << what;
    // rfind() with position 0 can match only at the start of the text, which makes this a check of
    // the prefix.
    EXPECT_EQ(log.rfind("OF_WARNING: ofQuorbel: ", 0), 0u) << what << ": " << log;
    EXPECT_NE(log.find("nothing sent"), std::string::npos) << what << ": " << log;
    // Counting the line ends catches both a refusal that says nothing and one that is reported
    // twice, for example by a check in an inner and an outer function.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << what << ": " << log;
}

TEST(QuorbelFeatureCommands, BadArgumentsSendNothingAndAreSaidOnce) {
    // Skip addresses all devices and select addresses one by its ROM, so a transaction can ask for
    // one of them at most.
    ofOneWireTransaction both;
    both.skip = both.select = true;
    // Reset is on by default and counts as work, so it has to be switched off to get a transaction
    // with nothing to do.
    ofOneWireTransaction nothing;
    nothing.reset = false;
    // 60 bytes are 480 bits, which need 69 groups of 7. That is more than the 64 bytes the client
    // assumes a board can take in one sysex until the board has reported its own limit.
    ofOneWireTransaction long_write;
    long_write.write.assign(60, 0x55);
    // The id matters for a transaction that reads, because the reply carries it back, so one byte
    // is read here. 0x10000 is the first value that no longer fits in 16 bits.
    ofOneWireTransaction badId;
    badId.readCount = 1;
    badId.correlationId = 0x10000;
    // Each of these configs starts from a valid driver and breaks one rule, so the refusal can be
    // put down to that rule. Keep the rest valid when adding another.
    ofStepperConfig fiveWires = driver(6, 5);
    fiveWires.wires = 5;
    ofStepperConfig threePinsForFour = driver(6, 5);
    threePinsForFour.wires = 4;
    threePinsForFour.pins = {6, 5, 4};
    ofStepperConfig badInvert = driver(6, 5);
    // STEPPER_INVERT_ENABLE is 0x10 on the wire, so 0x20 is the next bit above it.
    badInvert.invert = 0x20;
    ofStepperConfig eighthStep = driver(6, 5);
    eighthStep.stepSize = 3;
    // Many rows sit just past a limit. 32 serial bytes are one too many: two groups for each byte
    // plus the command and port bytes make 66, over the limit of 64, where 31 make 64. A position
    // has its sign in a separate byte, so the range is symmetric and -OF_SIGNED28_MAX - 1 is
    // refused as well. Speed 0 is refused, while acceleration 0 is a valid command in the table of
    // the test above.
    const std::vector<std::pair<const char*, Command>> cases = {
        {"serial port 4", [](ofQuorbel& b) { return b.serialOpen(4, 9600); }},
        {"serial port -1", [](ofQuorbel& b) { return b.serialWrite(-1, {1}); }},
        {"serial baud 0", [](ofQuorbel& b) { return b.serialOpen(1, 0); }},
        {"serial baud beyond three groups", [](ofQuorbel& b) { return b.serialOpen(1, SERIAL_BAUD_MAX + 1); }},
        {"serial write of nothing", [](ofQuorbel& b) { return b.serialWrite(1, {}); }},
        {"serial write beyond one message", [](ofQuorbel& b) { return b.serialWrite(1, std::vector<unsigned char>(32, 'x')); }},
        {"onewire pin 120", [](ofQuorbel& b) { return b.oneWireSearch(120); }},
        {"onewire skip and select", [&](ofQuorbel& b) { return b.oneWireTransaction(10, both); }},
        {"onewire doing nothing", [&](ofQuorbel& b) { return b.oneWireTransaction(10, nothing); }},
        {"onewire write beyond the board's sysex", [&](ofQuorbel& b) { return b.oneWireTransaction(10, long_write); }},
        {"onewire id beyond 16 bits", [&](ofQuorbel& b) { return b.oneWireTransaction(10, badId); }},
        {"stepper motor 10", [](ofQuorbel& b) { return b.stepperMove(10, 1); }},
        {"stepper motor -1", [](ofQuorbel& b) { return b.stepperConfig(-1, driver(6, 5)); }},
        {"stepper 5 wires", [&](ofQuorbel& b) { return b.stepperConfig(0, fiveWires); }},
        {"stepper 3 pins for 4 wires", [&](ofQuorbel& b) { return b.stepperConfig(0, threePinsForFour); }},
        {"stepper invert bit 5", [&](ofQuorbel& b) { return b.stepperConfig(0, badInvert); }},
        {"stepper eighth step", [&](ofQuorbel& b) { return b.stepperConfig(0, eighthStep); }},
        {"stepper a pin twice", [](ofQuorbel& b) { return b.stepperConfig(0, driver(6, 6)); }},
        {"stepper steps beyond 28 bits", [](ofQuorbel& b) { return b.stepperMove(0, OF_SIGNED28_MAX + 1); }},
        {"stepper position beyond 28 bits", [](ofQuorbel& b) { return b.stepperTo(0, -OF_SIGNED28_MAX - 1); }},
        {"stepper speed 0", [](ofQuorbel& b) { return b.stepperSetSpeed(0, 0); }},
        {"stepper speed not finite", [](ofQuorbel& b) { return b.stepperSetSpeed(0, 1.0 / 0.0); }},
        {"stepper acceleration below 0", [](ofQuorbel& b) { return b.stepperSetAcceleration(0, -1); }},
        {"stepper acceleration beyond the float", [](ofQuorbel& b) { return b.stepperSetAcceleration(0, 1e12); }},
        {"stepper group 5", [](ofQuorbel& b) { return b.stepperGroupConfig(5, {0}); }},
        {"stepper group of none", [](ofQuorbel& b) { return b.stepperGroupConfig(0, {}); }},
        {"stepper group with a motor twice", [](ofQuorbel& b) { return b.stepperGroupConfig(0, {1, 1}); }},
        {"stepper group to with a position short", [](ofQuorbel& b) {
             // Only the setup: group 1 gets two motors, which is a valid command and does send
             // bytes. The refused command itself is issued in the loop below.
             b.stepperGroupConfig(1, {0, 1});
             return false;
         }},
        {"encoder 5", [](ofQuorbel& b) { return b.encoderAttach(5, 2, 3); }},
        {"encoder on one pin twice", [](ofQuorbel& b) { return b.encoderAttach(0, 2, 2); }},
        {"encoder auto report 3", [](ofQuorbel& b) { return b.setEncoderAutoReport(3); }},
        {"encoder -1", [](ofQuorbel& b) { return b.requestEncoderPosition(-1); }},
        {"dht type 3", [](ofQuorbel& b) { return b.requestDHTReading(7, DHT_DETACH); }},
        {"dht pin -1", [](ofQuorbel& b) { return b.requestDHTReading(-1, DHT_TYPE_DHT22); }},
        {"system variable beyond 14 bits", [](ofQuorbel& b) { return b.requestSystemVariable(0x4000); }},
    };
    // No capability reply is fed here, so these refusals come from the arguments alone and not
    // from what the board's pins can do.
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    for (const auto& c : cases) {
        // The row is found by its label, so the two strings must stay identical. If they differ,
        // the setup is taken for the refused command and fails the check because it sends bytes.
        if (std::string(c.first) == "stepper group to with a position short") {
            // Running the setup through sent() collects its bytes here, so they are not counted
            // against the refusal that follows.
            rig.sent([&](ofQuorbel& b) { c.second(b); });
            expectRefused(rig, c.first, [](ofQuorbel& b) { return b.stepperGroupTo(1, {200}); });
            continue;
        }
        expectRefused(rig, c.first, c.second);
    }
}

// A part of the configurable firmware's 2560 capability reply, pins 0..21:
// 0 and 1 nothing; 2 and 3 with ENCODER; 14..19 with SERIAL (14 TX3 ... 19
// RX1) besides the digital modes; 20 and 21 I2C.
Bytes configurableCapabilities() {
    // The list of each pin ends with 0x7F, so the two after the 0x6C are the empty lists of pins 0
    // and 1. Pins are identified by position alone; leaving one of these out would shift all later
    // pins down by one.
    Bytes out = {0xF0, 0x6C, 0x7F, 0x7F};
    for (int pin = 2; pin < 22; ++pin) {
        // Pairs of a mode and its resolution. The resolution may be 0, as for MODE_FREQUENCY
        // below, and the mode still counts as listed.
        out.insert(out.end(), {MODE_INPUT, 1, MODE_OUTPUT, 1, MODE_ONEWIRE, 1, MODE_STEPPER, 21, MODE_PULLUP, 1,
                               MODE_DHT, 64});
        if (pin < 14) out.insert(out.end(), {MODE_PWM, 8});
        if (pin == 2 || pin == 3 || pin >= 18) out.insert(out.end(), {MODE_ENCODER, 28, MODE_FREQUENCY, 0});
        // The resolution tells which line of which port the pin is: twice the port number, plus
        // one for TX. Pin 18 gives 3, TX of port 1; pin 19 gives 2, its RX; pin 14 gives 7, TX of
        // port 3.
        if (pin >= 14 && pin <= 19) out.insert(out.end(), {MODE_SERIAL, uint8_t(21 - pin)});
        if (pin >= 20) out.insert(out.end(), {MODE_I2C, 1});
        out.push_back(0x7F);
    }
    out.push_back(0xF7);
    return out;
}

// The standard firmware's: digital pins 2..21 with INPUT, OUTPUT, SERVO.
Bytes standardCapabilities() {
    Bytes out = {0xF0, 0x6C, 0x7F, 0x7F};
    for (int pin = 2; pin < 22; ++pin)
        out.insert(out.end(), {MODE_INPUT, 1, MODE_OUTPUT, 1, MODE_SERVO, 14, MODE_PULLUP, 1, 0x7F});
    out.push_back(0xF7);
    return out;
}

TEST(QuorbelFeatureCommands, OnceTheCapabilitiesAreKnownPinsMustListTheMode) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    rig.feed(configurableCapabilities());
    // The features do not come in the order of the reply: I2C is first here although it is not
    // listed before pin 20. Input, output, pullup and PWM are listed by the pins too, but are not
    // reported as features.
    EXPECT_EQ(rig.board.getFeatures(), (std::vector<int>{MODE_I2C, MODE_ONEWIRE, MODE_STEPPER, MODE_ENCODER,
                                                         MODE_SERIAL, MODE_DHT, MODE_FREQUENCY}));
    EXPECT_TRUE(rig.board.hasFeature(MODE_SERIAL));
    // Pin 2 lists the encoder mode and pin 4 does not: one unsuitable pin is enough to refuse the
    // whole command.
    expectRefused(rig, "encoder on pin 4", [](ofQuorbel& b) { return b.encoderAttach(0, 2, 4); });
    expectRefused(rig, "serial port 0 (pins 0 and 1 list nothing)", [](ofQuorbel& b) { return b.serialOpen(0, 9600); });
    expectRefused(rig, "onewire on pin 1", [](ofQuorbel& b) { return b.oneWireConfig(1); });
    expectRefused(rig, "dht on pin 40, beyond the pins listed", [](ofQuorbel& b) { return b.requestDHTReading(40, 2); });
    // Twelve bytes are the attach message of 7 and the position request of 5 that follows it.
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.encoderAttach(1, 18, 19); }).size(), 12u);
    // Port 1 uses pins 18 and 19, which the encoder has just taken. The check asks what a pin can
    // do and not what it is doing, so the port gets them and their mode changes.
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.serialOpen(1, 9600); }).size(), 7u);
    EXPECT_EQ(rig.board.getPinMode(18), MODE_SERIAL) << "TX1 given to the port";
    EXPECT_EQ(rig.board.getPinMode(19), MODE_SERIAL) << "RX1 given to the port";
    EXPECT_EQ(rig.board.getPinMode(17), MODE_OUTPUT) << "as it was";

    // A new capability reply replaces the earlier one entirely: the features of the first are
    // gone, and commands accepted a moment ago are now refused.
    rig.feed(standardCapabilities());
    EXPECT_EQ(rig.board.getFeatures(), std::vector<int>{MODE_SERVO});
    expectRefused(rig, "dht on the standard firmware", [](ofQuorbel& b) { return b.requestDHTReading(7, 2); });
    expectRefused(rig, "serial on the standard firmware", [](ofQuorbel& b) { return b.serialOpen(1, 9600); });
    expectRefused(rig, "stepper on the standard firmware", [](ofQuorbel& b) { return b.stepperConfig(0, driver(6, 5)); });
}

// The board's side of a DS18B20 run: the read reply of a scratchpad.
Bytes scratchpadReply(int pin, int id, double celsius, bool goodCrc = true) {
    // The sensor counts in sixteenths of a degree: 21.5 is 344, or 0x0158, sent low byte first as
    // 58 01. The cast cuts off anything finer, so use multiples of 1/16 where the result is
    // compared exactly.
    const int sixteenths = int(celsius * 16);
    ofOneWireMessage m;
    m.command = ONEWIRE_READ_REPLY;
    m.pin = pin;
    m.correlationId = id;
    m.data = {static_cast<unsigned char>(sixteenths & 0xFF), static_cast<unsigned char>((sixteenths >> 8) & 0xFF),
              0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0x00};
    // The ninth byte is the CRC of the eight before it. Flipping its lowest bit guarantees a
    // mismatch while the temperature bytes stay plausible.
    m.data[8] = ofOneWireCrc8(m.data.data(), 8) ^ (goodCrc ? 0 : 1);
    Bytes out = {0xF0};
    const Bytes inner = encodeOneWireMessage(m);
    out.insert(out.end(), inner.begin(), inner.end());
    out.push_back(0xF7);
    return out;
}

// Adds the sysex frame, since encodeOneWireMessage() returns only what goes between 0xF0 and 0xF7.
Bytes framed(const Bytes& inner) {
    Bytes out = {0xF0};
    out.insert(out.end(), inner.begin(), inner.end());
    out.push_back(0xF7);
    return out;
}

// The correlation id of the scratchpad read in `sent`.
int readId(const Bytes& sent) {
    ofOneWireMessage m;
    std::string why;
    // Expects exactly one framed message. The length is checked first because the frame bytes are
    // cut off at both ends; anything too short or undecodable gives -1.
    if (sent.size() < 2 || !decodeOneWireMessage(Bytes(sent.begin() + 1, sent.end() - 1), m, why)) return -1;
    return m.correlationId;
}

TEST(QuorbelFeatureCommands, TheDS18B20RunConvertsWaitsAndReadsEachSensor) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    ofDS18B20 run(rig.board, 10);
    EXPECT_EQ(rig.sent([&](ofQuorbel&) { run.start(); }),
              (Bytes{0xF0, 0x73, 0x41, 0x0A, 0x00, 0xF7, 0xF0, 0x73, 0x40, 0x0A, 0xF7}));
    EXPECT_EQ(run.state(), ofDS18B20::State::Searching);
    // Two DS18B20 and a device of another family.
    ofOneWireMessage search;
    search.command = ONEWIRE_SEARCH_REPLY;
    search.pin = 10;
    ofOneWireRom a{}, b{}, other{};
    // The first byte of a ROM is the device family: 0x28 is the DS18B20, while 0x10 is not and has
    // to be left out of the run. It stands between the two sensors below, so skipping it must not
    // end the list.
    ofParseOneWireRom("28ff4c6e741603d0", a);
    ofParseOneWireRom("2801020304050607", b);
    ofParseOneWireRom("1001020304050607", other);
    search.roms = {a, other, b};
    // Taken before the search reply goes out, and so before the conversion starts. The measured
    // span can then only be longer than the run's own wait, which makes the lower bound below hold
    // on a slow machine too.
    const auto started = std::chrono::steady_clock::now();
    // run.update() is not called here: the search reply arriving in board.update() is enough to
    // make the run send the conversion, one command for all sensors.
    EXPECT_EQ(rig.sent([&](ofQuorbel& board) {
        rig.send(framed(encodeOneWireMessage(search)));
        board.update();
    }),
              (Bytes{0xF0, 0x73, 0x23, 0x0A, 0x44, 0x00, 0xF7}));
    EXPECT_EQ(run.state(), ofDS18B20::State::Converting);
    // Nothing is asked before the conversion time has passed.
    EXPECT_EQ(rig.sent([&](ofQuorbel&) { run.update(); }), Bytes{});
    Bytes first;
    // Polls until the run sends its first read. The limit of 3 s turns a run that never asks into
    // a failure instead of a hang.
    while (first.empty() && std::chrono::steady_clock::now() - started < std::chrono::seconds(3)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        first = rig.sent([&](ofQuorbel&) { run.update(); });
    }
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(740));
    // Has to stop the test here: if the loop timed out, `first` is empty and the decoding below
    // would step outside it.
    ASSERT_EQ(run.state(), ofDS18B20::State::Reading);
    ofOneWireMessage read;
    std::string why;
    ASSERT_TRUE(decodeOneWireMessage(Bytes(first.begin() + 1, first.end() - 1), read, why)) << why;
    // Converting can address all sensors at once, but reading cannot, as their answers would
    // overlap on the shared wire. So each read selects one ROM, beginning with the first sensor
    // found.
    EXPECT_EQ(read.command, ONEWIRE_RESET | ONEWIRE_SELECT | ONEWIRE_READ | ONEWIRE_WRITE);
    EXPECT_EQ(read.rom, a);
    EXPECT_EQ(read.readCount, 9);
    EXPECT_EQ(read.data, Bytes{0xBE});
    // A reply with another id is not the run's; then the good one, and the
    // second sensor's with a bad CRC.
    const Bytes second = rig.sent([&](ofQuorbel& board) {
        // The foreign reply goes first and has a valid CRC, so only its id can rule it out. If ids
        // were ignored, the first result would be 99 degrees.
        rig.send(scratchpadReply(10, readId(first) + 1, 99.0));
        rig.send(scratchpadReply(10, readId(first), 21.5));
        board.update();
    });
    // A bad CRC spoils one sensor and not the run: the state still becomes Done, and the sensor
    // keeps its place in the results with ok false and a problem text.
    rig.feed(scratchpadReply(10, readId(second), 30.0, false));
    EXPECT_EQ(run.state(), ofDS18B20::State::Done);
    ASSERT_EQ(run.results().size(), 2u);
    EXPECT_TRUE(run.results()[0].ok);
    EXPECT_DOUBLE_EQ(run.results()[0].celsius, 21.5);
    EXPECT_EQ(run.results()[1].rom, b);
    EXPECT_FALSE(run.results()[1].ok);
    EXPECT_NE(run.results()[1].problem.find("CRC"), std::string::npos);
}

TEST(QuorbelFeatureCommands, ADS18B20RunThatGetsNoAnswerSaysSo) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    // The last argument is how long the run waits for an answer, in seconds. The sleep of 80 ms
    // below outlasts these 50 ms; nothing changes until update() looks at the time.
    ofDS18B20 run(rig.board, 10, 0.05);
    run.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_FALSE(run.update());
    EXPECT_EQ(run.state(), ofDS18B20::State::NoAnswer);
    EXPECT_EQ(run.problem(), "the board did not answer the OneWire search on pin 10");
    // An empty bus ends the run with no sensors.
    run.start();
    // A search reply with no ROM after the pin is an answer, unlike the silence above, so the run
    // ends as Done. It also shows that the same object can be started again after NoAnswer.
    rig.feed({0xF0, 0x73, 0x42, 0x0A, 0xF7});
    EXPECT_EQ(run.state(), ofDS18B20::State::Done);
    EXPECT_TRUE(run.results().empty());
}

}  // namespace
