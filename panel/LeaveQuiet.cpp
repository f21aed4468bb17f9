/*
 * Walks the client's analog and port reporting tables and sends an off for each entry still on,
 * batched so that the commands leave together.
 */
#include "LeaveQuiet.h"

int switchOffReports(ofQuorbel& board) {
    const ofQuorbel::OutputBatch batch(board);
    int off = 0;
    for (int channel = 0; channel < TOTAL_ANALOG_PINS; ++channel) {
        if (board.getAnalogReporting(channel) != REPORT_ON) continue;
        board.setAnalogReporting(channel, REPORT_OFF);
        ++off;
    }
    for (int port = 0; port < TOTAL_PORTS; ++port) {
        if (board.getPortReporting(port) == REPORT_OFF) continue;
        board.setPortReporting(port, REPORT_OFF);
        ++off;
    }
    return off;
}
