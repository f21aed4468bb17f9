// ofMessageText: the I2C messages in words (config, request, reply).

#include <firmata-client/ofMessageText.h>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofI2C.h>

namespace {

// Leaving `problem` out gives an empty string, which is how a caller says the message had no
// complaint.
ofMessageDescription described(const char* name, std::string text,
                               std::vector<std::pair<std::string, long long>> values, std::string problem = "") {
    ofMessageDescription d;
    d.name = name;
    d.text = std::move(text);
    d.values = std::move(values);
    d.problem = std::move(problem);
    return d;
}

// The first two characters of each ofI2CHex text are cut off, so that text must have at least two:
// substr(2) throws on a shorter one. Values are separated by one space, and an empty list gives an
// empty string.
std::string hexList(const std::vector<int>& values) {
    std::string out;
    for (int v : values) {
        if (!out.empty()) out += ' ';
        out += ofI2CHex(v).substr(2);
    }
    return out;
}

ofMessageDescription request(const ofFirmataMessage& m) {
    ofI2CRequest r;
    std::string why;
    // A message that cannot be decoded is still described: its bytes in hex take the place of the
    // words, the value list stays empty and the decoder's reason becomes the problem.
    if (!decodeI2CRequest(m.data, r, why)) return described("I2C_REQUEST", "I2C_REQUEST " + ofHexBytes(m.data, 1), {}, why);
    std::string text = "I2C_REQUEST " + ofI2CHex(r.address) + " ";
    std::vector<std::pair<std::string, long long>> values = {{"address", r.address}, {"mode", r.mode}};
    std::string problem;
    switch (r.mode) {
    case I2C_MODE_WRITE:
        text += r.values.empty() ? "write nothing" : "write " + hexList(r.values);
        values.emplace_back("count", (long long)r.values.size());
        break;
    case I2C_MODE_READ_ONCE:
    case I2C_MODE_READ_CONTINUOUSLY:
        // A negative count marks a request that decoded but whose values form no read. The values
        // are then shown as they came, and neither "count" nor "register" is listed.
        if (r.count < 0) {
            text += "read " + hexList(r.values);
            problem = "a read carries a count, or a register and a count: this one has " +
                      std::to_string(r.values.size()) + " values";
        } else {
            text += "read " + std::to_string(r.count);
            // A negative register means the read names none, so a read of 6 bytes is just "read
            // 6", without a "from" part.
            if (r.reg >= 0) text += " from " + ofI2CHex(r.reg);
            values.emplace_back("count", r.count);
            if (r.reg >= 0) values.emplace_back("register", r.reg);
        }
        // Added after both branches, so a malformed continuous read is labelled as continuous too.
        if (r.mode == I2C_MODE_READ_CONTINUOUSLY) text += " continuously";
        break;
    // Every mode other than the three above is worded as a stop. Values that came with it are
    // shown, but not reported as a problem.
    default:
        text += "stop reading";
        if (!r.values.empty()) text += " " + hexList(r.values);
        break;
    }
    if (r.tenBit) text += ", 10-bit address";
    if (r.repeatedStart) text += ", repeated start";
    return described("I2C_REQUEST", text, values, problem);
}

ofMessageDescription reply(const ofFirmataMessage& m) {
    ofI2CReply r;
    std::string why;
    if (!decodeI2CReply(m.data, r, why)) return described("I2C_REPLY", "I2C_REPLY " + ofHexBytes(m.data, 1), {}, why);
    std::string text = "I2C_REPLY " + ofI2CHex(r.address) + " " + ofI2CHex(r.reg) + ": ";
    // An empty reply is no problem here: it reads "no data" and has a count of 0.
    text += r.data.empty() ? "no data" : ofHexBytes(r.data);
    return described("I2C_REPLY", text,
                     {{"address", r.address}, {"register", r.reg}, {"count", (long long)r.data.size()}});
}

ofMessageDescription config(const ofFirmataMessage& m) {
    int delay = 0;
    std::string why;
    if (!decodeI2CConfig(m.data, delay, why)) return described("I2C_CONFIG", "I2C_CONFIG " + ofHexBytes(m.data, 1), {}, why);
    return described("I2C_CONFIG", "I2C_CONFIG delay " + std::to_string(delay) + " us", {{"delay", delay}});
}

}  // namespace

// The message must hold at least its first byte, which is read without a check. The caller must
// also have picked out the I2C messages already, because whatever is neither a request nor a reply
// is decoded as a config.
ofMessageDescription ofMessageDescriber::describeI2C(const ofFirmataMessage& m) {
    switch (m.data[0]) {
    case I2C_REQUEST: return request(m);
    case I2C_REPLY: return reply(m);
    default: return config(m);
    }
}
