/*
 * Runs the client's handshake while waiting for the board to answer, then stops it.
 */
#include "Readiness.h"

PumpEnd awaitBoard(Pump& pump, CtlClock::time_point deadline) {
    ofQuorbel& board = pump.board();
    board.startHandshake();
    const PumpEnd end = pump.until([&] { return board.getLinkState() == ofLinkState::answering; }, deadline);
    board.stopHandshake();
    return end;
}
