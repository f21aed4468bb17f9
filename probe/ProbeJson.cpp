/*
 * Turns a filled ProbeReport into indented JSON text. probeJson() assigns the keys from the top
 * down and the ordered json type keeps that order in the output, while small helpers shape one
 * mode, one pin or one monitor part. A value the run did not learn becomes null, but the section
 * of an option that was not asked for is left out altogether.
 */
#include "ProbeJson.h"

#include <nlohmann/json.hpp>

#include <firmata-client/firmataProtocol.h>

namespace {

using json = nlohmann::ordered_json;

json modeValue(int mode) { return isNamedPinMode(mode) ? json(pinModeName(mode)) : json(mode); }

// The value is built before the call even when known is false, so it must be harmless to compute.
// An analogChannel of -1, for example, is made into a json number and then dropped for null.
json orNull(bool known, json value) { return known ? std::move(value) : json(nullptr); }

std::string version(int major, int minor) { return std::to_string(major) + "." + std::to_string(minor); }

json pinJson(const PinInfo& p) {
    json modes = json::array();
    for (const PinCapability& c : p.modes) {
        // A braced list of pairs that each start with a string becomes a JSON object, not an
        // array.
        json mode = {{"mode", modeValue(c.mode)}, {"resolution", c.resolution}};
        // A SERIAL pin's resolution is its role on its port.
        if (c.mode == MODE_SERIAL) mode["role"] = serialPinRole(c.resolution);
        modes.push_back(mode);
    }
    return {{"pin", p.pin},
            {"modes", modes},
            {"analog_channel", orNull(p.analogChannel >= 0, p.analogChannel)},
            {"mode", orNull(p.stateKnown, modeValue(p.mode))},
            {"state", orNull(p.stateKnown, p.state)}};
}

json partJson(const MonitorPart& part) {
    json out = {{"part", part.name},
                {"pin", orNull(part.pin >= 0, part.pin)},
                {"mode", modeValue(part.mode)},
                {"ok", part.ok},
                {"why", orNull(!part.ok, part.why)}};
    // Unlike "pin", this key is absent rather than null when the part is no analog input.
    if (part.analogInput >= 0) out["analog_input"] = part.analogInput;
    return out;
}

}  // namespace

std::string probeJson(const ProbeReport& r) {
    json doc;
    doc["device"] = r.device;
    const BoardIdentity& id = r.identity;
    doc["protocol"] = orNull(id.protocolKnown, version(id.protocolMajor, id.protocolMinor));
    doc["firmware"] = orNull(id.firmwareKnown, json{{"name", id.firmwareName},
                                                   {"version", version(id.firmwareMajor, id.firmwareMinor)}});
    if (r.surveyed) {
        json pins = json::array();
        for (const PinInfo& p : r.pins) pins.push_back(pinJson(p));
        doc["pins"] = pins;
        json features = json::array();
        for (int mode : r.features) features.push_back(modeValue(mode));
        doc["features"] = features;
    }
    if (r.checked) {
        json parts = json::array();
        for (const MonitorPart& part : r.monitorCheck) parts.push_back(partJson(part));
        doc["monitor_check"] = parts;
    }
    if (r.watched) {
        json readings = json::array();
        for (const auto& [input, value] : r.watch) readings.push_back({{"input", input}, {"value", value}});
        doc["watch"] = readings;
    }
    // Tests i2cAsked, not i2cScanned, so a board without I2C pins still gets its "i2c" entry, with
    // "scanned" null.
    if (r.i2cAsked) {
        // Without I2C pins nothing was scanned.
        doc["i2c"] = {{"found", r.i2cFound},
                      {"scanned", orNull(r.i2cScanned, json::array({r.i2cFirst, r.i2cLast}))}};
    }
    doc["exit_status"] = r.exitStatus;
    doc["error"] = orNull(!r.error.empty(), r.error);
    // Bytes from the board (the firmware name) need not be UTF-8: replace
    // what is not, rather than fail.
    return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}
