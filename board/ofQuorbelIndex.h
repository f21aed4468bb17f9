#pragma once
// The index tests of the client's public operations: a pin, port or analog
// input outside the tables reaches no table and sends nothing.

#include <firmata-client/firmataProtocol.h>

inline bool isPin(int pin) { return pin >= 0 && pin < TOTAL_PINS; }
inline bool isPort(int port) { return port >= 0 && port < TOTAL_PORTS; }
inline bool isAnalogInput(int analogPin) { return analogPin >= 0 && analogPin < TOTAL_ANALOG_PINS; }
