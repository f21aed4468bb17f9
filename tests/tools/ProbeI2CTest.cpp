// firmata-probe --i2c-scan as a process against the simulated board: the
// grid, the JSON, the devices the simulator is given, a board without I2C
// pins and one that does not answer the reads; and a recorded scan decoded
// with the I2C messages named.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "SimHarness.h"
#include "TempFile.h"

namespace {

// Starts a simulator, runs the probe as its own process on the simulator's device path, and checks
// exit status, standard output and standard error. grid() builds the text a scan should draw from
// the addresses expected to answer. step() and scriptedBoard() write the script of a board that
// falls silent after describing itself, for the two scans that must fail. The last test hands the
// probe's recording to the decoder.
const std::string kProbe = PROBE_PROGRAM;
constexpr int kRunLimitMs = 60000;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The grid the probe draws for the default range with `found` present.
std::string grid(const std::vector<int>& found) {
    std::string out = "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n";
    for (int row = 0; row < 0x80; row += 16) {
        char label[8];
        std::snprintf(label, sizeof label, "%02x:", row);
        out += label;
        for (int a = row; a < row + 16; ++a) {
            bool present = false;
            for (int f : found) present = present || f == a;
            char cell[8];
            // The range is tested before presence, so an address outside 0x08 to 0x77 stays blank
            // even when it is in `found`. Row 00 therefore opens with eight blank cells and row 70
            // ends with eight, whose trailing spaces are part of the expected text.
            std::snprintf(cell, sizeof cell, a < 0x08 || a > 0x77 ? "   " : present ? " %02x" : " --", a);
            out += cell;
        }
        out += "\n";
    }
    return out;
}

TEST(ProbeI2C, DrawsTheGridOfTheSimulatedBus) {
    SimProcess sim({});
    const ProgramResult r = runProgram(kProbe, {sim.slavePath(), "--i2c-scan"}, kRunLimitMs);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "\nprotocol 2.5, firmware firmata-board-sim 2.5\n" + grid({0x48, 0x50}))) << r.out;
    EXPECT_EQ(r.err, "");
    // Exactly as drawn by hand for the two devices.
    EXPECT_TRUE(contains(r.out, "40: -- -- -- -- -- -- -- -- 48 -- -- -- -- -- -- --\n"
                                "50: 50 -- -- -- -- -- -- -- -- -- -- -- -- -- -- --\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "00:                         -- -- -- -- -- -- -- --\n")) << r.out;
}

TEST(ProbeI2C, JsonListsTheAddressesFoundAndTheRangeScanned) {
    SimProcess sim({"--board", "uno"});
    const ProgramResult r = runProgram(kProbe, {sim.slavePath(), "--i2c-scan", "--json"}, kRunLimitMs);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    // parse() throws on anything but one JSON document, so stray text on standard output fails the
    // test here.
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    // JSON carries the addresses in decimal: 72 is 0x48 and 80 is 0x50, and the range 8 to 119 is
    // 0x08 to 0x77.
    EXPECT_EQ(doc["i2c"]["found"], nlohmann::json::array({72, 80}));
    EXPECT_EQ(doc["i2c"]["scanned"], nlohmann::json::array({8, 119}));
    EXPECT_EQ(doc["exit_status"], 0);
    EXPECT_TRUE(contains(r.err, grid({0x48, 0x50}))) << "the text goes to standard error";
}

TEST(ProbeI2C, ScansTheDevicesTheSimulatorIsGiven) {
    SimProcess sim({"--i2c", "0x3c:regs"});
    const ProgramResult r = runProgram(kProbe, {sim.slavePath(), "--i2c-scan"}, kRunLimitMs);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    // The whole grid is compared, so 0x48 and 0x50 must be gone: --i2c replaces the default
    // devices rather than adding to them.
    EXPECT_TRUE(contains(r.out, grid({0x3C}))) << r.out;
}

// A script line: "MS" and the bytes in hex.
std::string step(int ms, const std::vector<int>& bytes) {
    // Each value must fit in one byte, because buf has room for a space, two digits and the
    // terminator. step(0, {0xF9, 2, 5}) gives "0 F9 02 05" and a newline.
    std::string line = std::to_string(ms);
    char buf[4];
    for (int b : bytes) {
        std::snprintf(buf, sizeof buf, " %02X", b);
        line += buf;
    }
    return line + "\n";
}

// A board that announces itself and describes four pins, 2 and 3 with I2C
// when `i2c`; it answers nothing (a script).
std::string scriptedBoard(bool i2c) {
    std::vector<int> caps = {0xF0, 0x6C, 0x0A, 1, 0x7F, 0x0A, 1, 0x7F};
    for (int pin = 2; pin < 4; ++pin) {
        caps.insert(caps.end(), {0, 1, 1, 1});
        // The pair 6, 1 is the I2C mode and its resolution, the one difference between the two
        // boards.
        if (i2c) caps.insert(caps.end(), {6, 1});
        caps.push_back(0x7F);
    }
    caps.push_back(0xF7);
    return step(0, {0xF9, 2, 5}) + step(0, {0xF0, 0x79, 2, 5, 'A', 0, 0xF7}) + step(0, caps);
}

TEST(ProbeI2C, ABoardWithoutI2CPinsOrThatDoesNotAnswerSaysSoInOneLine) {
    struct Case {
        const char* what;
        bool i2c;
        int status;
        std::string line;
        std::string error;
    };
    // `line` starts at the colon because the device path before it is known only at run time,
    // while `error` must equal the JSON text in full. The 0.5 s is the --timeout passed below, and
    // 0x08 is the first address scanned.
    const std::vector<Case> cases = {
        {"no I2C pins", false, 4, ": the board lists no I2C pins, so there is no I2C bus to scan.\n",
         "the board lists no I2C pins"},
        {"no answer", true, 3, ": the board did not answer the I2C read of 0x08 within 0.5 s.\n",
         "the board did not answer the I2C read of 0x08"},
    };
    for (const Case& c : cases) {
        TempFile script(scriptedBoard(c.i2c));
        SimProcess sim({"--script", script.path});
        const ProgramResult r =
            runProgram(kProbe, {sim.slavePath(), "--i2c-scan", "--timeout", "0.5", "--json"}, kRunLimitMs);
        EXPECT_EQ(r.exitStatus, c.status) << c.what << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, "firmata-probe: " + sim.slavePath() + c.line)) << c.what << "\n" << r.err;
        EXPECT_FALSE(contains(r.err, "     0  1  2")) << c.what << ": no grid";
        const nlohmann::json doc = nlohmann::json::parse(r.out);
        EXPECT_EQ(doc["error"], c.error) << c.what;
        EXPECT_EQ(doc["i2c"]["found"], nlohmann::json::array()) << c.what;
        // A null range beside an empty list tells a scan that failed from one that finished and
        // found nothing.
        EXPECT_TRUE(doc["i2c"]["scanned"].is_null()) << c.what;
    }
}

TEST(ProbeI2C, ARecordedScanDecodesWithTheI2CMessagesNamed) {
    TempFile capture("");
    SimProcess sim({});
    const ProgramResult r = runProgram(kProbe, {sim.slavePath(), "--i2c-scan", "--record", capture.path}, kRunLimitMs);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const ProgramResult d = runProgram(FIRMATA_DECODE, {capture.path}, kRunLimitMs);
    EXPECT_EQ(d.exitStatus, 0) << d.err;
    const std::vector<std::string> expected = {
        "host   I2C_CONFIG delay 0 us\n",
        "host   I2C_REQUEST 0x08 read 1\n",
        "board  STRING_DATA \"I2C: Too few bytes received\"\n",
        "board  I2C_REPLY 0x08 0x00: no data\n",
        "host   I2C_REQUEST 0x48 read 1\n",
        "board  I2C_REPLY 0x48 0x00: 19\n",
        "board  I2C_REPLY 0x50 0x00: 00\n",
        "host   I2C_REQUEST 0x77 read 1\n",
        "board  I2C_REPLY 0x77 0x00: no data\n",
    };
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = d.out.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << d.out.substr(0, 3000);
        // The next search starts at this match, not after it, so two equal neighbours in
        // `expected` would both match the same text. After a miss `at` stays put, and the later
        // lines are still checked from the last match.
        if (found != std::string::npos) at = found;
    }
    EXPECT_FALSE(contains(d.out, "error:")) << d.out;
}

}  // namespace
