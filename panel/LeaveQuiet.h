#pragma once
// Leaving the board as the panel found it: before the panel exits, every
// report it switched on is switched off again, so the next program on the
// line does not meet a stream it never asked for.
//
// switchOffReports() sends REPORT_ANALOG off for every analog input and
// REPORT_DIGITAL off for every port that the client's reporting tables have
// on (the tables hold what this client sent: what the panel switched on).
// The caller stops its continuous I2C reads too, then confirms the lot
// (ofQuorbel::confirm()): the board's answer to the protocol version asked
// behind them proves it has read every byte.

#include <firmata-client/ofQuorbel.h>

// Returns how many reports it switched off.
int switchOffReports(ofQuorbel& board);
