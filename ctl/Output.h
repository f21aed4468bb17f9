#pragma once
// Output: the answers of firmata-ctl on standard output, as text or, with
// --json, as one JSON object per command (values as numbers) and one per
// line for each reading of a watch. Nothing else goes there: messages go to
// standard error.
//
//   command       text                       JSON
//   get 8 a0      8=1 a0=511                 {"8": 1, "a0": 511}
//   watch a0      0.125 a0=511               {"t": 0.125, "a0": 511}
//   state 13      13 OUTPUT 1                {"13": {"mode": "OUTPUT", "value": 1}}
//   info          firmware NAME 2.5, protocol 2.5, then the pin table
//                                            {"firmware": {"name", "version"},
//                                             "protocol", "pins": [...]}
//   wait          (nothing)                  {"t": 1.02, "8": 1}
//   set 13=1      (nothing)                  {"13": 1}     (pwm, servo alike)
//   mode 8 input  (nothing)                  {"8": "INPUT"}
//   sampling 10   (nothing)                  {"sampling": 10}
//   reset         (nothing)                  {"reset": true}
//   string TEXT   (nothing)                  {"string": "TEXT"}
//   i2c get       0x50 0x10: 10 11 12 13     {"address": 80, "register": 16, "data": [16, 17, 18, 19]}
//   i2c scan      0x48 0x50                  {"devices": [72, 80]}
//   i2c set       (nothing)                  {"address": 80, "register": 32, "data": [170, 187]}
//   i2c dump      the table (below)          {"address": 80, "first": 0, "data": [0, 1, ...]}
//   i2c stop      (nothing)                  {"stopped": [80]}
//   report a0 off (nothing)                  {"a0": "off"}     (report all off: {"all": "off"})
//   onewire search 10  28ff4c6e741603d0 (a line each)  {"pin": 10, "roms": ["28ff4c6e741603d0"]}
//   onewire temp 10    28ff4c6e741603d0 21.50  [{"rom": "28ff4c6e741603d0", "celsius": 21.5}]
//   dht 7         temperature=23.4 humidity=45.0   {"pin": 7, "celsius": 23.4, "humidity": 45.0}
//   stepper move  position=200               {"stepper": 0, "position": 200}  (to, stop alike)
//   encoder watch 0.125 encoder0=-15         {"t": 0.125, "encoder": 0, "position": -15}
//   serial write  (nothing)                  {"port": 1, "baud": 9600, "written": 5}
//   serial read   the bytes as received      {"t": 0.125, "port": 1, "data": [104, 105]}
//                 (--hex: 68 69, a line per message)
// and info has the line "features SERVO I2C ..." after the first, and
// "features" in its JSON.
// Each answer is written whole, with one system call, as soon as it is
// known, so a watch can be read line by line through a pipe; or, while held
// (hold()), kept until the session has confirmed that the board took what
// the command sent (release()), and dropped if it did not (drop()).
//
// With --json a failure is one object too, {"error": "MESSAGE", "exit": N}
// (error()); the text output says failures on standard error alone. Each
// step of a run or a shell names its command line in its objects, first:
// {"command": "set 13=1", "13": 1} (setCommand()).

#include <functional>
#include <string>
#include <vector>

#include <firmata-client/ofDS18B20.h>
#include <nlohmann/json.hpp>

#include <firmata-client/ofPinTable.h>

#include "BoardAnswers.h"
#include "Command.h"

struct Reading {
    Item item;
    long value = 0;
};

struct PinStateAnswer {
    int pin = 0;
    int mode = 0;
    long long value = 0;
};

class Output {
public:
    // `write` puts a text on the real standard output, whole; false when it
    // could not (the reader went away).
    Output(bool json, std::function<bool(const std::string&)> write);

    bool json() const { return json_; }

    void readings(const std::vector<Reading>& readings);
    void watchReading(double seconds, const Reading& reading);
    void pinStates(const std::vector<PinStateAnswer>& states);
    void info(const BoardIdentity& identity, const std::vector<int>& features, const std::vector<PinInfo>& pins);
    void waited(double seconds, const std::vector<Reading>& readings);
    void written(const std::vector<PinValue>& writes);
    void modeSet(int pin, int mode);
    void sampling(int ms);
    void reset();
    void string(const std::string& text);
    void i2cBytes(int address, int reg, const std::vector<unsigned char>& data);
    void i2cDevices(const std::vector<int>& addresses);
    void i2cWritten(int address, int reg, const std::vector<int>& bytes);
    // i2c dump: an i2cdump-style table of the registers from `first` on
    // (rows of 16, the register's low digit above each column, the bytes as
    // text beside them, '.' for any that is not printable).
    void i2cDump(int address, int first, const std::vector<unsigned char>& data);
    void i2cStopped(const std::vector<int>& addresses);
    void reportedOff(const std::vector<Item>& items, bool all);

    // --json: the failure as one object; nothing in text.
    void error(const std::string& message, int status);

    // The command line the objects answer from now on ("": none).
    void setCommand(const std::string& line);
    void hold();
    void release();
    void drop();
    void oneWireRoms(int pin, const std::vector<ofOneWireRom>& roms);
    // The sensors read well.
    void temperatures(const std::vector<ofDS18B20::Result>& results);
    void dhtReading(int pin, double celsius, double humidity);
    void stepperPosition(int motor, long position);
    void encoderPosition(double seconds, int encoder, long position);
    void serialWritten(int port, int baud, std::size_t count);
    // Text: the bytes as they are, or with `hex` one line of them in hex.
    void serialData(double seconds, int port, const std::vector<unsigned char>& bytes, bool hex);

    // Whether every write so far reached standard output.
    bool ok() const { return ok_; }

private:
    void put(const std::string& text);
    void putJson(nlohmann::ordered_json doc);

    bool json_;
    std::function<bool(const std::string&)> write_;
    bool ok_ = true;
    bool holding_ = false;
    std::string held_;
    std::string command_;
};
