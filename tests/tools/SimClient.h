#pragma once
// The board client on the simulated board, as the tests that drive the
// client against firmata-board-sim open it and wait on it.

#include <chrono>
#include <functional>
#include <thread>

#include <firmata-client/ofLog.h>
#include <firmata-client/ofQuorbel.h>

#include "SimHarness.h"

// Opens `board` on the simulator's pseudo-terminal at 57600 baud, with no
// settle delay (the simulator answers at once) and the kit's device listing
// kept off standard error; whether the port opened.
inline bool connectToSim(ofQuorbel& board, const SimProcess& sim) {
    ofSetLogLevel(OF_LOG_SILENT);  // the device listing
    board.setUseSettleDelay(false);
    const bool opened = board.connect(sim.slavePath(), 57600);
    ofSetLogLevel(OF_LOG_WARNING);
    return opened;
}

// Pumps `board` until `done` holds or `timeout` passes; whether it held.
inline bool pumpUntil(ofQuorbel& board, const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        board.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
