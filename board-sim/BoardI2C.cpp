// BoardModel: the I2C messages, handed to the bus; the config also puts the
// layout's I2C pins in I2C mode.

#include "BoardModel.h"

#include <firmata-client/firmataProtocol.h>

BoardModel::Outcome BoardModel::i2cMessage(const std::vector<uint8_t>& d) {
    I2CBus::Outcome bus = d[0] == I2C_CONFIG ? i2c_.config(d) : i2c_.request(d);
    if (bus.turnedOn) {
        std::string pins;
        for (int pin = 0; pin < layout_.digitalPins; ++pin) {
            if (!layout_.isI2cPin(pin)) continue;
            modes_[pin] = MODE_I2C;
            detachServo(pin);
            pins += (pins.empty() ? "" : " and ") + std::to_string(pin);
        }
        if (!pins.empty()) bus.text += " (pins " + pins + " I2C)";
    }
    return {bus.text, bus.reply};
}
