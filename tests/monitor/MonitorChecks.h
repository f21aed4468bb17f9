#pragma once
// MonitorChecks: what the monitor's program tests look for, shared by the
// end-to-end, fault and network tests: the bytes of its first ready frame,
// bounded waits, counting console lines, and reading its column off screen.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "MonitorPicture.h"
#include "MonitorWindow.h"

// The first ready frame, on any line: pin modes for pins 48 (output), 8
// (input) and 0 (servo), each with the port reporting switch it implies;
// analog reporting with the value 2 for inputs 0..7 (the pin configuration,
// the first MONITOR_PIN_CONFIGURATION_BYTES); then, after the pump, pin 48
// (port 6) written 0 and the servo on pin 0 written 0.
inline const std::vector<uint8_t> MONITOR_FIRST_FRAME{
    0xF4, 0x30, 0x01, 0xD6, 0x00,  //
    0xF4, 0x08, 0x00, 0xD1, 0x01,  //
    0xF4, 0x00, 0x04, 0xD0, 0x00,  //
    0xC0, 0x02, 0xC1, 0x02, 0xC2, 0x02, 0xC3, 0x02, 0xC4, 0x02, 0xC5, 0x02, 0xC6, 0x02, 0xC7, 0x02,
    0x96, 0x00, 0x00,  //
    0xE0, 0x00, 0x00,
};
constexpr std::size_t MONITOR_PIN_CONFIGURATION_BYTES = 31;

// Polls `holds` every 50 ms until it is true or `timeout` has passed.
inline bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (holds()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// How often `part` occurs in `text` (a console line, usually).
inline std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Row r (0..9) of the column as shown: "Analog 3 1023", "Servo 0 12.3000002".
inline std::string row(const MonitorWindow& window, int r) {
    return readText(window.grab(), COLUMN_X, columnBaseline(r), 24);
}

// The angle in the servo row; -1 if unreadable.
inline double shownAngle(const MonitorWindow& window) {
    const std::string text = row(window, 9);
    const std::string prefix = "Servo 0 ";
    if (text.compare(0, prefix.size(), prefix) != 0) return -1;
    return std::atof(text.c_str() + prefix.size());
}
