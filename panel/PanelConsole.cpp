/*
 * Prints console lines, flushing each because stdout to a pipe is usually buffered.
 */
#include "PanelConsole.h"

#include <cstdio>

void sayOnConsole(const std::string& line) {
    std::printf("firmata-panel: %s\n", line.c_str());
    std::fflush(stdout);
}
