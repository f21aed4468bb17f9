#pragma once
// Command: one command of firmata-ctl, parsed and checked before anything is
// sent, from the words of the command line, a line of a `run` script or a
// line typed in the shell.
//
// Parsing checks everything that can be checked without the board: the
// command's name, the number of its arguments, the form of every PIN,
// PIN=VALUE, ITEM and condition, and the ranges that hold on any board (a
// level is 0 or 1, an angle 0 to 180, a byte 0 to 255). What depends on the
// board (whether it has the pin, whether the pin lists the mode, a PWM value
// within the pin's resolution) is the session's to check (Session.h), still
// before the command sends anything.
//
// Words:
//   PIN        a digital pin number, 0 to 127
//   ITEM       a digital pin, or aN / AN: analog input N (0 to 15)
//   COND       ITEM=V, or for an analog input also ITEM>V, ITEM<V, ITEM>=V,
//              ITEM<=V; a digital pin's V is 0 or 1
//   ADDR, REG, BYTE  decimal or 0x hexadecimal; an address 0x00 to 0x7F, a
//              register and a byte 0 to 255
//   D          a stepper motor 0 to 9, an encoder 0 to 4 (the firmware's)
//   PORT       a hardware serial port, 0 to 3
//   ROM        16 hexadecimal digits

#include <string>
#include <vector>

enum class CommandKind {
    Info,
    Mode,
    Set,
    Pwm,
    Servo,
    Get,
    State,
    Watch,
    Wait,
    Sampling,
    Reset,
    String,
    I2cScan,
    I2cGet,
    I2cSet,
    OneWireSearch,
    OneWireTemp,
    Dht,
    StepperMove,
    StepperTo,
    StepperStop,
    EncoderWatch,
    SerialWrite,
    SerialRead,
    I2cDump,  // i2c dump ADDR [FIRST [COUNT]]
    I2cStop,  // i2c stop ADDR|all
    Report,   // report ITEM...|all off
    Run,    // the command line only
    Shell,  // the command line only
    Sleep,  // scripts and the shell only
};

// A pin or an analog input, as `get`, `watch` and `wait` name them.
struct Item {
    bool analog = false;
    int number = 0;  // the pin, or the analog input

    // "8" or "a0".
    std::string name() const;
};

struct PinValue {
    int pin = 0;
    long value = 0;
};

struct Condition {
    enum class Test { Equal, Above, Below, AtLeast, AtMost };
    Item item;
    Test test = Test::Equal;
    long value = 0;

    bool holds(long reading) const;
    // "a0>600".
    std::string text() const;
};

struct Command {
    CommandKind kind = CommandKind::Info;
    std::vector<int> pins;              // state; mode (one)
    int mode = -1;                      // mode: MODE_INPUT, ...
    std::vector<PinValue> writes;       // set, pwm, servo
    std::vector<Item> items;            // get, watch; report
    std::vector<Condition> conditions;  // wait
    long count = 0;                     // watch --count (0: none)
    double forSeconds = 0;              // watch --for (0: none)
    double timeoutSeconds = 0;          // a script line's --timeout (0: the global one)
    int samplingMs = 0;                 // sampling
    std::string text;                   // string: the text; run: the file ("-": standard input)
    double sleepSeconds = 0;            // sleep
    int address = 0;                    // i2c get, set, dump, stop
    int reg = -1;                       // i2c get: -1 = no register; i2c set: the register; dump: the first
    int byteCount = 1;                  // i2c get; i2c dump: how many registers
    bool all = false;                   // report all off, i2c stop all
    std::vector<int> bytes;             // i2c set
    // The configurable firmware's features (pins[0]: the OneWire or DHT
    // pin; pins: an encoder's two).
    int device = 0;              // stepper: the motor; encoder: the encoder; serial: the port
    long steps = 0;              // stepper move: the steps; stepper to: the position
    int stepPin = -1;            // stepper --step, --dir, --enable (-1: none)
    int dirPin = -1;
    int enablePin = -1;
    double speed = 0;            // stepper --speed, steps/s (0: not given)
    double acceleration = -1;    // stepper --accel, steps/s^2 (-1: not given)
    int dhtType = 22;            // dht --type
    std::string rom;             // onewire temp: the ROM, 16 hex digits ("": every sensor)
    int baud = 0;                // serial --baud
    bool hex = false;            // serial read --hex
    std::vector<unsigned char> data;  // serial write: the bytes

    // Whether the command talks to the board (sleep does not).
    bool needsBoard() const { return kind != CommandKind::Sleep; }
};

// Where a command comes from: each takes some commands the others do not.
enum class CommandSource {
    CommandLine,  // run and shell, not sleep
    Script,       // a line of `run` or of the shell: sleep and --timeout, not run or shell
};

// Parses the words of one command. False with `error` set (one line, naming
// the word at fault) when they do not make a command of that source.
bool parseCommand(const std::vector<std::string>& words, CommandSource source, Command& command, std::string& error);

// One line of a script, already parsed.
struct ScriptLine {
    int number = 0;     // 1-based, as an editor shows it
    std::string text;   // the line as written, for messages
    Command command;
};

// Splits a script line into words: blanks separate them, "#" at the start
// of a word starts a comment, and for `string` the text is the rest of the
// line as written (blanks inside kept, the trailing ones dropped). No words:
// a blank line or a comment.
std::vector<std::string> scriptWords(const std::string& line);

// The words with one blank between each: a command line as messages and
// --json objects name it.
std::string joinWords(const std::vector<std::string>& words);

// Parses a whole script (the text of FILE, or of standard input): every line
// checked before anything is sent. False with `error` set to
// "line N: ..." for the first line that is no command.
bool parseScript(const std::string& text, std::vector<ScriptLine>& lines, std::string& error);

// The modes `mode` takes by name, case-insensitively: input, output, pullup,
// analog, pwm, servo. -1 for any other word.
int modeByName(const std::string& word);
