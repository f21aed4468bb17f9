#pragma once
// PinTable: the probe's table of pins, one line per pin under a header:
//
//   pin  modes                                     analog  mode    state
//     0  SERIAL(1)                                 -       SERIAL  0
//    13  INPUT(1) OUTPUT(1) PWM(8) SERVO(14) ...   -       OUTPUT  1
//    54  INPUT(1) OUTPUT(1) ANALOG(10) ...         0       ANALOG  0
//
// Each mode with its resolution in bits; a mode without a name as its
// number; "-" for a pin that is no analog input, "?" for a pin whose state
// did not arrive, "(none)" for a pin that lists no mode. Columns are as wide
// as their widest entry.

#include <string>
#include <vector>

#include "PinInfo.h"

// The table, each line ended by a line break.
std::string formatPinTable(const std::vector<PinInfo>& pins);

// "SERVO(14)".
std::string capabilityText(const PinCapability& c);
