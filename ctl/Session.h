#pragma once
// Session: one open link to a board, and the commands of firmata-ctl run on
// it, one after the other (a `run` script or the shell runs many over the
// same link).
//
// open() lists the serial ports (on standard error: the program sends the
// log there), opens the device and waits until the board answers
// (BoardWait::untilAnswering()). Every wait of a session is its BoardWait's,
// so a lost line and Ctrl-C or SIGTERM end each of them the same way, at
// once. Each command then:
//   1. learns what it needs of the board before it sends anything: the
//      capability and analog mapping replies (the pin survey, BoardSurvey.h,
//      asked once per session; set
//      asks them only for a pin that is not an OUTPUT already), and the
//      states of the pins it touches (asked each time: another program or a
//      reset may have changed them);
//   2. checks the command against that: a pin the board does not have, a
//      pin that lacks the mode (the message names the modes it has), a pin
//      that lists no mode or SERIAL alone (the client's isPinOffLimits(): the
//      serial port, which may carry this very line; it gets no message), a
//      PWM value beyond the pin's
//      resolution: CTL_CANNOT, and nothing is sent;
//   3. sends, and for what reads, switches on the reporting it needs, takes
//      the readings and switches that reporting off again, so the board does
//      not stream to a port nobody reads (also when Ctrl-C or SIGTERM ends
//      the command). Everything else stays as set. get reads a pin in
//      OUTPUT, PWM or SERVO mode with the pin state query and leaves its
//      mode alone: only a pin in another mode is made an input to be read;
//   4. confirms that the board took every byte the command sent (ofQuorbel
//      ::confirm(): a version request behind them, answered in order)
//      before its answer is written: a command whose bytes were not
//      confirmed within the time-out fails with CTL_NO_ANSWER, naming the
//      command, and its answer is dropped. A watch streams its readings as
//      they come and confirms when it ends.
// A watch says "silent" on standard error, once, when the board stops
// answering (the client's liveness, with its handshake asking a board that
// sends nothing of its own), and "back" when it answers again.
// A digital write sends the whole port, as the protocol's digital message
// does; the other output pins of the port get the levels the board reported
// for them, so they keep them.
//
// Answers go to the Output; a failure comes back as an Outcome (an exit
// status and one line), which the caller prints.

#include <map>
#include <string>
#include <vector>

#include <firmata-client/ofQuorbel.h>

#include "BoardAnswers.h"
#include "BoardWait.h"
#include "Command.h"
#include "CtlExit.h"
#include "CtlOptions.h"
#include "Output.h"
#include "StopSignals.h"

struct Outcome {
    int status = CTL_DONE;
    std::string message;  // one line, empty when done

    bool ok() const { return status == CTL_DONE; }
};

class Session {
public:
    Session(const CtlOptions& options, Output& output, StopSignals& stop);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens the device and waits for the board (see above).
    Outcome open();

    // Runs one command (not run or shell: the caller runs those); `line` is
    // the command as written, for messages.
    Outcome run(const Command& command, const std::string& line);

    // The path the device name leads to, for messages.
    std::string devicePath() const;

private:
    // What each wait's end means, as an outcome: `what` names what was
    // waited for.
    Outcome waitFailed(WaitEnd end, const std::string& what) const;
    // The time each command may wait for an answer or a condition.
    double timeoutFor(const Command& command) const;

    // The pin survey (tables, or tables and states) with its wait.
    Outcome survey(bool withStates, double timeout, std::vector<PinInfo>* pins);
    // Seconds as the messages write them ("2.5", "20").
    static std::string secondsText(double s);
    Outcome learnPins(double timeout);
    // The pins, and a board that lists a pin with I2C (else CTL_CANNOT).
    Outcome learnI2CBus(double timeout);
    // CTL_CANNOT unless the board has the pin and it lists the mode (-1: any
    // mode at all, for a query).
    Outcome checkPin(int pin, int mode) const;
    Outcome checkAnalogInput(int input) const;
    // The states of these pins, asked of the board now.
    Outcome queryStates(const std::vector<int>& pins, double timeout, std::map<int, PinStateAnswer>& states);
    // The states of those pins that the board has: it answers a query for
    // each pin it has, in order, and none for a pin it lacks (a version
    // request after them tells when all answers are in). They go in
    // groups that the board's receive buffer holds, each with its version
    // request.
    Outcome askStates(const std::vector<int>& pins, double timeout, std::map<int, PinStateAnswer>& states);
    // Waits until the board has answered everything sent before: a version
    // request goes last, and the board answers in order.
    Outcome sync(double timeout);

    // Makes the items readable (digital pins INPUT or PULLUP with their
    // ports reporting, analog inputs reporting) and takes their first
    // readings into `values`.
    Outcome startReading(const std::vector<Item>& items, double timeout, std::map<std::string, long>& values);
    void stopReading(const std::vector<Item>& items);
    // The newest reading of an item, -1 when none.
    long currentValue(const Item& item) const;

    Outcome info(const Command& c);
    Outcome mode(const Command& c);
    Outcome set(const Command& c);
    Outcome pwmOrServo(const Command& c);
    Outcome get(const Command& c);
    Outcome state(const Command& c);
    Outcome watch(const Command& c);
    Outcome wait(const Command& c);
    Outcome i2c(const Command& c);
    Outcome i2cDump(const Command& c);
    Outcome i2cStop(const Command& c);
    Outcome report(const Command& c);

    Outcome dispatch(const Command& c);
    // Waits until the board has taken what the command sent (see above).
    Outcome confirmSent(const std::string& line, double timeout);
    // Says "silent" and "back" as the link's state moves during a watch.
    void followLiveness();

    // The configurable firmware's features (SessionFeatures.cpp).
    // CTL_CANNOT, naming the board's features, unless some pin lists `mode`.
    Outcome checkFeature(int mode, double timeout);
    // CTL_CANNOT unless the board lists pins for both roles of the port.
    Outcome checkSerialPort(int port, double timeout);
    Outcome oneWireSearch(const Command& c);
    Outcome oneWireTemp(const Command& c);
    Outcome dht(const Command& c);
    Outcome stepper(const Command& c);
    Outcome encoderWatch(const Command& c);
    Outcome serialWrite(const Command& c);
    Outcome serialRead(const Command& c);

    const CtlOptions& options_;
    Output& output_;
    ofQuorbel board_;
    BoardWait wait_;
    BoardAnswers answers_;
    bool pinsKnown_ = false;
    bool silentSaid_ = false;
    bool dirty_ = false;  // the command under way sent more than questions
};
