// ofMessageText: the configurable firmware's messages in words (serial
// ports, OneWire, steppers, encoders, DHT sensors, system variables, and
// the SPI and frequency messages by name).

#include <firmata-client/ofMessageText.h>

#include <cstdio>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofBoardSerial.h>
#include <firmata-client/ofDHT.h>
#include <firmata-client/ofEncoder.h>
#include <firmata-client/ofOneWire.h>
#include <firmata-client/ofStepper.h>
#include <firmata-client/ofSystemVariable.h>

namespace {

using Values = std::vector<std::pair<std::string, long long>>;

// Leaves problem unset; refused() is where a decoder's reason is added.
ofMessageDescription described(std::string name, std::string text, Values values = {}) {
    ofMessageDescription d;
    d.name = std::move(name);
    d.text = std::move(text);
    d.values = std::move(values);
    return d;
}

// A message its decoder refused: the name, its bytes, the reason.
ofMessageDescription refused(const std::string& name, const ofFirmataMessage& m, const std::string& why) {
    // Byte 0 is the family's command, which the name already stands for, so the hex starts at 1.
    // The message's values stay empty, since nothing was decoded.
    ofMessageDescription d = described(name, name + " " + ofHexBytes(m.data, 1));
    d.problem = why;
    return d;
}

// Takes long long so that counts, pins and 32-bit positions go through one function without being
// cut.
std::string n(long long v) { return std::to_string(v); }

// A stepper speed or acceleration: as few digits as say it.
std::string real(double v) {
    // Six significant digits without trailing zeros: 200.0 gives "200" and 0.5 gives "0.5". From a
    // million up the exponent form appears, 1234567 as "1.23457e+06", which still fits the buffer.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// Needs no direction, unlike the stepper or encoder functions, because the command inside the
// message tells a write from a reply.
ofMessageDescription serial(const ofFirmataMessage& m) {
    ofSerialMessage s;
    std::string why;
    if (!decodeSerialMessage(m.data, s, why)) return refused("SERIAL", m, why);
    const std::string port = n(s.port);
    switch (s.command) {
    case SERIAL_CONFIG: {
        std::string text = "SERIAL_CONFIG " + port + " " + n(s.baud) + " baud";
        // A negative rxPin means the message named no pins. The one test covers both, so txPin is
        // printed on the strength of rxPin.
        if (s.rxPin >= 0) text += " rx " + n(s.rxPin) + " tx " + n(s.txPin);
        return described("SERIAL_CONFIG", text, {{"port", s.port}, {"baud", s.baud}});
    }
    case SERIAL_WRITE:
    case SERIAL_REPLY: {
        const std::string name = s.command == SERIAL_WRITE ? "SERIAL_WRITE" : "SERIAL_REPLY";
        // An empty write or reply is worded as "no data", so the text does not end in a bare
        // colon; count is then 0.
        return described(name, name + " " + port + ": " + (s.bytes.empty() ? "no data" : ofHexBytes(s.bytes)),
                         {{"port", s.port}, {"count", (long long)s.bytes.size()}});
    }
    case SERIAL_READ:
        // Every mode but SERIAL_STOP_READING is worded as continuous; the number itself is kept in
        // the values.
        return described("SERIAL_READ",
                         "SERIAL_READ " + port + (s.readMode == SERIAL_STOP_READING ? " stop" : " continuously"),
                         {{"port", s.port}, {"mode", s.readMode}});
    case SERIAL_CLOSE: return described("SERIAL_CLOSE", "SERIAL_CLOSE " + port, {{"port", s.port}});
    case SERIAL_FLUSH: return described("SERIAL_FLUSH", "SERIAL_FLUSH " + port, {{"port", s.port}});
    // Whatever the decoder accepts beyond the cases above is worded as listen, so a new serial
    // command needs its own case before this.
    default: return described("SERIAL_LISTEN", "SERIAL_LISTEN " + port, {{"port", s.port}});
    }
}

// ROM texts joined by single spaces, or "none", so that a search that found nothing still reads as
// an answer.
std::string roms(const std::vector<ofOneWireRom>& list) {
    if (list.empty()) return "none";
    std::string out;
    for (const ofOneWireRom& rom : list) out += (out.empty() ? "" : " ") + ofOneWireRomText(rom);
    return out;
}

ofMessageDescription oneWire(const ofFirmataMessage& m) {
    ofOneWireMessage o;
    std::string why;
    if (!decodeOneWireMessage(m.data, o, why)) return refused("ONEWIRE", m, why);
    const std::string pin = n(o.pin);
    // Commands are a set of flag bits, while the requests and replies below are single values, so
    // the flags have to be sorted out before the switch.
    if (isOneWireCommand(o.command)) {
        // The parts are independent and are written in a fixed order, not as alternatives. On pin
        // 2 with the reset, skip and write flags and the byte 44, the text is "ONEWIRE_COMMAND 2
        // reset skip write 44".
        std::string text = "ONEWIRE_COMMAND " + pin;
        if (o.command & ONEWIRE_RESET) text += " reset";
        if (o.command & ONEWIRE_SKIP) text += " skip";
        if (o.command & ONEWIRE_SELECT) text += " select " + ofOneWireRomText(o.rom);
        if (o.command & ONEWIRE_WRITE) text += " write " + ofHexBytes(o.data);
        if (o.command & ONEWIRE_READ) text += " read " + n(o.readCount) + " id " + n(o.correlationId);
        if (o.command & ONEWIRE_DELAY) text += " delay " + n(o.delayMs) + " ms";
        Values values = {{"pin", o.pin}, {"flags", o.command}};
        // The count and id mean something only when the read flag is set, so the values have them
        // just then. The id is what ties the later ONEWIRE_READ_REPLY to this command.
        if (o.command & ONEWIRE_READ) values.insert(values.end(), {{"count", o.readCount}, {"id", o.correlationId}});
        return described("ONEWIRE_COMMAND", text, values);
    }
    switch (o.command) {
    case ONEWIRE_CONFIG_REQUEST:
        return described("ONEWIRE_CONFIG", "ONEWIRE_CONFIG " + pin + (o.parasitePower ? " parasite power" : ""),
                         {{"pin", o.pin}, {"power", o.parasitePower ? 1 : 0}});
    case ONEWIRE_SEARCH_REQUEST: return described("ONEWIRE_SEARCH", "ONEWIRE_SEARCH " + pin, {{"pin", o.pin}});
    case ONEWIRE_SEARCH_ALARMS_REQUEST:
        return described("ONEWIRE_ALARM_SEARCH", "ONEWIRE_ALARM_SEARCH " + pin, {{"pin", o.pin}});
    case ONEWIRE_SEARCH_REPLY:
    case ONEWIRE_SEARCH_ALARMS_REPLY: {
        // Both searches answer in the same form, so the command picks the name and the rest is
        // shared.
        const std::string name =
            o.command == ONEWIRE_SEARCH_REPLY ? "ONEWIRE_SEARCH_REPLY" : "ONEWIRE_ALARM_SEARCH_REPLY";
        return described(name, name + " " + pin + ": " + roms(o.roms),
                         {{"pin", o.pin}, {"roms", (long long)o.roms.size()}});
    }
    // Reached by what is left after the commands, requests and search replies, which is worded as
    // the answer to a read.
    default:
        return described("ONEWIRE_READ_REPLY",
                         "ONEWIRE_READ_REPLY " + pin + " id " + n(o.correlationId) + ": " +
                             (o.data.empty() ? "no data" : ofHexBytes(o.data)),
                         {{"pin", o.pin}, {"id", o.correlationId}, {"count", (long long)o.data.size()}});
    }
}

std::string stepperInterface(const ofStepperConfig& c) {
    std::string text;
    // STEPPER_DRIVER is a special value of wires, with the step pin first and the direction pin
    // second. Other values are the number of coil wires, and the pins are then listed in their
    // order.
    if (c.wires == STEPPER_DRIVER) {
        text = "driver step " + n(c.pins[0]) + " dir " + n(c.pins[1]);
    } else {
        text = n(c.wires) + "-wire";
        for (int pin : c.pins) text += " " + n(pin);
    }
    // A negative enablePin means there is none, so it is left out of the text.
    if (c.enablePin >= 0) text += " enable " + n(c.enablePin);
    static const char* const sizes[] = {"whole step", "half step", "quarter step"};
    // The range is tested before the table is indexed; a step size outside 0 to 2 is given as a
    // number. A step size of 1 reads "half step".
    text += ", " + (c.stepSize >= 0 && c.stepSize <= 2 ? std::string(sizes[c.stepSize]) : "step size " + n(c.stepSize));
    if (c.invert != 0) {
        char buf[24];
        // The mask keeps the number to two hex digits, so the text has a fixed length well within
        // the buffer.
        std::snprintf(buf, sizeof buf, ", invert 0x%02X", unsigned(c.invert & 0xFF));
        text += buf;
    }
    return text;
}

ofMessageDescription stepper(const ofFirmataMessage& m, bool board) {
    ofStepperMessage s;
    std::string why;
    if (!decodeStepperMessage(m.data, s, why)) return refused("STEPPER", m, why);
    const std::string d = n(s.device);
    // Both helpers put the device number in the text and the values. valued() adds the number
    // s.value under the given key, with "= " before it when the board sent it: the host's
    // "STEPPER_TO 0 100" is the board's "STEPPER_TO 0 = 100".
    const auto plain = [&](const char* name) { return described(name, std::string(name) + " " + d, {{"device", s.device}}); };
    const auto valued = [&](const char* name, const char* key) {
        return described(name, std::string(name) + " " + d + " " + (board ? "= " : "") + n(s.value),
                         {{"device", s.device}, {key, s.value}});
    };
    switch (s.command) {
    case STEPPER_CONFIG:
        return described("STEPPER_CONFIG", "STEPPER_CONFIG " + d + " " + stepperInterface(s.config),
                         {{"device", s.device}, {"wires", s.config.wires}});
    case STEPPER_ZERO: return plain("STEPPER_ZERO");
    case STEPPER_STEP: return valued("STEPPER_MOVE", "steps");
    case STEPPER_TO: return valued("STEPPER_TO", "position");
    case STEPPER_ENABLE:
        return described("STEPPER_ENABLE", "STEPPER_ENABLE " + d + (s.on ? " on" : " off"),
                         {{"device", s.device}, {"on", s.on ? 1 : 0}});
    case STEPPER_STOP: return plain("STEPPER_STOP");
    case STEPPER_REPORT_POSITION:
        // The query and its answer share one command, so hasValue tells them apart, not the
        // direction, and each gets its own name.
        if (!s.hasValue) return plain("STEPPER_REPORT_POSITION");
        return described("STEPPER_POSITION", "STEPPER_POSITION " + d + " = " + n(s.value),
                         {{"device", s.device}, {"position", s.value}});
    case STEPPER_SET_ACCELERATION:
        // values holds whole numbers, so the acceleration, and likewise the speed below, is given
        // in the text alone.
        return described("STEPPER_ACCELERATION", "STEPPER_ACCELERATION " + d + " " + real(s.real) + " steps/s²",
                         {{"device", s.device}});
    case STEPPER_SET_SPEED:
        return described("STEPPER_SPEED", "STEPPER_SPEED " + d + " " + real(s.real) + " steps/s", {{"device", s.device}});
    case STEPPER_MOVE_COMPLETE:
        return described("STEPPER_MOVE_COMPLETE", "STEPPER_MOVE_COMPLETE " + d + " = " + n(s.value),
                         {{"device", s.device}, {"position", s.value}});
    // In the group messages s.device holds the group's number, hence the key "group".
    case STEPPER_GROUP_CONFIG: {
        std::string list;
        for (int device : s.devices) list += " " + n(device);
        return described("STEPPER_GROUP_CONFIG", "STEPPER_GROUP_CONFIG " + d + ":" + (list.empty() ? " none" : list),
                         {{"group", s.device}, {"devices", (long long)s.devices.size()}});
    }
    case STEPPER_GROUP_TO: {
        std::string list;
        // Each position brings its own leading space, so the list follows the colon directly:
        // positions 100 and -50 for group 0 give "STEPPER_GROUP_TO 0: 100 -50".
        for (std::int32_t p : s.positions) list += " " + n(p);
        return described("STEPPER_GROUP_TO", "STEPPER_GROUP_TO " + d + ":" + (list.empty() ? " none" : list),
                         {{"group", s.device}});
    }
    case STEPPER_GROUP_STOP:
        return described("STEPPER_GROUP_STOP", "STEPPER_GROUP_STOP " + d, {{"group", s.device}});
    default: return described("STEPPER_GROUP_COMPLETE", "STEPPER_GROUP_COMPLETE " + d, {{"group", s.device}});
    }
}

ofMessageDescription encoder(const ofFirmataMessage& m, bool board) {
    std::string why;
    // The two directions have different layouts: the board sends positions, the host commands. The
    // wrong decoder would misread the bytes, so the direction has to be settled first.
    if (board) {
        std::vector<ofEncoderPosition> positions;
        if (!decodeEncoderPositions(m.data, positions, why)) return refused("ENCODER", m, why);
        std::string text = "ENCODER";
        for (std::size_t i = 0; i < positions.size(); ++i)
            text += (i == 0 ? " " : ", ") + n(positions[i].encoder) + " = " + n(positions[i].position);
        Values values;
        // A single position is given by encoder and value; otherwise the values hold just the
        // number of encoders, and the positions are in the text. Two of them read "ENCODER 0 = 12,
        // 1 = -3" with encoders 2.
        if (positions.size() == 1) values = {{"encoder", positions[0].encoder}, {"position", positions[0].position}};
        else values = {{"encoders", (long long)positions.size()}};
        return described("ENCODER", text, values);
    }
    ofEncoderCommand c;
    if (!decodeEncoderCommand(m.data, c, why)) return refused("ENCODER", m, why);
    const std::string e = n(c.encoder);
    switch (c.command) {
    case ENCODER_ATTACH:
        return described("ENCODER_ATTACH", "ENCODER_ATTACH " + e + " " + n(c.pinA) + " " + n(c.pinB),
                         {{"encoder", c.encoder}, {"pinA", c.pinA}, {"pinB", c.pinB}});
    case ENCODER_REPORT_POSITION: return described("ENCODER_QUERY", "ENCODER_QUERY " + e, {{"encoder", c.encoder}});
    // Shares its name with the query for one encoder but has no encoder value, which is how a
    // reader of the values tells them apart.
    case ENCODER_REPORT_POSITIONS: return described("ENCODER_QUERY", "ENCODER_QUERY all");
    case ENCODER_RESET_POSITION: return described("ENCODER_RESET", "ENCODER_RESET " + e, {{"encoder", c.encoder}});
    case ENCODER_REPORT_AUTO: {
        static const char* const modes[] = {"off", "every sampling interval", "on change"};
        // The range is tested before the table is indexed, so a mode outside 0 to 2 appears as its
        // number.
        const std::string mode = c.autoReport >= 0 && c.autoReport <= 2 ? modes[c.autoReport] : n(c.autoReport);
        return described("ENCODER_AUTO_REPORT", "ENCODER_AUTO_REPORT " + mode, {{"mode", c.autoReport}});
    }
    default: return described("ENCODER_DETACH", "ENCODER_DETACH " + e, {{"encoder", c.encoder}});
    }
}

// Tenths as "23.4" (and "-0.5").
std::string tenths(int v) {
    // The sign is split off first because -5 / 10 is 0 in C++, which would lose the minus, and -5
    // % 10 is -5. With the magnitude, 5 gives 0 and 5, hence "-0.5".
    const int magnitude = v < 0 ? -v : v;
    return std::string(v < 0 ? "-" : "") + n(magnitude / 10) + "." + n(magnitude % 10);
}

ofMessageDescription dht(const ofFirmataMessage& m, bool board) {
    std::string why;
    // The board sends readings and the host sends requests, each with its own decoder.
    if (board) {
        ofDHTReading r;
        if (!decodeDHTReading(m.data, r, why)) return refused("DHT", m, why);
        const std::string text = "DHT " + n(r.pin) + ": " +
                                 (r.failed ? std::string("failed reading")
                                           : tenths(r.temperatureTenths) + " °C " + tenths(r.humidityTenths) + " %");
        // The values stay in whole tenths: 23.4 °C is 234 here, while the text has the decimal
        // point.
        return described("DHT", text,
                         {{"pin", r.pin}, {"temperature", r.temperatureTenths}, {"humidity", r.humidityTenths}});
    }
    ofDHTRequest r;
    if (!decodeDHTRequest(m.data, r, why)) return refused("DHT_READ", m, why);
    // Detaching is a request with a special type in place of a sensor type, so it must be caught
    // before the type is named as a sensor.
    if (r.type == DHT_DETACH) return described("DHT_DETACH", "DHT_DETACH " + n(r.pin), {{"pin", r.pin}});
    return described("DHT_READ", "DHT_READ " + n(r.pin) + " " + ofDHTTypeName(r.type), {{"pin", r.pin}, {"type", r.type}});
}

ofMessageDescription systemVariable(const ofFirmataMessage& m, bool board) {
    ofSystemVariable v;
    std::string why;
    if (!decodeSystemVariable(m.data, v, why)) return refused("SYSTEM_VARIABLE", m, why);
    std::string text = "SYSTEM_VARIABLE ";
    Values values = {{"id", v.id}};
    // For the host the write flag separates setting from querying, and status plays no part. For
    // the board the status decides whether there is a value to show.
    if (!board) {
        text += v.write ? "set " + n(v.id) + " = " + n(v.value) : "query " + n(v.id);
    } else if (v.status == SYSVAR_STATUS_OK) {
        text += n(v.id) + " = " + n(v.value);
        values.emplace_back("value", v.value);
    } else {
        // The value is left out when the status is not OK, and the status takes its place in the
        // values. A status other than unknown is shown as its number.
        text += n(v.id) + (v.status == SYSVAR_STATUS_UNKNOWN ? " unknown" : " status " + n(v.status));
        values.emplace_back("status", v.status);
    }
    return described("SYSTEM_VARIABLE", text, values);
}

}  // namespace

// Needs the command byte in data[0], which describeSysEx() has already read. Serial and OneWire
// messages say by their own command which way they go; the others need the direction.
ofMessageDescription ofMessageDescriber::describeFeature(const ofFirmataMessage& m, ofLinkEnd from) {
    const bool board = from == ofLinkEnd::Board;
    switch (m.data[0]) {
    case SERIAL_MESSAGE: return serial(m);
    case ONEWIRE_DATA: return oneWire(m);
    case STEPPER_DATA: return stepper(m, board);
    case ENCODER_DATA: return encoder(m, board);
    case DHT_DATA: return dht(m, board);
    case SYSTEM_VARIABLE: return systemVariable(m, board);
    // SPI and frequency messages are not decoded: the bytes after the command are given in hex,
    // and no problem is ever set.
    case SPI_DATA: return described("SPI_DATA", "SPI_DATA " + ofHexBytes(m.data, 1));
    // describeSysEx() sends nothing else here but FREQUENCY_COMMAND, so a new command added there
    // needs its own case above.
    default: return described("FREQUENCY", "FREQUENCY " + ofHexBytes(m.data, 1));
    }
}
