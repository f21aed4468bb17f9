#pragma once
// The panel's console lines: one line each on standard output,
// "firmata-panel: ..." (identification, the board's pins, no answer,
// silent, gone, back, restarted, open failures). The parts that say something take a
// PanelSay, so that they need no console of their own.

#include <functional>
#include <string>

using PanelSay = std::function<void(const std::string& line)>;

// Prints "firmata-panel: LINE" and flushes, so that a reader of the pipe
// sees each line as it is said.
void sayOnConsole(const std::string& line);
