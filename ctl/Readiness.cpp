#include "Readiness.h"

PumpEnd awaitBoard(Pump& pump, const int& versionAnswers, CtlClock::time_point deadline) {
    const int before = versionAnswers;
    ofQuorbel& board = pump.board();
    board.requestProtocolVersion();
    return pump.until([&] { return versionAnswers > before; }, deadline, [&] { board.requestProtocolVersion(); },
                      READINESS_ASK_INTERVAL);
}
