#pragma once
// FuzzSession: one fuzzer input run as a script of steps against a fresh
// checked client (CheckedClient.h), the fuzzer playing the board on a line.
//
// A step starts with one byte, op; kind = op % 8 and arg = op / 8 (0..31):
//
//   kind 0..2  inbound: the next byte + 1 (1..256) input bytes are sent as
//              the board, then `kind` pumps (update()) follow, so messages
//              also arrive split over calls and pile up beyond one pump's
//              512 bytes
//   kind 3     filler: (arg + 1) * 8 copies of the next byte are sent and
//              pumped once, so long sysex messages reach the buffer's cap
//              within a short input
//   kind 4     an outbound command chosen and parametrised by the next bytes
//              (the I2C commands and the configurable firmware's among
//              them, with arguments in and out of their ranges)
//   kind 5     a history or log limit (arg % 4 picks which) set to the next
//              byte as a signed value, so rejected limits are tried too
//   kind 6     arg % 4 + 1 pumps
//   kind 7     arg 30: disconnect (the pump then meets a closed link);
//              arg 31: connect again; any other: pump until the line is empty
//
// A step whose bytes run out takes zeros. The same input means the same
// steps on either line, so the two fuzzers share their corpus.
//
// The line is where the board's bytes travel; it provides:
//   QUEUE_MAX            bytes it can hold waiting: send() is never asked
//                        for more, the session pumps first
//   DRAIN_PUMPS          pumps that empty whatever the client itself has
//                        buffered once the line is empty
//   connect(client)      connects the client to the line (true: open)
//   disconnect(client)   closes the client's link
//   pump(client, open)   one update() on the line, or with the link closed
//   queued()             bytes sent and not yet read by the client
//   parseMark()          a count that moves whenever the client may have
//                        parsed bytes: the checker looks at the lists only
//                        after a step in which it moved
//   send(bytes, n)       sends as the board; readable when it returns
//   discardOutbound()    throws away what the client has written
//   flush()              empties the line for the next input

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CheckedClient.h"

// The input as a stream of bytes; zeros once it has run out.
class FuzzScript {
public:
    FuzzScript(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    // Two input bytes as the client combines two bytes (both taken whole).
    int next14() {
        const uint8_t lo = next();
        return ofQuorbel::combine7bitBytes(lo, next());
    }
    // Up to `max` bytes, as many as are left: where they start, and how
    // many (in `n`). They stay in the input, so nothing is copied.
    const uint8_t* take(std::size_t max, std::size_t& n) {
        n = std::min(max, size_ - std::min(at_, size_));
        const uint8_t* out = data_ + std::min(at_, size_);
        at_ += n;
        return out;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

template <typename Line>
class FuzzSession {
public:
    explicit FuzzSession(Line& line) : line_(line) {
        line_.flush();
        client_.setUseSettleDelay(false);
        connect();
    }

    // Runs the whole input, then pumps whatever is still waiting, so its
    // effects are checked too.
    void run(FuzzScript& in) {
        while (!in.done()) step(in);
        drain();
        client_.checkAll();
    }

private:
    void step(FuzzScript& in) {
        const uint8_t op = in.next();
        const int kind = op % 8;
        const int arg = op / 8;
        const std::size_t parseMark = line_.parseMark();
        int commandPin = CheckedClient::NO_PIN;
        switch (kind) {
        case 0:
        case 1:
        case 2: {
            std::size_t n = 0;
            const uint8_t* bytes = in.take(std::size_t(in.next()) + 1, n);
            send(bytes, n);
            pump(kind);
            break;
        }
        case 3: {
            const std::size_t n = std::size_t(arg + 1) * FILLER_UNIT;
            filler_.assign(n, in.next());
            send(filler_.data(), n);
            pump(1);
            break;
        }
        case 4:
            commandPin = command(in);
            break;
        case 5:
            limit(arg % 4, int(int8_t(in.next())));
            break;
        case 6:
            pump(arg % 4 + 1);
            break;
        default:
            if (arg == 30) {
                line_.disconnect(client_);
                open_ = false;
            } else if (arg == 31) {
                connect();
            } else {
                drain();
            }
            break;
        }
        line_.discardOutbound();
        client_.checkStep(line_.parseMark() != parseMark, commandPin);
    }

    void connect() {
        open_ = line_.connect(client_);
        if (!open_) std::abort();  // a fault of the harness, not a finding
    }

    void pump(int times) {
        for (int i = 0; i < times; ++i) line_.pump(client_, open_);
    }

    // Sends as the board, pumping first when the line would overfill. With
    // the link closed nobody reads the line, so nothing is sent.
    void send(const uint8_t* bytes, std::size_t n) {
        if (!open_) return;
        while (line_.queued() + n > Line::QUEUE_MAX) line_.pump(client_, open_);
        line_.send(bytes, n);
    }

    void drain() {
        if (!open_) {
            pump(1);
            return;
        }
        while (line_.queued() > 0) pump(1);
        pump(Line::DRAIN_PUMPS);
    }

    void limit(int which, int n) {
        switch (which) {
        case 0: client_.limitAnalogHistory(n); break;
        case 1: client_.limitDigitalHistory(n); break;
        case 2: client_.limitSysExLog(n); break;
        default: client_.limitStringLog(n); break;
        }
    }

    // An index into a table of `size` entries: mostly inside it, often just
    // outside either end (-1, size), now and then far outside. The client
    // refuses any outside its tables: it must send nothing and touch
    // nothing (ASan and UBSan watch), and its getters must answer no value.
    static int index(uint8_t b, int size) {
        static const int far[] = {INT_MIN, -1000000, -129, 128, 255, 256, 1 << 20, INT_MAX};
        if (b >= 0xF8) return far[b & 7];
        return b % (size + 2) - 1;
    }

    // Returns the pin the command names: the only pin whose mode or written
    // value it can change (a command that names a port or an analog input
    // passes that index, which the checker reads as a pin all the same).
    // A 14-bit value spread over -16384..16382 in steps of two: below and
    // within the 0..16383 ranges that servoConfig and setSamplingInterval
    // check.
    static int signed14(int v) { return int(int16_t(uint16_t(v << 2))) >> 1; }

    int command(FuzzScript& in) {
        const int which = in.next() % 16;
        const uint8_t at = in.next();
        const int pin = index(at, TOTAL_PINS);
        const uint8_t v = in.next();
        const bool force = v & 0x80;
        switch (which) {
        case 0: client_.setPinMode(pin, v % 8 == 7 ? MODE_PULLUP : v % 8); break;  // 5, 6: modes outside the table
        case 1: client_.setPinReporting(pin, v % 3); break;
        case 2: {
            const int port = index(at, TOTAL_PORTS);
            client_.setPortReporting(port, v % 2);
            return port;
        }
        case 3: {
            const int analogPin = index(at, TOTAL_ANALOG_PINS);
            client_.setAnalogReporting(analogPin, v % 3);
            return analogPin;
        }
        case 4:
            if (v & 0x40) {
                // The whole port, with levels below, within and above 0..255.
                const int port = index(at, TOTAL_PORTS);
                client_.writeDigitalPort(port, signed14(in.next14()) >> 5);
                return port;
            }
            client_.writeDigital(pin, v & 1, force);
            break;
        case 5: client_.writeAnalog(pin, in.next14(), force); break;
        case 6: client_.writeServo(pin, in.next14(), force); break;
        case 7: {
            const int minPulse = in.next14();
            // Or the standard firmware's servo config, whose pulses may lie
            // outside its range on either side.
            if (v & 0x40) client_.servoConfig(pin, signed14(minPulse), signed14(in.next14()));
            else client_.attachServo(pin, minPulse, in.next14());
            break;
        }
        case 8:
            if (v & 0x40) client_.setSamplingInterval(signed14(in.next14()));
            else client_.detachServo(pin);
            break;
        case 9: {
            std::size_t n = 0;
            const uint8_t* data = in.take(v % 17, n);
            client_.writeSysEx(at, std::vector<unsigned char>(data, data + n));
            break;
        }
        case 10: {
            std::size_t n = 0;
            const uint8_t* text = in.take(v % 17, n);
            client_.writeString(std::string(text, text + n));
            break;
        }
        case 11:
            switch (v % 4) {
            case 0: client_.requestFirmware(); break;
            case 1: client_.requestCapabilities(); break;
            case 2: client_.requestAnalogMapping(); break;
            default: client_.requestPinState(pin); break;
            }
            break;
        case 12:
            if (v & 0x80) i2cCommand(in, pin, v);
            else client_.requestProtocolVersion();
            break;
        case 13:
            if (v & 0x80) featureCommand(in, pin, v);
            else client_.resetBoard();
            break;
        case 14: client_.putTwo7bitBytes(int(int16_t(in.next14() << 2))); break;
        default: client_.putByte(v); break;
        }
        return pin;
    }

    // An I2C command, with arguments inside and outside their ranges
    // (which the client refuses without a byte).
    void i2cCommand(FuzzScript& in, int pin, uint8_t v) {
        const int address = (v & 0x40) ? in.next14() - 0x40 : pin;
        const uint8_t f = in.next();
        const int flags = ((f & 1) ? I2C_10BIT_ADDRESS : 0) | ((f & 2) ? I2C_REPEATED_START : 0) | ((f & 4) ? 0x08 : 0);
        const int reg = int(in.next()) - 1 + ((f & 8) ? 0x100 : 0);
        const int count = in.next() % (I2C_READ_MAX + 3) - 1;
        switch (v % 5) {
        case 0: client_.i2cConfig(in.next14() - ((f & 16) ? 1 : 0)); break;
        case 1: {
            std::size_t n = 0;
            const uint8_t* data = in.take(std::size_t(count + 1), n);
            client_.i2cWrite(address, std::vector<unsigned char>(data, data + n), flags);
            break;
        }
        case 2: client_.i2cRead(address, reg, count, flags); break;
        case 3: client_.i2cReadContinuous(address, reg, count, flags); break;
        default: client_.i2cStopReading(address, flags); break;
        }
    }

    // A command of the configurable firmware's features, with numbers
    // (ports, motors, encoders, ...) just inside and outside their ranges.
    // A command that sets modes changes pins other than `pin`: checkAll()
    // looks at them at the end.
    void featureCommand(FuzzScript& in, int pin, uint8_t v) {
        const int number = int(in.next() % 13) - 1;  // -1..11
        const int value = signed14(in.next14());
        const int other = index(in.next(), TOTAL_PINS);
        std::size_t n = 0;
        const uint8_t* data = in.take(in.next() % 40, n);
        const std::vector<unsigned char> bytes(data, data + n);
        switch ((v >> 2) % 16) {
        case 0: client_.serialOpen(number % 5, value * 8); break;
        case 1: client_.serialWrite(number % 5, bytes); break;
        case 2: client_.serialStartReading(number % 5); break;
        case 3:
            if (v & 1) client_.serialStopReading(number % 5);
            else client_.serialClose(number % 5);
            break;
        case 4: client_.oneWireConfig(pin, v & 1); break;
        case 5:
            if (v & 1) client_.oneWireSearchAlarms(pin);
            else client_.oneWireSearch(pin);
            break;
        case 6: {
            ofOneWireTransaction t;
            t.reset = v & 1;
            t.skip = value & 1;
            t.select = value & 2;
            t.write = bytes;
            t.readCount = (value >> 2) % 12;
            t.correlationId = value + 1;
            t.delayMs = std::uint32_t(number + 1);
            client_.oneWireTransaction(pin, t);
            break;
        }
        case 7: {
            ofStepperConfig c;
            c.wires = number % 6;
            c.stepSize = value & 3;
            c.invert = (value >> 2) & 0x3F;
            for (std::size_t i = 0; i < n % 6; ++i) c.pins.push_back(index(data[i], TOTAL_PINS));
            c.enablePin = (v & 1) ? other : -1;
            client_.stepperConfig(number, c);
            break;
        }
        case 8:
            if (v & 1) client_.stepperMove(number, value * (1 << 15));
            else client_.stepperTo(number, -value * (1 << 15));
            break;
        case 9:
            switch (value & 3) {
            case 0: client_.stepperZero(number); break;
            case 1: client_.stepperEnable(number, v & 1); break;
            case 2: client_.stepperStop(number); break;
            default: client_.requestStepperPosition(number); break;
            }
            break;
        case 10:
            if (v & 1) client_.stepperSetSpeed(number, value * 0.37);
            else client_.stepperSetAcceleration(number, value * 1e3);
            break;
        case 11: {
            std::vector<int> devices;
            std::vector<std::int32_t> positions;
            for (std::size_t i = 0; i < n; ++i) {
                devices.push_back(int(data[i] % 12) - 1);
                positions.push_back(std::int32_t(data[i]) * 1000 - 50000);
            }
            if (v & 1) client_.stepperGroupConfig(number % 6, devices);
            else if (value & 1) client_.stepperGroupTo(number % 6, positions);
            else client_.stepperGroupStop(number % 6);
            break;
        }
        case 12: client_.encoderAttach(number % 6, pin, other); break;
        case 13:
            switch (value & 3) {
            case 0: client_.requestEncoderPosition(number % 6); break;
            case 1: client_.requestEncoderPositions(); break;
            case 2: client_.encoderReset(number % 6); break;
            default:
                if (v & 1) client_.setEncoderAutoReport(number % 4);
                else client_.encoderDetach(number % 6);
                break;
            }
            break;
        case 14: client_.requestDHTReading(pin, number % 4); break;
        default: client_.requestSystemVariable(value); break;
        }
    }

    // A filler step's bytes per unit of its argument: up to 256 bytes a
    // step, so a few input bytes never turn into kilobytes of parsing; a
    // run of them still reaches the sysex buffer's cap.
    static constexpr std::size_t FILLER_UNIT = 8;

    Line& line_;
    CheckedClient client_;
    std::vector<uint8_t> filler_;  // kept between steps: no allocation per step
    bool open_ = false;
};

// Runs one fuzzer input on the run's line, made at the first input and kept
// for the whole run (a pty per input would cost more than the input).
template <typename Line>
void fuzzOneInput(const uint8_t* data, std::size_t size) {
    static Line line;
    FuzzScript script(data, size);
    FuzzSession<Line> session(line);
    session.run(script);
}
