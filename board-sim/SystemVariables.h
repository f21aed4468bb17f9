#pragma once
// The configurable firmware's system variables (sysex 0x66):
//   F0 66 write type status id(2 groups) pin value(5 groups) F7
// A query (write 0) of an integer (type 01) answers the same layout with
// status 0 and the value: variable 0 answers 1 (the query works), 1 the
// largest sysex message the board takes, 2 its input buffer size. Any other
// variable, a write, or another type answers status 4 (unknown variable)
// with the value 0. A query without its id and pin is ignored.

#include <cstdint>
#include <vector>

#include "BoardPins.h"

BoardOutcome systemVariableMessage(const std::vector<uint8_t>& d);
