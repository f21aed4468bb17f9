/*
 * Recognises the sensor keywords and parses the words after them into a SensorStep. Callers ask
 * isSensorStep() first, since parseSensorStep() treats whatever is neither "onewire" nor "dht" as
 * an encoder.
 */
#include "SensorStep.h"

#include "FeatureOptions.h"

namespace {
// The digit test refuses signs, points and exponents that a number parser might accept, so the
// cast to int drops no fraction.
bool parsePin(const std::string& text, int& pin) {
    double v = 0;
    if (text.find_first_not_of("0123456789") != std::string::npos || !parseNumberIn(text, 0, 127, v)) return false;
    pin = int(v);
    return true;
}
}  // namespace

bool isSensorStep(const std::string& word) { return word == "onewire" || word == "dht" || word == "encoder"; }

bool parseSensorStep(const std::string& word, std::istringstream& words, SensorStep& step, std::string& error) {
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    if (word == "onewire") {
        step.kind = SensorStep::Kind::OneWire;
        // The count is checked before args is indexed. The temperature is the last word in both
        // forms, so "10 30.25" and "10 ROM 30.25" share this test.
        bool ok = (args.size() == 2 || args.size() == 3) && parsePin(args[0], step.pin) &&
                  parseNumberIn(args.back(), -55, 125, step.celsius);
        if (ok && args.size() == 3) {
            Ds18b20::Rom rom{};
            ok = parseRom(args[1], rom, error);
            // Returns here so that the general usage text below does not replace the error
            // parseRom() was given to fill.
            if (!ok) return false;
            step.rom = rom;
        }
        if (!ok) error = "expected \"onewire PIN [ROM] CELSIUS\" (-55..125 °C)";
        return ok;
    }
    if (word == "dht") {
        step.kind = SensorStep::Kind::Dht;
        const bool ok = args.size() == 3 && parsePin(args[0], step.pin) &&
                        parseNumberIn(args[1], -40, 80, step.celsius) && parseNumberIn(args[2], 0, 100, step.humidity);
        if (!ok) error = "expected \"dht PIN CELSIUS HUMIDITY\" (-40..80 °C, 0..100 %)";
        return ok;
    }
    step.kind = SensorStep::Kind::Encoder;
    double steps = 0;
    const bool ok = args.size() == 3 && parsePin(args[0], step.pin) && parsePin(args[1], step.pinB) &&
                    args[2].find_first_not_of("-0123456789") == std::string::npos &&
                    parseNumberIn(args[2], -1000000, 1000000, steps);
    step.steps = long(steps);
    if (!ok) error = "expected \"encoder PINA PINB STEPS\" (whole steps, negative backwards)";
    return ok;
}
