#pragma once
// SensorStep: a script step that changes what the configurable firmware's
// sensors feel, as something outside the board would (Script.h):
//
//   MS onewire PIN [ROM] CELSIUS    the DS18B20 with ROM on PIN (every one
//                                   on PIN without a ROM) feels CELSIUS
//   MS dht PIN CELSIUS HUMIDITY     the DHT sensor on PIN reads so
//   MS encoder PINA PINB STEPS      the encoder wired to PINA and PINB is
//                                   turned STEPS (negative: backwards, B
//                                   before A)
//
// A step for a sensor the board does not have is printed as ignored when it
// is played.

#include <optional>
#include <sstream>
#include <string>

#include "Ds18b20.h"

struct SensorStep {
    enum class Kind { OneWire, Dht, Encoder };
    Kind kind = Kind::OneWire;
    int pin = 0;   // the sensor's pin; an encoder's pin A
    int pinB = 0;  // an encoder's pin B
    std::optional<Ds18b20::Rom> rom;
    double celsius = 0;
    double humidity = 0;
    long steps = 0;
};

// Whether `word` starts a sensor step.
bool isSensorStep(const std::string& word);
// The rest of a step that started with `word`; false with `error` set (no
// "FILE:LINE: " prefix).
bool parseSensorStep(const std::string& word, std::istringstream& words, SensorStep& step, std::string& error);
