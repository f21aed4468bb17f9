/*
 * Writes the timestamped log and the error lines; the steady clock keeps the times from jumping
 * when the system clock is set.
 */
#include "Console.h"

#include <cstdio>

Console::Console() : start_(std::chrono::steady_clock::now()) {}

void Console::line(const std::string& text) const {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::printf("[%9.3f] %s\n", seconds, text.c_str());
    std::fflush(stdout);
}

void Console::error(const std::string& text) {
    std::fprintf(stderr, "firmata-board-sim: %s\n", text.c_str());
    std::fflush(stderr);
}
