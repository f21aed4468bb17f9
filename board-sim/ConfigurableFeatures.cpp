/*
 * Passes each sysex message to the object that plays its feature and gathers what those objects
 * send unasked. A message enters through sysEx(), which picks the handler by the command byte; the
 * features then work on the board's pins through BoardPins. Timed output goes the other way:
 * tick() collects what is due and nextDue() tells when to call again, so a source added to one has
 * to be added to the other. The boot text is the one timed item kept here itself, in bootTextAt_,
 * where time_point::max() stands for nothing due.
 */
#include "ConfigurableFeatures.h"

#include <algorithm>
#include <cstdio>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofSevenBit.h>

#include "ConfigurableFirmware.h"
#include "StringData.h"
#include "SystemVariables.h"

namespace {
// Resolutions as the capability reply gives them.
constexpr int kDigitalBits = 1;
constexpr int kAnalogBits = 10;
constexpr int kPwmBits = 8;
constexpr int kServoBits = 14;
constexpr int kStepperResolution = 21;
constexpr int kEncoderResolution = 28;
constexpr int kDhtResolution = 64;
constexpr int kFrequencyResolution = 0;

constexpr int kFirstAnalogPin = 54;
constexpr int kLastPin = 69;

// Decides both ENCODER and FREQUENCY, so the two modes are listed on the same pins.
bool interruptPin(int pin) { return pin == 2 || pin == 3 || (pin >= 18 && pin <= 21); }
}  // namespace

// The order of the pushes is the order of the list. Pin 20, for example, gives INPUT, OUTPUT,
// SERVO, I2C, ONEWIRE, STEPPER, ENCODER, PULLUP, DHT, FREQUENCY. An empty list means the pin has
// no modes.
std::vector<PinCapability> ConfigurableFeatures::capabilities(int pin) {
    if (pin < 2 || pin > kLastPin) return {};
    std::vector<PinCapability> out = {{MODE_INPUT, kDigitalBits}, {MODE_OUTPUT, kDigitalBits}};
    if (pin >= kFirstAnalogPin) out.push_back({MODE_ANALOG, kAnalogBits});
    if ((pin >= 2 && pin <= 13) || (pin >= 44 && pin <= 46)) out.push_back({MODE_PWM, kPwmBits});
    if (pin <= 49) out.push_back({MODE_SERVO, kServoBits});
    if (pin == 20 || pin == 21) out.push_back({MODE_I2C, kDigitalBits});
    out.push_back({MODE_ONEWIRE, kDigitalBits});
    out.push_back({MODE_STEPPER, kStepperResolution});
    if (interruptPin(pin)) out.push_back({MODE_ENCODER, kEncoderResolution});
    // Pin 14 is TX3 (role 7), 15 RX3 (6), ... 19 RX1 (2).
    if (pin >= 14 && pin <= 19) out.push_back({MODE_SERIAL, 7 - (pin - 14)});
    out.push_back({MODE_PULLUP, kDigitalBits});
    if (pin >= 50 && pin <= 53) out.push_back({MODE_SPI, kDigitalBits});
    out.push_back({MODE_DHT, kDhtResolution});
    if (interruptPin(pin)) out.push_back({MODE_FREQUENCY, kFrequencyResolution});
    return out;
}

// Has to name the same commands as the switch in sysEx(). SPI and the frequency counter belong
// here although their messages are ignored, so that they get the line with their own reason.
bool ConfigurableFeatures::handles(int command) {
    return command == ONEWIRE_DATA || command == DHT_DATA || command == SYSTEM_VARIABLE || command == SERIAL_MESSAGE ||
           command == ENCODER_DATA || command == STEPPER_DATA || command == SPI_DATA || command == FREQUENCY_COMMAND;
}

BoardOutcome ConfigurableFeatures::sysEx(const std::vector<uint8_t>& d, const std::vector<uint8_t>& buffer,
                                         BoardClock::time_point now, BoardPins& pins) {
    // The command byte is read without a size check, so d must not be empty.
    switch (d[0]) {
    case SERIAL_MESSAGE: return serial_.message(d, pins);
    case ENCODER_DATA: return encoders_.message(d, pins);
    // Only the steppers get the buffer besides the message, and with it the bytes left over past
    // d.size().
    case STEPPER_DATA: return steppers_.message(d, buffer, now, pins);
    case ONEWIRE_DATA: return oneWire_.message(d, now, pins);
    case DHT_DATA: return dht_.message(d, pins);
    case SYSTEM_VARIABLE: return systemVariableMessage(d);
    case SPI_DATA:
    case FREQUENCY_COMMAND:
        // Built in, but what they do needs a peer on their pins.
        return {std::string(d[0] == SPI_DATA ? "spi" : "frequency counter") +
                    " ignored: nothing is wired to its pins on the simulated board, so nothing answers",
                {}};
    default: return {"sysex ignored: not a feature of this firmware", {}};
    }
}

void ConfigurableFeatures::pinModeSet(std::vector<std::string>& notes) {
    // dropped() gives an empty text when no sensor was taken, and then no note is added.
    const std::string dht = dht_.dropped();
    if (!dht.empty()) notes.push_back(dht);
}

// The step's text is made before the change is tried, so a refusal can repeat the values asked for
// and add the reason.
std::string ConfigurableFeatures::sensorStep(const SensorStep& step, BoardClock::time_point now) {
    std::string error;
    char text[128];
    switch (step.kind) {
    case SensorStep::Kind::OneWire:
        // The temporary ROM text lives until the end of this call, which is as long as its c_str()
        // is needed.
        std::snprintf(text, sizeof text, "DS18B20 %son pin %d at %.2f °C",
                      step.rom ? (Ds18b20::romText(*step.rom) + " ").c_str() : "", step.pin, step.celsius);
        if (!oneWire_.setCelsius(step.pin, step.rom, step.celsius, now, error)) return std::string(text) + " ignored: " + error;
        return text;
    case SensorStep::Kind::Dht:
        std::snprintf(text, sizeof text, "DHT on pin %d at %.1f °C, %.1f %%", step.pin, step.celsius, step.humidity);
        if (!dht_.set(step.pin, {step.celsius, step.humidity}, error)) return std::string(text) + " ignored: " + error;
        return text;
    case SensorStep::Kind::Encoder: break;
    }
    return encoders_.turn(step.pin, step.pinB, step.steps);
}

// bootTextAt_ is left alone, so a reset in the first 2 s after a power-up does not cancel the boot
// text.
void ConfigurableFeatures::reset() {
    dht_.reset();
    serial_.reset();
    steppers_.reset();
}

void ConfigurableFeatures::powerUp(BoardClock::time_point now) {
    reset();
    oneWire_.powerUp();
    encoders_.powerUp(now);
    bootTextAt_ = now + std::chrono::milliseconds(configurable::kBootTextMs);
}

void ConfigurableFeatures::tick(BoardClock::time_point now, int samplingMs, std::vector<BoardOutcome>& out) {
    if (now >= bootTextAt_) {
        // Cleared before the text is queued, so it goes out once per power-up and nextDue() stops
        // reporting a time already past.
        bootTextAt_ = BoardClock::time_point::max();
        std::vector<uint8_t> text;
        appendStringData(text, configurable::kBootText);
        out.push_back({std::string("sent the text \"") + configurable::kBootText + "\"", text});
    }
    serial_.tick(now, out);
    steppers_.tick(now, out);
    encoders_.tick(now, samplingMs, out);
}

BoardClock::time_point ConfigurableFeatures::nextDue(int samplingMs) const {
    // An idle source reports time_point::max(), which loses to any real time, so no separate test
    // for idle is needed.
    return std::min({bootTextAt_, serial_.nextDue(), steppers_.nextDue(), encoders_.nextDue(samplingMs)});
}
