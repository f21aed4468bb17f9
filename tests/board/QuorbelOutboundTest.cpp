// The board client's commands through a pseudo-terminal: the exact bytes of
// each, its guards, and the tables it updates.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "BoardRig.h"

namespace {

using Command = std::function<void(ofQuorbel&)>;

// The monitor's one-time configuration.
void configure(ofQuorbel& b) {
    // Pin 48 is bit 0 of port 6 (48 / 8 = 6), so the mode message F4 30 01 is followed by D6 00,
    // which switches that port's reporting off. The writeDigital cases prepared with this function
    // need the pin as an output: in analog mode a digital write is refused.
    b.setPinMode(48, MODE_OUTPUT);
    // An input switches on the reporting of its pin and of its port (D1 01). That lasts: when a
    // later step makes pin 15 a PWM pin, no D1 00 goes out, because pin 8 on the same port still
    // reports.
    b.setPinMode(8, MODE_INPUT);
    // Gives the writeAnalog case a servo pin below 16, where a write uses the short message and
    // lands in the servo table.
    b.setPinMode(0, MODE_SERVO);
    // The 2 is passed on and stored as given, not turned into REPORT_ON: the messages are C0 02 to
    // C7 02. Being neither on nor off, it also shows in the refusal test that a refused value did
    // not overwrite it.
    for (int i = 0; i < 8; ++i) b.setAnalogReporting(i, 2);
}

// One command, the exact bytes it has to put on the line, and an optional look at the client's
// tables afterwards. The steps of a case share one board, so a step depends on those before it: a
// repeated unforced write expects no bytes only because the previous step stored the same value.
struct Step {
    Command command;
    // Compared as a whole, so an extra message fails the step as much as a missing one. An empty
    // list means that nothing may go out.
    Bytes bytes;
    // The null default lets a row stop after its bytes. The runner has to test for it, as calling
    // an empty std::function throws.
    std::function<void(const ofQuorbel&)> check = nullptr;
};

// A starting state and the steps played from it. Each case gets a board of its own, so cases can
// be added or reordered without touching one another, while the steps inside one cannot.
struct OutboundCase {
    const char* what;
    // Has to hold a callable, because the runner uses it without a test for null; a case that
    // needs no preparation names nothing() here.
    Command prepare;  // its bytes are not examined
    std::vector<Step> steps;
};

// The preparation of a case that starts from a client as it is just after connecting, for example
// with pin 7 in analog mode and pin 9 as an output.
void nothing(ofQuorbel&) {}

// In the rows a digital message carries a whole port: the low seven levels, then the eighth.
// Writing one pin therefore repeats what the client remembers of the other seven. After pin 55
// goes high, writing 0 to pin 48 sends 96 00 01, and the last 01 is still pin 55. Other numbers
// are split the same way, low seven bits first: 1000 is 7 * 128 + 104, sent as 68 07.
const std::vector<OutboundCase>& outboundCases() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid while the test walks through it.
    static const std::vector<OutboundCase> cases = {
        {"monitor configuration", nothing,
         {{configure,
           {0xF4, 0x30, 0x01, 0xD6, 0x00, 0xF4, 0x08, 0x00, 0xD1, 0x01, 0xF4, 0x00, 0x04, 0xD0, 0x00,
            0xC0, 0x02, 0xC1, 0x02, 0xC2, 0x02, 0xC3, 0x02, 0xC4, 0x02, 0xC5, 0x02, 0xC6, 0x02, 0xC7, 0x02},
           [](const ofQuorbel& b) {
               EXPECT_EQ(b.getPinMode(48), MODE_OUTPUT);
               EXPECT_EQ(b.getPinMode(8), MODE_INPUT);
               EXPECT_EQ(b.getPinMode(0), MODE_SERVO);
               // Off through the D6 00 that came with pin 48's output mode: no pin of port 6 was
               // left reporting. Port 0 went off in the same way when pin 0 became a servo.
               EXPECT_EQ(b.getPortReporting(6), REPORT_OFF);
               EXPECT_EQ(b.getPortReporting(0), REPORT_OFF);
               // Nobody asked for port 1 directly: making pin 8 an input set both this entry and
               // the pin's own.
               EXPECT_EQ(b.getPortReporting(1), REPORT_ON);
               EXPECT_EQ(b.getPinReporting(8), REPORT_ON);
               for (int i = 0; i < 8; ++i) EXPECT_EQ(b.getAnalogReporting(i), 2);
           }}}},
        {"writeDigital sends on change or when forced", configure,
         {{[](ofQuorbel& b) { b.writeDigital(48, 0, false); }, {0x96, 0x00, 0x00},
           [](const ofQuorbel& b) { EXPECT_EQ(b.readDigital(48), 0); }},
          {[](ofQuorbel& b) { b.writeDigital(48, 0, false); }, {}},
          {[](ofQuorbel& b) { b.writeDigital(48, 1, false); }, {0x96, 0x01, 0x00},
           [](const ofQuorbel& b) { EXPECT_EQ(b.readDigital(48), 1); }},
          {[](ofQuorbel& b) { b.writeDigital(48, 1, true); }, {0x96, 0x01, 0x00}},
          // Pin 55 is the port's eighth pin: the lowest bit of the second byte.
          {[](ofQuorbel& b) { b.writeDigital(55, 1, false); }, {0x96, 0x01, 0x01}},
          {[](ofQuorbel& b) { b.writeDigital(48, 0, false); }, {0x96, 0x00, 0x01}},
          // A value other than 0 and 1 is stored and sent, bits unchanged.
          {[](ofQuorbel& b) { b.writeDigital(48, 5, false); }, {0x96, 0x00, 0x01},
           [](const ofQuorbel& b) { EXPECT_EQ(b.readDigital(48), 5); }}}},
        {"writeDigital: mode and -1 guards", nothing,
         {{[](ofQuorbel& b) { b.writeDigital(7, 1, false); }, {},  // analog mode
           [](const ofQuorbel& b) { EXPECT_EQ(b.readDigital(7), -1); }},
          {[](ofQuorbel& b) { b.writeDigital(9, -1, false); }, {}},
          {[](ofQuorbel& b) { b.writeDigital(9, -1, true); }, {0x91, 0x00, 0x00}},
          // A mode no data byte carries is refused: the pin stays an output.
          {[](ofQuorbel& b) { b.setPinMode(10, -3); }, {},
           [](const ofQuorbel& b) { EXPECT_EQ(b.getPinMode(10), MODE_OUTPUT); }},
          {[](ofQuorbel& b) { b.writeDigital(10, 1, true); }, {0x91, 0x04, 0x00}}}},
        {"writeDigital on an input pin", [](ofQuorbel& b) { b.setPinMode(8, MODE_INPUT); },
         {{[](ofQuorbel& b) { b.writeDigital(8, 1, false); }, {0x91, 0x01, 0x00},
           [](const ofQuorbel& b) { EXPECT_EQ(b.readDigital(8), -1) << "input pins answer from history"; }}}},
        // A port written whole (levels the board reported): later writes on
        // the port build on those levels, and an output pin's value is known.
        {"writeDigitalPort, and writeDigital after it", [](ofQuorbel& b) { b.setPinMode(8, MODE_INPUT); },
         {{[](ofQuorbel& b) { b.writeDigitalPort(1, 0xA5); }, {0x91, 0x25, 0x01},
           [](const ofQuorbel& b) {
               // 0xA5 is 1010 0101, sent as 25 (the low seven bits) and 01 (the eighth). Port 1
               // starts at pin 8, so pin 13 is bit 5, which is set, and pin 9 is bit 1, which is
               // clear. Because the 1 is now stored for pin 13, the next step's unforced write of
               // 1 sends nothing.
               EXPECT_EQ(b.readDigital(13), 1);
               EXPECT_EQ(b.readDigital(9), 0);
               // Bit 0 of 0xA5 is set, so a 1 here would mean that the written level had leaked
               // into an input's answer. The board has sent no level for this pin, hence -1.
               EXPECT_EQ(b.readDigital(8), -1) << "an input answers from its history";
           }},
          {[](ofQuorbel& b) { b.writeDigital(13, 1, false); }, {}},
          {[](ofQuorbel& b) { b.writeDigital(13, 0, false); }, {0x91, 0x05, 0x01}},
          {[](ofQuorbel& b) { b.writeDigitalPort(14, 0x80); }, {0x9E, 0x00, 0x01}},
          {[](ofQuorbel& b) { b.writeDigitalPort(15, 1); }, {}},
          {[](ofQuorbel& b) { b.writeDigitalPort(-1, 1); }, {}},
          {[](ofQuorbel& b) { b.writeDigitalPort(1, 256); }, {}},
          {[](ofQuorbel& b) { b.writeDigitalPort(1, -1); }, {},
           [](const ofQuorbel& b) { EXPECT_EQ(b.readDigital(13), 0); }}}},
        {"writeAnalog on servo, PWM and other modes", configure,
         {{[](ofQuorbel& b) { b.writeAnalog(0, 179, false); }, {0xE0, 0x33, 0x01},
           [](const ofQuorbel& b) {
               // The pin's mode picks the table: on a servo pin the value is kept as an angle and
               // the PWM entry stays at -1. 179 is 1 * 128 + 51, hence the data bytes 33 01.
               EXPECT_EQ(b.readServo(0), 179);
               EXPECT_EQ(b.readPwm(0), -1);
           }},
          {[](ofQuorbel& b) { b.writeAnalog(0, 179, false); }, {}},
          {[](ofQuorbel& b) { b.writeAnalog(5, 300, false); }, {}},  // analog mode
          {[](ofQuorbel& b) { b.writeAnalog(48, 300, false); }, {}},  // output mode
          {[](ofQuorbel& b) { b.setPinMode(15, MODE_PWM); }, {0xF4, 0x0F, 0x03}},  // pin 8 still reports
          {[](ofQuorbel& b) { b.writeAnalog(15, 200, false); }, {0xEF, 0x48, 0x01},
           [](const ofQuorbel& b) {
               // Pin 15 is the last one the short message can name, as EF. 200 is 1 * 128 + 72,
               // sent as 48 01.
               EXPECT_EQ(b.readPwm(15), 200);
               // The PWM value must not show up as a digital level; the pin has none to answer.
               EXPECT_EQ(b.readDigital(15), -1);
           }},
          {[](ofQuorbel& b) { b.writeAnalog(15, 200, true); }, {0xEF, 0x48, 0x01}},
          // The analog message keeps its two's complement bits on pins 0..15.
          {[](ofQuorbel& b) { b.writeAnalog(15, -1, false); }, {0xEF, 0x7F, 0x7F}}}},
        // Pin 17 as an analog message would be E1, pin 1: from pin 16 on the
        // extended analog message carries the whole pin number.
        {"writeAnalog from pin 16 on: the extended analog message",
         [](ofQuorbel& b) {
             // Each pin needs its mode first, since writeAnalog sends nothing for a pin that is
             // neither PWM nor servo, as the last step of this case shows with pin 48.
             b.setPinMode(17, MODE_PWM);
             b.setPinMode(44, MODE_PWM);
             b.setPinMode(20, MODE_SERVO);
             // The highest pin there is (120 is already refused), so the steps on it cover the
             // largest pin number together with the largest values.
             b.setPinMode(119, MODE_SERVO);
         },
         {{[](ofQuorbel& b) { b.writeAnalog(17, 200, false); }, {0xF0, 0x6F, 0x11, 0x48, 0x01, 0xF7},
           [](const ofQuorbel& b) {
               // The value belongs to pin 17 and not to pin 1, the pin that is left when 17 is cut
               // to the four bits of the short message (17 - 16 = 1).
               EXPECT_EQ(b.readPwm(17), 200);
               EXPECT_EQ(b.readPwm(1), -1);
           }},
          {[](ofQuorbel& b) { b.writeAnalog(17, 200, false); }, {}},
          {[](ofQuorbel& b) { b.writeAnalog(17, 200, true); }, {0xF0, 0x6F, 0x11, 0x48, 0x01, 0xF7}},
          {[](ofQuorbel& b) { b.writeAnalog(44, 200, false); }, {0xF0, 0x6F, 0x2C, 0x48, 0x01, 0xF7}},
          {[](ofQuorbel& b) { b.writeAnalog(44, 0, false); }, {0xF0, 0x6F, 0x2C, 0x00, 0x00, 0xF7}},
          {[](ofQuorbel& b) { b.writeAnalog(20, 30, false); }, {0xF0, 0x6F, 0x14, 0x1E, 0x00, 0xF7},
           [](const ofQuorbel& b) {
               // The servo table is used here too: the longer message changes the bytes on the
               // wire, not where the value is kept.
               EXPECT_EQ(b.readServo(20), 30);
               EXPECT_EQ(b.readPwm(20), -1);
           }},
          {[](ofQuorbel& b) { b.writeAnalog(119, 16383, false); }, {0xF0, 0x6F, 0x77, 0x7F, 0x7F, 0xF7}},
          // A third group only for a value beyond 14 bits.
          {[](ofQuorbel& b) { b.writeAnalog(119, 16384, false); }, {0xF0, 0x6F, 0x77, 0x00, 0x00, 0x01, 0xF7}},
          {[](ofQuorbel& b) { b.writeAnalog(119, 0x1FFFFF, false); }, {0xF0, 0x6F, 0x77, 0x7F, 0x7F, 0x7F, 0xF7},
           [](const ofQuorbel& b) { EXPECT_EQ(b.readServo(119), 0x1FFFFF); }},
          // What three groups cannot carry is neither sent nor stored.
          {[](ofQuorbel& b) { b.writeAnalog(119, 0x200000, false); }, {},
           [](const ofQuorbel& b) { EXPECT_EQ(b.readServo(119), 0x1FFFFF); }},
          {[](ofQuorbel& b) { b.writeAnalog(44, -1, true); }, {},
           [](const ofQuorbel& b) { EXPECT_EQ(b.readPwm(44), 0); }},
          {[](ofQuorbel& b) { b.writeAnalog(48, 10, true); }, {}}}},  // output mode
        {"servoConfig attaches with a pulse range", nothing,
         {{[](ofQuorbel& b) { b.servoConfig(21, 1000, 2000); }, {0xF0, 0x70, 0x15, 0x68, 0x07, 0x50, 0x0F, 0xF7},
           [](const ofQuorbel& b) {
               // The command changes the stored mode by itself; no F4 message goes out with it.
               // The pulse limits travel as 68 07 (1000) and 50 0F (2000 = 15 * 128 + 80).
               EXPECT_EQ(b.getPinMode(21), MODE_SERVO);
               // A pulse range is not an angle. With -1 stored, the first angle written counts as
               // a change and goes out without being forced, as the 180 of the next step does.
               EXPECT_EQ(b.readServo(21), -1);
           }},
          {[](ofQuorbel& b) { b.writeAnalog(21, 180, false); }, {0xF0, 0x6F, 0x15, 0x34, 0x01, 0xF7}},
          {[](ofQuorbel& b) { b.servoConfig(9, 544, 2400); }, {0xF0, 0x70, 0x09, 0x20, 0x04, 0x60, 0x12, 0xF7}},
          {[](ofQuorbel& b) { b.writeAnalog(9, 90, false); }, {0xE9, 0x5A, 0x00}},
          {[](ofQuorbel& b) { b.servoConfig(0, 0, 16383); }, {0xF0, 0x70, 0x00, 0x00, 0x00, 0x7F, 0x7F, 0xF7}},
          // An input pin stops reporting; its port stays on, as on the board.
          {[](ofQuorbel& b) { b.setPinMode(8, MODE_INPUT); }, {0xF4, 0x08, 0x00, 0xD1, 0x01}},
          {[](ofQuorbel& b) { b.servoConfig(8, 544, 2400); }, {0xF0, 0x70, 0x08, 0x20, 0x04, 0x60, 0x12, 0xF7},
           [](const ofQuorbel& b) {
               // This differs from setPinMode, which sends D1 00 when the last reporting pin of
               // the port becomes an output. Here the pin's entry is cleared and the port's is
               // kept, so the two tables disagree on purpose, and no port message may appear among
               // the bytes.
               EXPECT_EQ(b.getPinMode(8), MODE_SERVO);
               EXPECT_EQ(b.getPinReporting(8), REPORT_OFF);
               EXPECT_EQ(b.getPortReporting(1), REPORT_ON);
           }},
          // Out of range: nothing sent, the mode stays.
          {[](ofQuorbel& b) { b.servoConfig(22, 2000, 1000); }, {},
           [](const ofQuorbel& b) { EXPECT_EQ(b.getPinMode(22), MODE_OUTPUT); }},
          {[](ofQuorbel& b) { b.servoConfig(22, 1500, 1500); }, {}},
          {[](ofQuorbel& b) { b.servoConfig(22, -1, 2000); }, {}},
          {[](ofQuorbel& b) { b.servoConfig(22, 544, 16384); }, {}},
          {[](ofQuorbel& b) { b.servoConfig(-1, 544, 2400); }, {}},
          {[](ofQuorbel& b) { b.servoConfig(120, 544, 2400); }, {},
           [](const ofQuorbel& b) { EXPECT_EQ(b.getPinMode(22), MODE_OUTPUT); }}}},
        {"sampling interval", nothing,
         {{[](ofQuorbel& b) { EXPECT_EQ(b.getSamplingInterval(), 19); }, {}},
          {[](ofQuorbel& b) { b.setSamplingInterval(100); }, {0xF0, 0x7A, 0x64, 0x00, 0xF7},
           [](const ofQuorbel& b) { EXPECT_EQ(b.getSamplingInterval(), 100); }},
          {[](ofQuorbel& b) { b.setSamplingInterval(1000); }, {0xF0, 0x7A, 0x68, 0x07, 0xF7}},
          {[](ofQuorbel& b) { b.setSamplingInterval(1); }, {0xF0, 0x7A, 0x01, 0x00, 0xF7}},
          {[](ofQuorbel& b) { b.setSamplingInterval(16383); }, {0xF0, 0x7A, 0x7F, 0x7F, 0xF7}},
          // Sent again even when unchanged: the board may have been reset.
          {[](ofQuorbel& b) { b.setSamplingInterval(16383); }, {0xF0, 0x7A, 0x7F, 0x7F, 0xF7}},
          {[](ofQuorbel& b) { b.setSamplingInterval(0); }, {}},
          {[](ofQuorbel& b) { b.setSamplingInterval(-19); }, {}},
          {[](ofQuorbel& b) { b.setSamplingInterval(16384); }, {},
           [](const ofQuorbel& b) { EXPECT_EQ(b.getSamplingInterval(), 16383); }},
          {[](ofQuorbel& b) { b.resetBoard(); }, {0xFF},
           [](const ofQuorbel& b) { EXPECT_EQ(b.getSamplingInterval(), 16383); }}}},
        {"servo attach, write and detach", nothing,
         {{[](ofQuorbel& b) { b.writeServo(9, 90, true); }, {}},  // not a servo yet
          {[](ofQuorbel& b) { b.attachServo(9, 544, 2400); }, {0xF0, 0x00, 0x09, 0x20, 0x04, 0x60, 0x12, 0xF7},
           [](const ofQuorbel& b) {
               // Attaching alone makes the pin a servo, without a mode message; the step before
               // shows that writeServo sends nothing until then, even when forced. The limits are
               // 544 = 4 * 128 + 32 (20 04) and 2400 = 18 * 128 + 96 (60 12).
               EXPECT_EQ(b.getPinMode(9), MODE_SERVO);
               // No angle is known yet, so the unforced 90 that follows is sent once and then
               // skipped when repeated.
               EXPECT_EQ(b.readServo(9), -1);
           }},
          {[](ofQuorbel& b) { b.writeServo(9, 90, false); }, {0xF0, 0x02, 0x09, 0x5A, 0x00, 0xF7},
           [](const ofQuorbel& b) { EXPECT_EQ(b.readServo(9), 90); }},
          {[](ofQuorbel& b) { b.writeServo(9, 90, false); }, {}},
          {[](ofQuorbel& b) { b.writeServo(9, 90, true); }, {0xF0, 0x02, 0x09, 0x5A, 0x00, 0xF7}},
          {[](ofQuorbel& b) { b.detachServo(9); }, {0xF0, 0x01, 0x09, 0xF7},
           [](const ofQuorbel& b) {
               // Detaching puts the pin back to output in the table, while the line carries only
               // the detach message, neither F4 nor a port message.
               EXPECT_EQ(b.getPinMode(9), MODE_OUTPUT);
               EXPECT_EQ(b.getPinReporting(9), REPORT_OFF);
           }}}},
        {"pin reporting and the port-off rule", nothing,
         {{[](ofQuorbel& b) { b.setPinReporting(8, REPORT_ON); }, {0xD1, 0x01}},
          {[](ofQuorbel& b) { b.setPinReporting(9, REPORT_ON); }, {0xD1, 0x01}},
          {[](ofQuorbel& b) { b.setPinReporting(8, REPORT_OFF); }, {},
           [](const ofQuorbel& b) { EXPECT_EQ(b.getPortReporting(1), REPORT_ON); }},
          {[](ofQuorbel& b) { b.setPinReporting(9, REPORT_OFF); }, {0xD1, 0x00},
           [](const ofQuorbel& b) { EXPECT_EQ(b.getPortReporting(1), REPORT_OFF); }},
          {[](ofQuorbel& b) { b.setPinReporting(8, 2); }, {},
           [](const ofQuorbel& b) { EXPECT_EQ(b.getPinReporting(8), 2); }},
          {[](ofQuorbel& b) { b.setPinMode(12, MODE_PWM); }, {0xF4, 0x0C, 0x03, 0xD1, 0x00}},
          {[](ofQuorbel& b) { b.setPinMode(8, MODE_INPUT); }, {0xF4, 0x08, 0x00, 0xD1, 0x01}},
          {[](ofQuorbel& b) { b.setPinMode(8, MODE_INPUT); }, {0xF4, 0x08, 0x00, 0xD1, 0x01}},
          {[](ofQuorbel& b) { b.setPortReporting(2, REPORT_ON); }, {0xD2, 0x01},
           [](const ofQuorbel& b) { EXPECT_EQ(b.getPortReporting(2), REPORT_ON); }},
          {[](ofQuorbel& b) { b.setAnalogReporting(3, 127); }, {0xC3, 0x7F},
           [](const ofQuorbel& b) { EXPECT_EQ(b.getAnalogReporting(3), 127); }},
          // Beyond a data byte: refused, the table as it was.
          {[](ofQuorbel& b) { b.setAnalogReporting(3, 300); }, {},
           [](const ofQuorbel& b) { EXPECT_EQ(b.getAnalogReporting(3), 127); }}}},
        // A pull-up input reports as an input does, every time; leaving it
        // for another mode switches the port off as for an input.
        {"pull-up inputs report", nothing,
         {{[](ofQuorbel& b) { b.setPinMode(8, MODE_PULLUP); }, {0xF4, 0x08, 0x0B, 0xD1, 0x01},
           [](const ofQuorbel& b) {
               // Both levels of reporting have to be on: the pin's entry, which keeps the port on
               // while other pins change, and the port's, which matches the D1 01 just sent.
               EXPECT_EQ(b.getPinReporting(8), REPORT_ON);
               EXPECT_EQ(b.getPortReporting(1), REPORT_ON);
           }},
          {[](ofQuorbel& b) { b.setPinMode(8, MODE_PULLUP); }, {0xF4, 0x08, 0x0B, 0xD1, 0x01}},
          {[](ofQuorbel& b) { b.setPinMode(8, MODE_OUTPUT); }, {0xF4, 0x08, 0x01, 0xD1, 0x00},
           [](const ofQuorbel& b) { EXPECT_EQ(b.getPortReporting(1), REPORT_OFF); }},
          // Other modes beyond the five keep the rule for them.
          {[](ofQuorbel& b) { b.setPinMode(8, MODE_I2C); }, {0xF4, 0x08, 0x06, 0xD1, 0x00}}}},
        {"texts", nothing,
         {{[](ofQuorbel& b) { b.writeString("abc"); }, {0xF0, 0x71, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00, 0xF7}},
          {[](ofQuorbel& b) { b.writeString("\xE9"); }, {0xF0, 0x71, 0x69, 0x7F, 0xF7}},
          {[](ofQuorbel& b) { b.writeString(""); }, {0xF0, 0x71, 0xF7}}}},
        {"raw bytes, sysex and requests", nothing,
         {{[](ofQuorbel& b) { b.putTwo7bitBytes(-1); }, {0x7F, 0x7F}},
          {[](ofQuorbel& b) { b.putTwo7bitBytes(16384); }, {0x00, 0x00}},
          {[](ofQuorbel& b) { b.putTwo7bitBytes(1023); }, {0x7F, 0x07}},
          {[](ofQuorbel& b) { b.putByte(0x42); }, {0x42}},
          {[](ofQuorbel& b) { b.beginSysEx(); }, {0xF0}},
          {[](ofQuorbel& b) { b.endSysEx(); }, {0xF7}},
          {[](ofQuorbel& b) { b.writeSysEx(0x10, {0x01, 0x80, 0xFF, 0x00}); }, {0xF0, 0x10, 0x01, 0x80, 0xFF, 0x00, 0xF7}},
          {[](ofQuorbel& b) { b.requestFirmware(); }, {0xF0, 0x79, 0xF7}},
          {[](ofQuorbel& b) { b.requestProtocolVersion(); }, {0xF9}},
          {[](ofQuorbel& b) { b.requestCapabilities(); }, {0xF0, 0x6B, 0xF7}},
          {[](ofQuorbel& b) { b.requestAnalogMapping(); }, {0xF0, 0x69, 0xF7}},
          {[](ofQuorbel& b) { b.requestPinState(19); }, {0xF0, 0x6D, 0x13, 0xF7}},
          {[](ofQuorbel& b) { b.resetBoard(); }, {0xFF},
           [](const ofQuorbel& b) { EXPECT_EQ(b.getPinMode(8), MODE_OUTPUT); }}}},
    };
    return cases;
}

}  // namespace

// Plays every case of the table on a new board and compares byte for byte, step by step. A
// mismatch does not stop the case, so one wrong step can make later ones fail as well; the first
// reported step is the one to look at.
TEST(QuorbelOutbound, CommandsSendTheirBytesAndUpdateTheirTables) {
    for (const OutboundCase& c : outboundCases()) {
        SCOPED_TRACE(c.what);
        // Made inside the loop, so that no mode, level or reporting entry of one case reaches the
        // next.
        BoardRig<> rig;
        ASSERT_TRUE(rig.ready());
        // Run through sent() with its answer dropped, so that the first step is compared with its
        // own bytes only.
        rig.sent(c.prepare);
        int n = 0;
        for (const Step& s : c.steps) {
            // Counts from 0 within the case; together with the case's name it finds the row, since
            // the steps have no names.
            SCOPED_TRACE("step " + std::to_string(n++));
            EXPECT_EQ(rig.sent(s.command), s.bytes);
            // Comes after the command, so it sees the tables as the command left them.
            if (s.check) s.check(rig.board);
        }
    }
}

// The tables describe what the client last sent, not what the board holds after a reset. A caller
// who wants a level back on the pin has to force the write or write another value first.
TEST(QuorbelOutbound, ResetChangesNoTableSoTheSameValueIsNotSentAgain) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    rig.sent(configure);
    // Goes out because the client does not hold a 1 for this pin yet. It stores the 1 that the
    // write after the reset is compared with.
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.writeDigital(48, 1); }), (Bytes{0x96, 0x01, 0x00}));
    // Both commands run in one sent(), so the single FF proves that the reset went out and that
    // the write behind it added nothing.
    EXPECT_EQ(rig.sent([](ofQuorbel& b) {
                  b.resetBoard();
                  b.writeDigital(48, 1);
              }),
              Bytes{0xFF});
}

// A mode or a reporting value that no data byte carries would be a status
// byte on the wire (FF: a system reset) or another value cut to 8 bits:
// nothing is sent or stored, the call answers false, and one warning line
// says what.
TEST(QuorbelOutbound, ValuesNoDataByteCarriesAreRefused) {
    // The command hands back the client's own answer, so a row has to return the call's result and
    // not just make the call.
    struct Case {
        const char* what;
        std::function<bool(ofQuorbel&)> command;
    };
    // The values lie on both sides of 0..127. As single bytes, -1 would be FF, 200 would be C8,
    // and 256 would become 00, which is the input mode. Rows act on pin 13, analog input 0, port 1
    // and pin 12, the entries read again after the loop; a row for another entry needs its own
    // check there.
    const Case cases[] = {
        {"setPinMode -1", [](ofQuorbel& b) { return b.setPinMode(13, -1); }},
        {"setPinMode 200", [](ofQuorbel& b) { return b.setPinMode(13, 200); }},
        {"setPinMode 256", [](ofQuorbel& b) { return b.setPinMode(13, 256); }},
        {"setAnalogReporting -1", [](ofQuorbel& b) { return b.setAnalogReporting(0, -1); }},
        {"setAnalogReporting 128", [](ofQuorbel& b) { return b.setAnalogReporting(0, 128); }},
        {"setPortReporting 0x90", [](ofQuorbel& b) { return b.setPortReporting(1, 0x90); }},
        {"setPinReporting -1", [](ofQuorbel& b) { return b.setPinReporting(12, -1); }},
    };
    // One board serves all the rows, because a refused command leaves nothing behind for the next
    // one to meet.
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    // Fills entries with values that differ from what a refused call would leave: 2 for analog
    // input 0, on for port 1.
    rig.sent(configure);
    for (const Case& c : cases) {
        // Starts as the wrong answer, so a command that never ran fails the test as well.
        bool answered = true;
        // Captured anew for each row, so that the count of lines below belongs to one command.
        // GoogleTest allows one capture of standard output at a time, so each has to be ended
        // before the next begins.
        testing::internal::CaptureStdout();
        const Bytes sent = rig.sent([&](ofQuorbel& b) { answered = c.command(b); });
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(sent, Bytes{}) << c.what;
        EXPECT_FALSE(answered) << c.what;
        // Searching backwards from position 0 can only match at position 0, so this asks whether
        // the log begins with the prefix.
        EXPECT_EQ(log.rfind("OF_WARNING: ofQuorbel: ", 0), 0u) << c.what << ": " << log;
        EXPECT_NE(log.find("outside 0..127"), std::string::npos) << c.what << ": " << log;
        // One newline means one complete line: neither silence nor a second message for the same
        // refusal.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.what << ": " << log;
    }
    // The configuration does not touch pin 13, so this is the mode it has had since the client was
    // made.
    EXPECT_EQ(rig.board.getPinMode(13), MODE_OUTPUT);
    EXPECT_EQ(rig.board.getAnalogReporting(0), 2);
    // On since the configuration made pin 8 an input.
    EXPECT_EQ(rig.board.getPortReporting(1), REPORT_ON);
    EXPECT_EQ(rig.board.getPinReporting(12), REPORT_OFF);
    // The edge of the range goes out; sysex data goes out as given.
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.setPortReporting(2, 0x7F); }), (Bytes{0xD2, 0x7F}));
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.writeSysEx(0x10, {0xFF}); }), (Bytes{0xF0, 0x10, 0xFF, 0xF7}));
}

// Each command answers whether it sent its message; what it sends is the
// same as ever.
TEST(QuorbelOutbound, CommandsAnswerWhetherTheySentTheirMessage) {
    // A command and the answer it has to give. The expected answer also decides whether the bytes
    // are looked at.
    struct Case {
        const char* what;
        std::function<bool(ofQuorbel&)> command;
        bool sent;
    };
    // The rows run in order on one board, and several lean on an earlier one: "writeDigital
    // unchanged" needs the 1 stored by the row before it, writeAnalog needs pin 9 in PWM mode,
    // writeServo needs pin 10 attached, and the reporting value 2 is merely stored because pin 16
    // already reports.
    const Case cases[] = {
        {"setPinMode", [](ofQuorbel& b) { return b.setPinMode(13, MODE_OUTPUT); }, true},
        {"setPinMode beyond the pins", [](ofQuorbel& b) { return b.setPinMode(120, MODE_OUTPUT); }, false},
        {"writeDigital", [](ofQuorbel& b) { return b.writeDigital(13, 1); }, true},
        {"writeDigital unchanged", [](ofQuorbel& b) { return b.writeDigital(13, 1); }, false},
        {"writeDigital forced", [](ofQuorbel& b) { return b.writeDigital(13, 1, true); }, true},
        {"writeDigital in analog mode", [](ofQuorbel& b) { return b.writeDigital(7, 1); }, false},
        {"writeDigitalPort", [](ofQuorbel& b) { return b.writeDigitalPort(1, 0x20); }, true},
        {"writeDigitalPort beyond a byte", [](ofQuorbel& b) { return b.writeDigitalPort(1, 0x100); }, false},
        {"writeAnalog in output mode", [](ofQuorbel& b) { return b.writeAnalog(13, 100); }, false},
        {"setPinMode PWM", [](ofQuorbel& b) { return b.setPinMode(9, MODE_PWM); }, true},
        {"writeAnalog", [](ofQuorbel& b) { return b.writeAnalog(9, 100); }, true},
        {"writeAnalog extended, too big", [](ofQuorbel& b) {
             // This mode change sends a message of its own, so the row puts bytes on the line
             // although its answer is false.
             b.setPinMode(44, MODE_PWM);
             // Three groups of seven bits hold 21 bits, so 0x1FFFFF still goes out and one more is
             // refused.
             return b.writeAnalog(44, ofQuorbel::EXTENDED_ANALOG_VALUE_MAX + 1);
         }, false},
        {"writeServo not a servo", [](ofQuorbel& b) { return b.writeServo(9, 90); }, false},
        {"attachServo", [](ofQuorbel& b) { return b.attachServo(10, 544, 2400); }, true},
        {"writeServo", [](ofQuorbel& b) { return b.writeServo(10, 90); }, true},
        {"detachServo", [](ofQuorbel& b) { return b.detachServo(10); }, true},
        {"servoConfig", [](ofQuorbel& b) { return b.servoConfig(11, 544, 2400); }, true},
        {"servoConfig bad range", [](ofQuorbel& b) { return b.servoConfig(11, 2400, 544); }, false},
        {"setAnalogReporting", [](ofQuorbel& b) { return b.setAnalogReporting(0, REPORT_ON); }, true},
        {"setPortReporting", [](ofQuorbel& b) { return b.setPortReporting(2, REPORT_ON); }, true},
        {"setPinReporting on", [](ofQuorbel& b) { return b.setPinReporting(16, REPORT_ON); }, true},
        {"setPinReporting 2 (stored only)", [](ofQuorbel& b) { return b.setPinReporting(16, 2); }, false},
        {"setSamplingInterval", [](ofQuorbel& b) { return b.setSamplingInterval(100); }, true},
        {"setSamplingInterval 0", [](ofQuorbel& b) { return b.setSamplingInterval(0); }, false},
        {"i2cConfig", [](ofQuorbel& b) { return b.i2cConfig(0); }, true},
        {"i2cRead", [](ofQuorbel& b) { return b.i2cRead(0x50, 0, 1); }, true},
        {"i2cWrite", [](ofQuorbel& b) { return b.i2cWrite(0x50, {0x10}); }, true},
        {"i2cReadContinuous", [](ofQuorbel& b) { return b.i2cReadContinuous(0x48, 0, 1); }, true},
        {"i2cStopReading", [](ofQuorbel& b) { return b.i2cStopReading(0x48); }, true},
        {"requestPinState", [](ofQuorbel& b) { return b.requestPinState(13); }, true},
        {"requestPinState beyond the pins", [](ofQuorbel& b) { return b.requestPinState(120); }, false},
        {"requestFirmware", [](ofQuorbel& b) { return b.requestFirmware(); }, true},
        {"writeString", [](ofQuorbel& b) { return b.writeString("x"); }, true},
    };
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    // A single capture for the whole test, ended on its last line; the text is thrown away, as the
    // wording of refusals is tested above.
    testing::internal::CaptureStdout();  // the refusals' lines
    for (const Case& c : cases) {
        // Begins as the opposite of what is expected, so that only the command's own answer can
        // make the row pass.
        bool answered = !c.sent;
        const Bytes bytes = rig.sent([&](ofQuorbel& b) { answered = c.command(b); });
        EXPECT_EQ(answered, c.sent) << c.what;
        // Bytes are required only with a true answer. The opposite is not checked, since a row may
        // send something on its way to a refused call, as the one that first sets pin 44 to PWM
        // does.
        if (c.sent) {
            EXPECT_FALSE(bytes.empty()) << c.what;
        }
    }

    // Inside a batch: the line is open, the batch writes them.
    bool inBatch = false;
    // The batch ends with the lambda, so its bytes are on the line before sent() collects them.
    // Pin 13 is bit 5 of port 1 and was the only level set there (0x20), so clearing it sends 91
    // 00 00. The && skips the second command if the first answers false, and C1 01 would then be
    // missing too.
    EXPECT_EQ(rig.sent([&](ofQuorbel& b) {
                  const ofQuorbel::OutputBatch batch(b);
                  inBatch = b.writeDigital(13, 0) && b.setAnalogReporting(1, REPORT_ON);
              }),
              (Bytes{0x91, 0x00, 0x00, 0xC1, 0x01}));
    EXPECT_TRUE(inBatch);
    // The link closed: the port drops the bytes, and the command says so.
    rig.board.disconnect();
    // The batch left a 0 stored for pin 13, so this 1 is a change: the false answer comes from the
    // closed link and not from the rule that skips unchanged values.
    EXPECT_FALSE(rig.board.writeDigital(13, 1));
    // A request depends on no table, so here the link is the only possible reason for the false
    // answer.
    EXPECT_FALSE(rig.board.requestFirmware());
    testing::internal::GetCapturedStdout();
}
