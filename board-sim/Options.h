#pragma once
// Options: the simulator's command line.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FeatureOptions.h"
#include "I2CBus.h"

struct Options {
    std::string link;            // --link PATH: also make PATH a symlink to the pty
    std::string network;         // --tcp-listen / --tcp-connect, as a network
                                 // device name (tcp-listen://..., tcp://...);
                                 // empty: the board is on a pty
    std::string script;          // --script FILE: send only this script's bytes
    std::string board = "large"; // --board NAME: the board's layout (BoardModel.h)
    std::string replay;          // --replay FILE: play the board's side of a capture
    double speed = 1.0;          // --speed X: replay X times as fast; 0 = as fast as the line allows
    bool expect = false;         // --expect: compare the host's bytes with the capture's
    int intervalMs = 19;         // --interval MS: analog sampling interval at power-up
    int toggleMs = 1000;         // --toggle MS: half-period of digital pin 8
    uint32_t seed = 1;           // --seed N: picks the analog waveforms
    bool traceBytes = false;     // --trace-bytes: raw hex after each decoded line
    bool once = false;           // --once: exit at the first hang-up
    bool legacyServo = false;    // --legacy-servo: take the old servo sysex
    int bootMs = 0;              // --boot MS: a board that resets when its port
                                 // opens, deaf and silent this long first
    bool running = false;        // --running: a board already running when a
                                 // host opens the line (no reset, no announcement)
    bool help = false;           // --help
    bool quiet = false;          // --quiet (LinkOptions.h)
    bool version = false;        // --version
    // --i2c ADDR:KIND, repeatable: the devices on the I2C bus, instead of
    // I2CBus::defaultDevices()
    std::vector<I2CDeviceOption> i2cDevices = I2CBus::defaultDevices();
    std::string liveScript;      // --live-script FILE: played on the live board
    bool configurable = false;   // --firmware configurable (else standard)
    // The configurable firmware's sensors: --onewire, --dht (repeatable)
    std::vector<OneWireSensorOption> oneWireSensors;
    std::vector<DhtSensorOption> dhtSensors;
    std::string control;         // --control PATH: a named pipe of steps played at once
    // --serial-loop A:B (repeatable): serial ports wired to each other
    std::vector<std::pair<int, int>> serialLoops;
};

// Parses argv. Returns false with error set on an unknown option, a bad or
// missing value, or options that do not go together (--script with
// --replay; --speed or --expect without --replay; --live-script with
// either; two devices at one I2C address; a sensor of the configurable
// firmware without it; that firmware on the small board).
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

// The --help text.
std::string usage();
