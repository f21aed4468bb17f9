#pragma once
// The command-line values of the configurable firmware's simulated
// sensors, and of the script steps that change them (Script.h).
//
//   --onewire PIN[:ROM[:CELSIUS]]  a DS18B20 on PIN (2..69); ROM 16 hex
//                                  digits (family 28, its last byte the
//                                  CRC-8 of the seven before); by default
//                                  28ff4c6e741603d0 for the first sensor,
//                                  the serial number counted up for each
//                                  further one; CELSIUS default 21.5,
//                                  -55..125
//   --dht PIN:CELSIUS:HUMIDITY     a DHT22 on PIN; -40..80 °C, 0..100 %

#include <string>
#include <vector>

#include "Ds18b20.h"

struct OneWireSensorOption {
    int pin = 0;
    Ds18b20::Rom rom{};
    double celsius = 21.5;
};

struct DhtSensorOption {
    int pin = 0;
    double celsius = 0;
    double humidity = 0;
};

// `others` are the sensors given before (the default ROM differs from
// theirs). False with `error` set for a bad value.
bool parseOneWireOption(const std::string& value, const std::vector<OneWireSensorOption>& others,
                        OneWireSensorOption& out, std::string& error);
bool parseDhtOption(const std::string& value, DhtSensorOption& out, std::string& error);

// Pieces shared with the script steps: a ROM of 16 hex digits with a right
// CRC and the DS18B20 family; a temperature and a humidity in range.
bool parseRom(const std::string& text, Ds18b20::Rom& rom, std::string& error);
bool parseNumberIn(const std::string& text, double low, double high, double& out);
