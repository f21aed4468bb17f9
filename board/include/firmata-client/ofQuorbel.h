#pragma once
// ofQuorbel: the host side of the Firmata protocol for one I/O board reached
// over one serial link.
//
// The client keeps its own picture of the board: the mode, reporting switch
// and last output value of every pin as this client last sent them (never
// read back from the board), the recent values the board reported, the
// board's protocol and firmware versions and firmware name, and the state of
// the inbound parser. Tables are fixed-size: 120 pins (0..119), 15 ports of
// 8 pins (port p = pins 8p..8p+7) and 16 analog inputs (0..15, their own
// numbering). Every public operation checks its indices: given a pin, port
// or analog input outside these ranges, a command sends nothing and changes
// nothing, a value getter answers -1, a history getter a null pointer (and
// the getters of the board's pin description the answer for an unknown
// pin). Nothing that arrives from the board can index outside a table.
//
// Lifecycle: construction sends nothing and leaves the link closed.
// connect() prints the serial device list and opens the link; isReady()
// answers true once the link is open and, with the settle delay on (the
// default), more than 10 seconds have passed since connect(). update(),
// called once per frame, pumps up to 512 received bytes through the parser;
// update(source) does the same from any other source of bytes
// (ofByteSource.h), such as memory. The destructor closes the link and
// sends nothing.
//
// A board that restarts is a new board: a firmware report that arrives after
// an earlier one since connect() (the board announced itself again) and
// answers no question of this client makes the client forget the output
// values it had sent (what readDigital(), readPwm() and readServo() answer
// for them, and the port bits), so the next write of each goes out,
// unforced, and set its reporting tables to what a restarted board does:
// nothing reports (getAnalogReporting(), getPortReporting() and
// getPinReporting() answer REPORT_OFF, and no continuous I2C read is
// running). Then firmwareReceivedEvent, initializedEvent and
// boardRestartedEvent are raised, in that order, so a program sets the
// board up again from the last. The modes are kept, as are all values on
// resetBoard() and on a reconnect.
//
// Answers are not restarts. The client keeps the questions it has asked
// since the link opened (requestProtocolVersion(), requestFirmware(), the
// handshake's, the paced askProtocolVersion() and askFirmware(), each time
// one goes out) in the order asked; the firmware answers them in that order.
// A version report takes the oldest version question still open, and any
// firmware question asked before it was lost (its answer would have come
// first). A firmware report that finds a firmware question open is its
// answer: it sets the versions and the name and raises
// firmwareReceivedEvent, but forgets nothing and raises initializedEvent
// only if the board had not announced itself since connect(). So a board
// that was frozen while questions piled up, and answers them all when it
// thaws, brings at most one initializedEvent. (A board that restarts while
// a firmware question is open announces itself with the very bytes of the
// answer: the client takes it for the answer. At most 64 firmware
// questions are kept open at once; beyond that the oldest is forgotten.)
//
// A crossed announcement is no restart either. A board that has just
// booted announces itself (F9 02 05, then its firmware report) while a
// question asked around then (the handshake's first F9, F0 79 F7) is still
// to be answered: the announcement arrives first and takes that question,
// and the real answer follows with no question left open. So the firmware
// report that comes next after the board's first announcement since
// connect(), when that announcement took a question, finds none open and
// arrives within CROSSED_ANSWER_SECONDS of it, is that question's answer:
// it raises firmwareReceivedEvent alone and forgets nothing. A board that
// restarted could not be announcing itself again that soon: it reboots
// first (its bootloader's wait and, on the standard firmware, the 2 s
// version blink). Any other unasked firmware report stays a restart: two
// announcements with no question open, or one after a later answer.
//
// Failures show through connect()'s result, the commands' results and the
// serial port's own log lines (see ofSerial.h; ofLog.h says how a program
// takes them over): the client logs only its refusals of arguments it
// cannot send (below) and a paced question given up, and throws nothing. Commands sent while the link is
// closed are dropped by the port byte by byte (and answer false), and the
// tables change all the same.
//
// Every command answers whether it sent its message: true when its bytes
// were handed to the line (or, inside an OutputBatch, when they joined the
// batch while the link was open); false when it sent nothing: refused (an
// index outside the tables, a serial pin, a bad argument: the reason is in
// the log for the arguments below and for the I2C calls), not needed (an
// unchanged value, not forced; setPinReporting() with a value other than
// REPORT_ON and REPORT_OFF, which is only stored), or dropped by the port
// (link closed, a stalled line). The bytes are the same either way.
//
// Data bytes carry 7 bits. A mode (setPinMode) or a reporting value
// (setAnalogReporting, setPortReporting, setPinReporting) outside 0..127
// would put a status byte in a data position (setPinMode(13, -1) would
// send F4 0D FF, and FF is a system reset) or, cut to 8 bits, another
// value than the one asked for: such a call sends nothing, stores nothing,
// answers false and says so in one warning line,
// "ofQuorbel: CALL: ... is outside 0..127, what a data byte carries;
// nothing sent". writeSysEx() and putByte() send their bytes as given.
//
// Histories and logs are lists ordered newest first, each with a maximum
// length: a new entry goes to the front and, if the list is then longer than
// its maximum, the one oldest entry is removed from the back. A new maximum
// therefore takes effect at the next insertion and never shortens a list at
// once. Lists start empty and are never emptied.
//
// Events, raised only by the parser, synchronously, with the client as the
// sender and the payload by const reference; the state a message changes is
// updated before its event is raised, except as noted:
//   digitalPinChangedEvent        pin: a port report changed an input pin's
//                                 newest state (raised before the port's next
//                                 pin is looked at)
//   analogPinChangedEvent         analog pin: a new reading differs from the
//                                 previous newest one
//   sysExReceivedEvent            the whole message, command byte first, of
//                                 a sysex other than text and firmware report
//   protocolVersionReceivedEvent  protocol major version
//   firmwareReceivedEvent         firmware major version
//   initializedEvent              firmware major version, right after
//                                 firmwareReceivedEvent, for the board's first
//                                 announcement since connect() and for a
//                                 restart, not for answers to this client's
//                                 questions once announced (see above);
//                                 isInitialized() turns true only after both
//                                 have been raised
//   boardRestartedEvent           firmware major version, after
//                                 initializedEvent: the board restarted under
//                                 the link (see above) and must be set up
//                                 again
//   stringReceivedEvent           the decoded text
//   capabilitiesReceivedEvent     pin count: a capability reply was taken
//                                 into the pin tables
//   analogMappingReceivedEvent    number of analog channels: an analog
//                                 mapping reply was taken into the tables
//   pinStateReceivedEvent         pin: a pin state reply was taken in
//   pinReplyRefusedEvent          the refusal (pinReplies.h): a reply to a
//                                 pin query was not taken in, and why
//   i2cReplyEvent                 the reply: an I2C reply was taken in
//   serialDataEvent, oneWireSearchEvent, oneWireReadEvent,
//   stepperMoveCompleteEvent, stepperPositionEvent,
//   stepperGroupCompleteEvent, encoderPositionEvent, dhtReadingEvent,
//   systemVariableEvent           the configurable firmware's replies (see
//                                 "The configurable firmware's features")
//
// What the board says its pins can do. The client sends the three pin
// queries only when asked (requestCapabilities() and the two beside it) and
// decodes every reply that arrives, asked for or not, into tables of its own
// (getSupportedModes() and the getters beside it; decoding in pinReplies.h).
// These tables are extra: a reply is first handled exactly like any other
// sysex message (handleSysEx(): it enters the sysex log and raises
// sysExReceivedEvent), and only after handleSysEx() returns does the client
// decode it, update one table and raise that table's event. So a
// sysExReceivedEvent listener still sees the tables as they were before the
// reply, and a derived class that overrides handleSysEx() changes nothing of
// the tables. A reply that cannot be used (cut short, cut into by another
// message, without 7F terminators, more than 120 pins, a mapping that does
// not fit the pins listed, a bad pin state) changes no table and raises no
// table event: it raises pinReplyRefusedEvent instead, with the reply's
// command byte, the problem and the decoder's reason (pinReplies.h), so a
// program learns why without decoding anything. A capability reply replaces
// the whole capability table; one whose pin count differs from that of the
// analog mapping held also forgets the mapping, which described other pins:
// after its capabilitiesReceivedEvent the client raises pinReplyRefusedEvent
// for that mapping (ANALOG_MAPPING_RESPONSE, BadMapping, the mismatch). Pin
// states survive both. connect() clears none of these tables.
//
// Choices this client makes where the protocol leaves room:
//   - A digital message for port 15 (pins 120..127) is dropped silently: no
//     table, no list, no event.
//   - There are 16 analog tables, one for every channel an analog message
//     can name (0..15), so a board with more than eight analog inputs (the
//     large boards have 16) is shown whole; no analog message is dropped.
//   - The first state reported for an input pin with an empty history raises
//     no digitalPinChangedEvent, just as an analog input's first reading
//     raises no analogPinChangedEvent: there is no previous state to differ
//     from. The state still enters the history.
//   - An empty sysex message (START_SYSEX right before END_SYSEX) has no
//     command byte: it is ignored (not logged, no event).
//   - A firmware report shorter than its command and two version bytes is
//     ignored whole: versions, name and isInitialized() stay as they were,
//     and no event is raised.
//   - A character pair missing its second byte at the end of a firmware name
//     or a text is dropped; decoding reads nothing beyond the message.
//   - sysExBuffer holds at most SYSEX_BUFFER_MAX bytes. A message that would
//     grow beyond that is dropped whole: the buffer is emptied and the parser
//     goes idle, so the rest of the message is absorbed as stray data bytes
//     and the parser is back in step at the next status byte (END_SYSEX,
//     which closes the dropped message, is then ignored as a stray status).
//   - getLastSysEx() and getLastString() on an empty log answer an empty
//     vector and an empty string.
//   - The history and log accessors give read-only pointers to the lists
//     themselves: they stay valid for the client's lifetime and show every
//     change the parser makes.
//   - getPinReporting() and getPortReporting() read the reporting tables
//     that the commands keep, which nothing else would show.
//   - A second connect() while the link is open: the serial port closes the
//     first handle (restoring its line settings) before it opens the device
//     again; the client's tables, histories and parser state are kept.
//
// Liveness. A board counts as present once it has answered: a complete
// message from it since the link opened (a device that opens, a connection
// that a server accepts, is not a board). getLinkState() answers what the
// client knows (ofLinkState above) and linkStateChangedEvent is raised, with
// the new state, at every change. The states move only in connect(),
// reconnect(), disconnect() and the pump (update(), which takes the time of
// each message it parses):
//   - connect() and reconnect(): opened when the link opened, else closed;
//     disconnect(): closed.
//   - a complete message parsed from the link while opened or silent:
//     answering.
//   - a read that finds the line lost: lost, until the next connect() or
//     reconnect().
//   - silent: while the board is expected to talk, not one complete message
//     for getSilenceSeconds() (3 s unless set; two sampling intervals when
//     setSamplingInterval() made them longer). The board is expected to
//     talk while an analog input's reporting is on (the firmware sends every
//     reporting input at each sampling interval) and was switched on since
//     the link opened (a board on a new line has been told nothing yet),
//     and while the handshake is on (it asks). The quiet is counted from the last message, and at the
//     earliest from the moment reporting was switched on or the handshake
//     started, so a board is given its time after each. Digital reports
//     alone are sent only on a change, so they expect nothing.
//   - on a network link (tcp://, tcp-listen://) a silent board's connection
//     is closed and opened again every NETWORK_RENEW_SECONDS while it stays
//     silent (ofSerial::renewConnection()): a serial server in front of a
//     board that came back then opens the board afresh, and a board that
//     connects out is waited for anew. The state stays silent until the
//     board answers; a new connection that fails is a lost line.
// The client says nothing on the console about these states: a program
// says them in its own words. It answers nothing of them from
// update(source), which reads no link.
//
// The handshake (opt-in, startHandshake()): for programs that may speak
// first. While the link is open and the board is not answering (opened,
// silent), the pump asks for the protocol version and the firmware report
// (F9, F0 79 F7) once every HANDSHAKE_INTERVAL_SECONDS; while it answers,
// it asks for the protocol version (F9) when nothing has come for as long,
// so that a board that reports nothing on its own is still heard. A board
// that was already running (it announced itself before the port opened) is
// thus asked its name and versions. The monitor never starts it: it sends
// nothing of its own.
//
// Serial pins. Once the client holds a capability reply (the program asked
// for the pin tables), it sends nothing to a pin that the reply lists with no
// mode, with SERIAL alone, or does not list at all (isPinOffLimits()): on
// most boards pins 0 and 1 carry this very line, and a mode or value written
// to them breaks it. setPinMode, setPinReporting, writeDigital, writeAnalog,
// writeServo, attachServo and detachServo on such a pin send nothing and
// change no table. Pin state queries (requestPinState) still go out: they
// change nothing on the board. Before any capability reply (a program that
// never asks, such as the monitor without --check) every pin is written as
// before.
//
// Whole messages. The client collects the bytes of each command (a message
// with the messages it brings along: setPinMode's port report) and hands
// them to the serial port with one write. A program that sends several
// commands at once (a configuration, a frame's writes) groups them in an
// OutputBatch, and they go out with one write when it ends. The bytes and
// their order are exactly those the commands make one by one; only the
// number of system calls changes.
//
// Paced questions (askPinState() and the calls beside it): the questions
// of a survey or a scan go through the client's ofQuestionPacer
// (ofQuestionPacer.h), so the board never has more question bytes to read
// than its receive buffer holds (getReceiveBufferBytes(), 64 bytes as on
// the standard firmware unless set): the rest wait and go out from update()
// as answers make room. A question whose answer does not come, or comes
// garbled, is asked again, up to ofQuestionPacer::TRIES_MAX sends; then it
// is given up with one warning line, "ofQuorbel: no answer to QUESTION
// after N tries; given up", and questionGivenUpEvent. Answers arrive as
// always (pinStateReceivedEvent, the tables, i2cReplyEvent, ...). The
// unpaced request...() calls stay: they send at once and ask nothing again.
// connect(), reconnect(), disconnect() and a lost line forget the questions
// under way, with no event.
//
// Confirmed writes. startConfirm() asks the protocol version (F9) behind
// every byte sent so far; the firmware answers in order, so its answer
// proves that the board has read all of them (that none was lost to a full
// receive buffer is up to the pacing). The client keeps every F9 it has
// sent and not seen answered, oldest first: a version report answers the
// oldest one still open, so the confirmation waits for the answers of the
// F9 asked before its own (they come first) and takes only an answer to
// its own F9 (or to one it sent again). An F9 left unanswered for longer
// than the answer timeout (setAnswerTimeout()) while a later one is open
// was lost (the board could not hear it, e.g. while it booted): it is
// written off when a version report arrives or a confirmation starts, so
// questions lost earlier delay no confirmation past the first answer that
// can be its own. getConfirmState() moves, in update(),
// to confirmed at the answer, or to failed when no answer comes within the
// time-out (F9 is sent again every CONFIRM_REASK_SECONDS meanwhile), the
// line is lost or the link is closed. confirm() is the same call for a
// program that may wait: it pumps the link itself until the state is
// decided. disconnect() hands the queued bytes to the line and waits, at
// most DRAIN_TIMEOUT_MS, for them to leave before it closes it.
//
// Derived classes: handleSysEx() is the one virtual operation besides the
// destructor. An override receives every complete sysex message (the bytes
// between START_SYSEX and END_SYSEX, command byte first) and may call
// ofQuorbel::handleSysEx() to keep the standard handling. It reaches the
// client only through the public operations; the state stays private. The
// pin tables do not depend on it: the client decodes the pin replies itself
// once the handler returns, whatever the override did.
//
// One thread: the client takes no lock and must not be used from two
// threads at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofByteSource.h>
#include <firmata-client/ofEvent.h>
#include <firmata-client/ofBoardSerial.h>
#include <firmata-client/ofDHT.h>
#include <firmata-client/ofEncoder.h>
#include <firmata-client/ofI2C.h>
#include <firmata-client/ofOneWire.h>
#include <firmata-client/ofQuestionPacer.h>
#include <firmata-client/ofStepper.h>
#include <firmata-client/ofSystemVariable.h>
#include <firmata-client/ofSerial.h>
#include <firmata-client/pinReplies.h>

// What the client knows of the board at the other end of its link, kept by
// the client itself from what it reads (see "Liveness" in ofQuorbel):
enum class ofLinkState {
    closed,     // no link: before connect(), after disconnect() or a failed
                // connect()
    opened,     // the link opened (a device, a connection), and not one
                // complete message has come from the board since: a line is
                // not a board
    answering,  // a complete message has come since the link opened, and
                // the board has not fallen silent since
    silent,     // the board went quiet while it was expected to talk (see
                // "Liveness"); it is answering again with its next message
    lost,       // a read found the line gone (hung up, unplugged, the
                // connection closed or refused)
};

// "closed", "opened", "answering", "silent", "lost".
const char* ofLinkStateName(ofLinkState state);

// Where a confirmed write stands (see "Confirmed writes" in ofQuorbel).
enum class ofConfirmState {
    idle,       // none started
    waiting,    // asked; the answer has not come yet
    confirmed,  // the board answered: it has read every byte sent before
    failed,     // no answer in time, the line lost or the link closed
};

class ofQuorbel {
public:
    // Most bytes one update() hands to the parser.
    static constexpr int UPDATE_BYTES_MAX = 512;
    // Largest sysex message kept (see above).
    static constexpr std::size_t SYSEX_BUFFER_MAX = 4096;
    // Seconds after connect() before isReady() can answer true.
    static constexpr double SETTLE_SECONDS = 10.0;

    ofQuorbel();
    virtual ~ofQuorbel();
    ofQuorbel(const ofQuorbel&) = delete;
    ofQuorbel& operator=(const ofQuorbel&) = delete;

    // --- Connection and readiness ---

    // Takes the elapsed time, clears isInitialized(), prints the serial
    // device list, then opens `device` at `baud`. Returns whether the link
    // opened: false also for what is no serial device (a file, /dev/null)
    // and for a speed the system refuses, with nothing sent
    // (getLinkOpenProblem() says why, the port's log line names the path and
    // the system's reason). Resets no table, history, version or name.
    bool connect(const std::string& device, int baud);
    // connect() without the device listing, for a caller that opens the
    // same device again after the line was lost: a new settle delay starts,
    // isInitialized() is cleared, nothing else changes (the tables still
    // hold what was last sent, so a caller that wants the board to get it
    // again sends it forced). The port opens the device only when it is
    // there, and answers false quietly while it is not (ofSerial::reopen(),
    // which for a network board is itself the look: a connect attempt, or
    // the listening socket waiting for the board).
    bool reconnect(const std::string& device, int baud);
    // Hands the queued bytes to the line and waits for them to leave (at
    // most DRAIN_TIMEOUT_MS), then closes the link; nothing else changes,
    // so isReady() keeps its answer.
    void disconnect();
    // With the settle delay on: the link opened and more than 10 s (strictly)
    // have passed since connect(). With it off: whether the link opened.
    bool isReady() const;
    void setUseSettleDelay(bool on);
    // The board has announced itself with a firmware report since connect().
    bool isInitialized() const;
    // A read on the link has failed since it was opened: the line hung up or
    // the device went away. Readiness does not depend on it (isReady() keeps
    // its answer); it is for callers that want to stop talking to a board
    // that is gone, rather than pumping a dead line.
    bool isLinkLost() const;
    // --- Liveness (see above) ---

    // Seconds of quiet after which a board expected to talk is silent.
    static constexpr double SILENCE_SECONDS = 3.0;
    // Seconds between two questions of the handshake.
    static constexpr double HANDSHAKE_INTERVAL_SECONDS = 1.0;
    // A firmware report this soon after the board's first announcement,
    // which took a question, is that question's crossed answer (see
    // "Answers are not restarts").
    static constexpr double CROSSED_ANSWER_SECONDS = 1.0;
    // Seconds between two new connections to a silent network board.
    static constexpr double NETWORK_RENEW_SECONDS = 3.0;
    // Milliseconds between two looks at a network line with no board on it
    // yet (getNextUpdateTimeoutMs()).
    static constexpr int NETWORK_LOOK_MILLIS = 100;

    ofLinkState getLinkState() const;
    // Raised with the new state at every change of getLinkState(), after
    // the change.
    ofEvent<const ofLinkState> linkStateChangedEvent;
    // Starts the handshake (see above): the first question goes out now when
    // the link is open and the board is not answering, the next ones from
    // the pump. It stays on across connect() and reconnect() until stopped.
    void startHandshake();
    void stopHandshake();
    bool isHandshaking() const;
    // The quiet after which a board expected to talk is silent; accepted when
    // seconds > 0 (a test may shorten it), else ignored.
    void setSilenceSeconds(double seconds);
    double getSilenceSeconds() const;

    // What the serial port found when connect() or reconnect() last opened
    // it (ofSerial.h): a device that is missing, in use by another program,
    // no serial port at all, or refused; none when a terminal opened.
    ofSerialOpenProblem getLinkOpenProblem() const;
    // Bytes received from the board since the last connect() or
    // reconnect(), parsed or not: tells a silent line from a board that
    // talks, whatever it says.
    std::uint64_t getBytesReceived() const;
    // Joining another event loop: poll getFileDescriptor() for reading (and
    // for writing while hasQueuedOutput()), and call update() when it is
    // ready, when getNextUpdateTimeoutMs() has passed, or at once while
    // hasBufferedInput(). -1 whenever the link is not open on a line that
    // works: closed (before connect(), after disconnect() or a failed
    // connect() or reconnect()), lost (the line hung up: its descriptor
    // would poll ready for ever), and on a network name until a board is on
    // the line. The descriptor belongs to the link: read or write it only
    // through the client. examples/poll.cpp shows it.
    int getFileDescriptor() const;
    // The longest an event loop may wait before it calls update() again,
    // in milliseconds: 0 while hasBufferedInput(); otherwise until the next
    // thing that moves only inside update(): the handshake's next question,
    // the moment a quiet board counts as silent, a new connection to a
    // silent network board, the end of the settle delay (isReady()), the
    // next look at a network line with no board on it yet. -1 when nothing
    // but a readable (or, with hasQueuedOutput(), writable) descriptor needs
    // update(), and when the link is closed or lost (nothing moves; a
    // program that waits for the board to come back calls reconnect() on a
    // timer of its own).
    int getNextUpdateTimeoutMs() const;
    // Bytes of commands the line has not taken yet: update() hands them on.
    bool hasQueuedOutput() const;
    // Bytes already read from the line that update() has not parsed yet
    // (one call parses at most 512): the descriptor does not show them.
    bool hasBufferedInput() const;
    // Records the link's traffic from now on to `capture` (ofCaptureWriter.h;
    // the serial port owns it then, see ofSerial::setCapture()). Set it
    // before connect() to record the whole session.
    void setLinkCapture(std::unique_ptr<ofCaptureWriter> capture);

    // --- Paced questions (see above) ---
    // Each answers whether the question was taken: false, with nothing
    // queued, while the link is closed or for a pin outside the tables (an
    // I2C read with arguments i2cRead() refuses, with its warning line).

    bool askProtocolVersion();  // F9
    bool askFirmware();         // F0 79 F7
    bool askCapabilities();     // F0 6B F7
    bool askAnalogMapping();    // F0 69 F7
    bool askPinState(int pin);  // F0 6D pin F7
    // The read once of i2cRead(), answered by the reply for `address`.
    bool askI2CRead(int address, int reg, int count, int flags = 0);
    // Questions waiting or in flight.
    int getQuestionsPending() const;
    // The board's receive buffer in bytes, the most question bytes in
    // flight: a board that tells its own (the configurable firmware's
    // system variable) sets it here. Accepted when > 0.
    void setReceiveBufferBytes(int bytes);
    int getReceiveBufferBytes() const;
    // Seconds an answer may take before its question is asked again
    // (ofQuestionPacer::ANSWER_TIMEOUT_SECONDS unless set); accepted when
    // > 0.
    void setAnswerTimeout(double seconds);
    // Raised, once per question, when it is given up.
    ofEvent<const ofQuestion> questionGivenUpEvent;

    // --- Confirmed writes (see above) ---

    static constexpr double CONFIRM_TIMEOUT_SECONDS = 2.0;
    static constexpr double CONFIRM_REASK_SECONDS = 0.5;
    static constexpr int DRAIN_TIMEOUT_MS = 1000;
    // Hands every collected byte to the port, then F9; the state is then
    // waiting. False (state failed, nothing sent) while the link is closed
    // or lost. Starting again replaces a confirmation under way.
    bool startConfirm(double timeoutSeconds = CONFIRM_TIMEOUT_SECONDS);
    ofConfirmState getConfirmState() const;
    // startConfirm(), then update() until the state is decided (waiting on
    // the link's descriptor between pumps); true when confirmed.
    bool confirm(double timeoutSeconds = CONFIRM_TIMEOUT_SECONDS);

    // --- Limits of the histories and logs (other values are ignored) ---

    void setAnalogHistoryMax(int n);   // accepted when n > 1
    void setDigitalHistoryMax(int n);  // accepted when n > 1
    void setSysExLogMax(int n);        // accepted when n > 0
    void setStringLogMax(int n);       // accepted when n > 0

    // --- Values; -1 means no value is known ---

    // Newest reading of an analog input.
    int readAnalog(int analogPin) const;
    // Input or pull-up mode: newest reported state; output mode: last value
    // written; any other mode: -1.
    int readDigital(int pin) const;
    // Last value written in PWM mode, else -1.
    int readPwm(int pin) const;
    // Last servo value sent in servo mode, else -1.
    int readServo(int pin) const;
    int getPinMode(int pin) const;
    int getPinReporting(int pin) const;
    int getPortReporting(int port) const;
    int getAnalogReporting(int analogPin) const;
    int getProtocolMajor() const;
    int getProtocolMinor() const;
    int getFirmwareMajor() const;
    int getFirmwareMinor() const;

    // --- Histories and logs, newest first ---

    const std::list<int>* getAnalogHistory(int analogPin) const;
    // How many readings of the analog input have been taken (each enters its
    // history, which changes only then): a view that draws the history can
    // tell from it whether there is anything new. 0 for inputs beyond the
    // tables.
    std::uint64_t getAnalogReadingCount(int analogPin) const;
    const std::list<int>* getDigitalHistory(int pin) const;
    // When the newest reading of an analog input, or the newest state of a
    // digital input pin, was taken in: seconds on the kit's clock
    // (ofGetElapsedTimeMillis() / 1000, ofTime.h), the moment the update()
    // that parsed it ran; -1 before any (and outside the tables). With
    // update() called as bytes arrive (getFileDescriptor()), that is when
    // the reading arrived.
    double getAnalogReadingTime(int analogPin) const;
    double getDigitalReadingTime(int pin) const;
    const std::list<std::vector<unsigned char>>* getSysExLog() const;
    const std::list<std::string>* getStringLog() const;
    std::vector<unsigned char> getLastSysEx() const;
    std::string getLastString() const;
    std::string getFirmwareName() const;

    // --- The board's description of its pins (see above) ---
    // These getters take any pin or channel number: outside the tables they
    // answer as for an unknown one.

    // Pins the last capability reply listed (pins 0 to n-1); 0 until one.
    int getCapabilityPinCount() const;
    // The modes of a pin in the capability reply's order, each with its
    // resolution in bits; empty when unknown or when it listed none. The
    // list itself, like the histories: valid for the client's lifetime, it
    // changes when the next capability reply is taken in.
    const std::vector<PinCapability>& getSupportedModes(int pin) const;
    // Whether the capability reply lists `mode` for `pin`.
    bool supportsMode(int pin, int mode) const;
    // The analog channel of a pin from the analog mapping reply; -1 when the
    // pin has none or no mapping is known.
    int getAnalogChannel(int pin) const;
    // The pin that has an analog channel; -1 when none has it.
    int getPinForAnalogChannel(int channel) const;
    // Pins the analog mapping held has an entry for; 0 while none is held
    // (until one arrives, and after a capability reply of another pin count
    // made the client forget it).
    int getAnalogMappingPinCount() const;
    // How many of those pins have an analog channel; 0 while none is held.
    int getAnalogChannelCount() const;
    // The mode and state of the pin's last pin state reply; -1 until one
    // arrives.
    int getReportedPinMode(int pin) const;
    long long getReportedPinState(int pin) const;

    // The capability reply held lists `pin` with no mode or SERIAL alone, or
    // not at all: the client sends nothing to it (see "Serial pins" above).
    // False while no capability reply is held.
    bool isPinOffLimits(int pin) const;

    // (msb << 7) | lsb on the full 8-bit values.
    static int combine7bitBytes(unsigned char lsb, unsigned char msb);

    // --- Inbound ---

    // Hands the serial port's queued output to the driver (never waiting;
    // see ofSerial.h), then reads and parses received bytes until none is
    // waiting, the read fails or 512 bytes have been parsed; the rest waits
    // for the next call.
    // Messages may arrive split over any number of calls. Then it looks at
    // the link (see "Liveness"): the state, the handshake's questions, a new
    // connection to a silent network board.
    void update();
    // The same pump on another source of received bytes (ofByteSource.h):
    // at most 512 readByte() calls, ending at the first -1. The parser state
    // is the client's one, shared with update(); the link is not touched.
    void update(ofByteSource& source);

    // --- Outbound ---
    // Each command's bytes go to the serial port with one write, or with the
    // batch they belong to (OutputBatch, below); in order. Notation:
    // lo7(v) = v & 0x7F, hi7(v) = (v >> 7) & 0x7F (bits 7..13, two's
    // complement), port(pin) = pin >> 3.

    void putByte(unsigned char b);
    // lo7(v), hi7(v).
    void putTwo7bitBytes(int v);
    void beginSysEx();  // F0
    void endSysEx();    // F7
    // F0, command, data unchanged, F7.
    bool writeSysEx(unsigned char command, const std::vector<unsigned char>& data);
    // F0 71, per character x (as a signed byte): lo7(x) then 0x7F if its top
    // bit is set, 0x00 if not; F7.
    bool writeString(const std::string& text);
    bool requestFirmware();         // F0 79 F7
    bool requestProtocolVersion();  // F9
    bool requestCapabilities();     // F0 6B F7
    bool requestAnalogMapping();    // F0 69 F7
    bool requestPinState(int pin);  // F0 6D pin F7 (pin as one byte)
    bool resetBoard();              // FF; changes no table

    // F4 pin mode; then pinModes[pin] = mode. MODE_INPUT and MODE_PULLUP: the
    // pin reports and its port is switched on (D0|port 01), every time. Any
    // other mode: the
    // pin stops reporting, and its port is switched off (D0|port 00, even if
    // already off) unless another pin of the port still reports.
    bool setPinMode(int pin, int mode);
    // C0|analogPin value; then analogReporting[analogPin] = value.
    bool setAnalogReporting(int analogPin, int value);
    // D0|port value; then portReporting[port] = value.
    bool setPortReporting(int port, int value);
    // pinReporting[pin] = value; REPORT_ON switches the port on, REPORT_OFF
    // switches it off under the rule of setPinMode, other values send nothing.
    bool setPinReporting(int pin, int value);
    // Input or output mode only; unless forced, only a value that differs
    // from the last one written. Stores the value, sets (1) or clears (0) the
    // pin's bit of its port, then sends 90|port with the whole port's bits.
    bool writeDigital(int pin, int value, bool force = false);
    // The whole port at once, for a caller that knows the levels the board
    // holds (say from its pin state replies) better than this client's table
    // does: a one-shot program that must not disturb what another one left
    // on the port's other pins. Port 0..14 and levels 0..255 (bit i = pin
    // 8 port + i), otherwise nothing is sent. Takes the levels as the port's
    // bits, which later writeDigital() calls on the port build on, records
    // each level as the last value written of the port's pins that are
    // OUTPUT in this client's table, then sends 90|port lo7 hi7 of the
    // levels. The board sets only the pins it has in OUTPUT mode.
    bool writeDigitalPort(int port, int levels);
    // PWM mode (value kept for readPwm) or servo mode (kept for readServo)
    // only; unless forced, only a changed value. Pins 0..15: sends
    // E0|(pin & 0x0F) lo7 hi7, then stores the value. Pins 16 and up, which
    // the analog message cannot name: sends the extended analog message
    // F0 6F pin v0 v1 [v2] F7 (7-bit groups, least significant first, the
    // third only for a value above 16383), then stores the value; a value
    // outside 0..EXTENDED_ANALOG_VALUE_MAX or a pin beyond the tables sends
    // and stores nothing. This is the way to drive PWM and servos on every
    // pin of the standard firmware.
    bool writeAnalog(int pin, int value, bool force = false);
    // The old servo commands (sysex 00, 01, 02). Only firmware that
    // implements these sysex commands itself understands them (such as the
    // simulated board run with --legacy-servo). The standard firmware does
    // not know them and drops them without a word: there, attach a servo
    // with setPinMode(pin, MODE_SERVO) or servoConfig() and write it with
    // writeAnalog() in servo mode, which reaches every pin.
    // Servo mode only; unless forced, only a changed value. Sends
    // F0 02 pin lo7 hi7 F7, then stores the value.
    bool writeServo(int pin, int value, bool force = false);
    // F0 00 pin lo7(min) hi7(min) lo7(max) hi7(max) F7; then servo mode
    // (no SET_PIN_MODE message, reporting tables untouched).
    bool attachServo(int pin, int minPulse, int maxPulse);
    // F0 01 pin F7; then output mode.
    bool detachServo(int pin);

    // Attaches a servo with a pulse range in microseconds (the firmware's
    // default is 544..2400): F0 70 pin lo7(min) hi7(min) lo7(max) hi7(max)
    // F7, then servo mode in pinModes (no SET_PIN_MODE message: the firmware
    // sets the mode itself) and the pin no longer reporting in pinReporting
    // (nothing more is sent: the port's switch and servoValues stay).
    // Pin 0..119 and 0 <= minPulse < maxPulse <= 16383, else nothing is sent
    // and nothing changes.
    bool servoConfig(int pin, int minPulse, int maxPulse);
    // How often (ms) the board sends every reporting analog input and makes
    // every continuous read: F0 7A lo7(ms) hi7(ms) F7, then kept for
    // getSamplingInterval(). SAMPLING_INTERVAL_MIN..SAMPLING_INTERVAL_MAX,
    // else nothing is sent and nothing changes.
    bool setSamplingInterval(int ms);
    // The last interval setSamplingInterval() sent; the firmware's default,
    // 19 ms, before any. Like every table, what this client sent: a board
    // reset or a new connect() does not change it.
    int getSamplingInterval() const;
    static constexpr int SAMPLING_INTERVAL_MIN = 1;
    static constexpr int SAMPLING_INTERVAL_MAX = 16383;
    // Pins from this one on are written with the extended analog message.
    static constexpr int EXTENDED_ANALOG_FIRST_PIN = 16;
    // Largest value three 7-bit groups carry.
    static constexpr int EXTENDED_ANALOG_VALUE_MAX = 0x1FFFFF;

    // --- I2C (messages in firmataProtocol.h) ---
    // Each call checks its arguments before anything goes out: an address
    // outside 0..127 (0..1023 with I2C_10BIT_ADDRESS in `flags`), a register
    // outside 0..255, a count outside 1..I2C_READ_MAX, more than
    // I2C_WRITE_MAX bytes (or none), a delay outside 0..16383, or flags other than
    // I2C_10BIT_ADDRESS and I2C_REPEATED_START are refused: nothing is sent,
    // nothing changes, and one warning line in the log says what and why.
    // (The standard firmware refuses 10-bit addresses itself, with the text
    // "10-bit addressing not supported"; the flag is for firmware that has
    // them.)

    // F0 78 lo7(delay) hi7(delay) F7: turns I2C on; the board waits
    // `delayMicros` between writing a register and reading it. The pins the
    // capability table lists with I2C then have MODE_I2C in getPinMode(),
    // as on the board.
    bool i2cConfig(int delayMicros);
    // Writes `bytes` (for most devices the register first, then its values);
    // at least one byte.
    bool i2cWrite(int address, const std::vector<unsigned char>& bytes, int flags = 0);
    // Reads `count` bytes once, from register `reg` on (reg < 0: no register
    // is written first, the device answers from where it stands). The reply
    // comes as i2cReplyEvent.
    bool i2cRead(int address, int reg, int count, int flags = 0);
    // The same read, made by the board once every sampling interval until
    // i2cStopReading(address) (the standard firmware keeps at most
    // I2C_CONTINUOUS_READS_MAX of them).
    bool i2cReadContinuous(int address, int reg, int count, int flags = 0);
    // Stops every continuous read this client started on `address` (with
    // the same I2C_10BIT_ADDRESS flag) since its board last restarted: one
    // stop message for each (the firmware removes one read per stop), all
    // in one write; one stop when it started none there. Reads that another
    // program (or this one before a new client) left running cannot be
    // seen: a stop for an address they use removes one of them, and a stop
    // for an address no read uses removes the first read the firmware
    // holds, whatever its address. (A system reset, resetBoard(), ends
    // them all.)
    bool i2cStopReading(int address, int flags = 0);
    // The last reply taken for `address`: a copy, with empty data and reg
    // -1 before any (and for an address outside 0..1023).
    ofI2CReply getLastI2CReply(int address) const;

    // --- The configurable firmware's features ---
    // (ofBoardSerial.h, ofOneWire.h, ofStepper.h, ofEncoder.h, ofDHT.h and
    // ofSystemVariable.h tell their messages.)
    //
    // Which features a board has is read from its capability reply: a
    // feature is there when some pin lists its mode (isFeatureMode(),
    // firmataProtocol.h: SERVO, I2C, ONEWIRE, STEPPER, ENCODER, SERIAL, SPI,
    // DHT, FREQUENCY, ...).
    //
    // Each command checks its arguments before anything goes out, and
    // answers whether it sent its message: a device, port, encoder or group
    // number outside its range, a pin beyond the tables or off limits (see
    // "Serial pins"), a pin that the capability reply held does not list
    // with the feature's mode, or a value its message cannot carry is
    // refused: nothing is sent, nothing changes, and one warning line in the
    // log says what and why. Before any capability reply, pins are taken as
    // given (as by the other commands).
    //
    // Replies are decoded after handleSysEx(), as the pin tables are: each
    // enters the feature's table first, then raises the feature's event. A
    // reply cut short or malformed (the feature headers say which) is not
    // taken: no table changes, no event.

    // Whether some pin of the capability reply held lists `mode`; false
    // while none is held.
    bool hasFeature(int mode) const;
    // The feature modes some pin lists, in increasing order; empty while no
    // capability reply is held.
    std::vector<int> getFeatures() const;

    // Serial ports: hardware ports 0..3. Once a capability reply is held,
    // only a port whose pins some pin lists as SERIAL with its roles (RXn,
    // TXn; pin 0 and 1, which carry this very line on most boards, list
    // nothing). Baud 1..SERIAL_BAUD_MAX.
    bool serialOpen(int port, int baud);
    // Writes 1..getSerialWriteMax() bytes, which come out of the port's TX
    // pin.
    bool serialWrite(int port, const std::vector<unsigned char>& bytes);
    // Continuous reading: the board sends what the port receives as
    // serialDataEvent. The board adds an entry for every start without
    // looking for one there (from an earlier program too): a start is sent
    // as a stop and a start, so there is never more than one.
    bool serialStartReading(int port);
    bool serialStopReading(int port);
    bool serialClose(int port);
    bool serialFlush(int port);
    // The most bytes one serialWrite() takes: what fits one message of the
    // board's largest sysex (getBoardSysExMax()) beside its two command bytes.
    int getSerialWriteMax() const;
    // The bytes of the last message the port received; none before any.
    std::optional<ofSerialData> getLastSerialData(int port) const;

    // OneWire: any pin listed with ONEWIRE. The config puts the pin in
    // ONEWIRE mode (also in getPinMode()); parasite power leaves it driven
    // high after each write.
    bool oneWireConfig(int pin, bool parasitePower = false);
    // Searches the bus (all devices, or those in alarm): the ROMs come as
    // oneWireSearchEvent.
    bool oneWireSearch(int pin);
    bool oneWireSearchAlarms(int pin);
    // A transaction (ofOneWire.h); when it reads, its bytes come as
    // oneWireReadEvent with the correlation id. A read of 1..ONEWIRE_COUNT_MAX
    // bytes, an id of 0..ONEWIRE_ID_MAX, and whatever is written must fit the
    // board's largest sysex.
    bool oneWireTransaction(int pin, const ofOneWireTransaction& transaction);
    // A fresh correlation id (1..ONEWIRE_ID_MAX, then round again) for a
    // caller that needs its replies told apart from others'.
    int takeOneWireCorrelationId();
    // The ROMs the last search (or alarm search) of the pin found; none
    // before any.
    std::optional<ofOneWireSearch> getOneWireSearch(int pin, bool alarms = false) const;
    // The last bytes read on the pin; none before any.
    std::optional<ofOneWireRead> getLastOneWireRead(int pin) const;

    // Steppers: motors 0..STEPPER_DEVICES_MAX-1, on pins listed with STEPPER
    // (the enable pin with STEPPER or OUTPUT). The config needs the wire
    // count's pins (ofStepperPinCount()), a step size of 0..2 and invert
    // bits within STEPPER_INVERT_MASK; it always sends the invert byte. The
    // motor's pins take STEPPER mode (also in getPinMode()).
    bool stepperConfig(int device, const ofStepperConfig& config);
    bool stepperZero(int device);
    // By `steps` or to `position` (magnitudes within OF_SIGNED28_MAX). The
    // end of the move comes as stepperMoveCompleteEvent.
    bool stepperMove(int device, std::int32_t steps);
    bool stepperTo(int device, std::int32_t position);
    bool stepperEnable(int device, bool on);
    // The board stops the motor and reports where (as the end of a move).
    bool stepperStop(int device);
    // The answer comes as stepperPositionEvent.
    bool requestStepperPosition(int device);
    // Steps per second (above 0) and steps per second squared (0: none),
    // as the firmware's float (ofSevenBit.h: custom float).
    bool stepperSetSpeed(int device, double stepsPerSecond);
    bool stepperSetAcceleration(int device, double stepsPerSecondSquared);
    // Groups 0..STEPPER_GROUPS_MAX-1 of 1..STEPPER_DEVICES_MAX different
    // motors moving together; a group's move takes one position per motor
    // (as many as this client configured it with), and its end comes as
    // stepperGroupCompleteEvent.
    bool stepperGroupConfig(int group, const std::vector<int>& devices);
    bool stepperGroupTo(int group, const std::vector<std::int32_t>& positions);
    bool stepperGroupStop(int group);
    // What the client knows of the motor: the last position the board
    // reported, and whether a move this client asked for has not ended yet.
    ofStepperState getStepperState(int device) const;

    // Encoders 0..ENCODERS_MAX-1 on two different pins listed with ENCODER.
    // The attach asks the position at once too (an encoder the board has
    // already attached gets no reply of its own); the pins take ENCODER
    // mode (also in getPinMode()).
    bool encoderAttach(int encoder, int pinA, int pinB);
    bool requestEncoderPosition(int encoder);
    bool requestEncoderPositions();
    bool encoderReset(int encoder);
    // ENCODER_AUTO_OFF, ENCODER_AUTO_EVERY_SAMPLE or ENCODER_AUTO_ON_CHANGE.
    bool setEncoderAutoReport(int mode);
    bool encoderDetach(int encoder);
    // The last position the board reported; none before any.
    std::optional<std::int32_t> getEncoderPosition(int encoder) const;

    // DHT sensors: a pin listed with DHT, type DHT_TYPE_DHT11 or
    // DHT_TYPE_DHT22; one reading comes back as dhtReadingEvent (a reading
    // of 0 and 0 is raised as failed). The pin takes DHT mode (also in
    // getPinMode()).
    bool requestDHTReading(int pin, int type);
    // The last reading of the pin (failed or not); none before any.
    std::optional<ofDHTReading> getLastDHTReading(int pin) const;

    // System variables 0..SYSVAR_ID_MAX; the answer comes as
    // systemVariableEvent. An answer to SYSVAR_MAX_SYSEX_SIZE sets
    // getBoardSysExMax(); one to SYSVAR_INPUT_BUFFER_SIZE sets the paced
    // questions' budget (setReceiveBufferBytes()). Sizes below 16 bytes,
    // which would hold no message, are not believed; sizes beyond
    // SYSEX_BUFFER_MAX are taken as that.
    bool requestSystemVariable(int id);
    // The last answer for the variable; none before any.
    std::optional<ofSystemVariable> getSystemVariable(int id) const;
    // The largest sysex message the board takes (between F0 and F7): what
    // the board said, or BOARD_SYSEX_MAX_DEFAULT (the standard firmware's
    // and the configurable one's on the AVR boards) until it says.
    int getBoardSysExMax() const;
    static constexpr int BOARD_SYSEX_MAX_DEFAULT = 64;

    // Groups commands: from construction to destruction the client collects
    // the bytes of every command, and the destructor writes them all with
    // one call to the serial port. Batches nest; the outermost one writes.
    // update() inside a batch writes what was collected so far first, so
    // nothing waits behind a pump.
    class OutputBatch {
    public:
        explicit OutputBatch(ofQuorbel& client);
        ~OutputBatch();
        OutputBatch(const OutputBatch&) = delete;
        OutputBatch& operator=(const OutputBatch&) = delete;

    private:
        ofQuorbel& client_;
    };

    // --- Events (see above) ---

    ofEvent<const int> digitalPinChangedEvent;
    ofEvent<const int> analogPinChangedEvent;
    ofEvent<const std::vector<unsigned char>> sysExReceivedEvent;
    ofEvent<const int> protocolVersionReceivedEvent;
    ofEvent<const int> firmwareReceivedEvent;
    ofEvent<const int> initializedEvent;
    ofEvent<const int> boardRestartedEvent;
    ofEvent<const std::string> stringReceivedEvent;
    ofEvent<const int> capabilitiesReceivedEvent;
    ofEvent<const int> analogMappingReceivedEvent;
    ofEvent<const int> pinStateReceivedEvent;
    // A reply to a pin query that the client did not take into its tables
    // (see "What the board says its pins can do" above).
    ofEvent<const PinReplyRefusal> pinReplyRefusedEvent;
    // Raised for each I2C reply taken in, after handleSysEx() as the pin
    // tables' events are: a reply cut short, with an odd number of bytes or
    // cut into by another message is not taken (ofI2C.h tells why). The
    // firmware's own I2C texts ("I2C: Too few bytes received", ...) arrive
    // as texts, in the string log.
    ofEvent<const ofI2CReply> i2cReplyEvent;

    // The configurable firmware's replies (see above), each raised after its
    // table took it in.
    ofEvent<const ofSerialData> serialDataEvent;
    ofEvent<const ofOneWireSearch> oneWireSearchEvent;
    ofEvent<const ofOneWireRead> oneWireReadEvent;
    ofEvent<const ofStepperPosition> stepperMoveCompleteEvent;
    ofEvent<const ofStepperPosition> stepperPositionEvent;
    ofEvent<const int> stepperGroupCompleteEvent;
    ofEvent<const ofEncoderPosition> encoderPositionEvent;
    ofEvent<const ofDHTReading> dhtReadingEvent;
    ofEvent<const ofSystemVariable> systemVariableEvent;

protected:
    // One complete sysex message, command byte first: a firmware report sets
    // the versions and name and announces the board; a text enters the text
    // log; anything else enters the sysex log. Each raises its events.
    virtual void handleSysEx(const std::vector<unsigned char>& message);

private:
    // connect() and reconnect(): the device listing only for the first.
    bool openLink(const std::string& device, int baud, bool listDevices);
    // update()'s loop over any source with a readByte() of the same meaning;
    // a template so that the serial port's inline read stays inline.
    template <typename Source>
    void pump(Source& source);
    void parseByte(unsigned char byte);
    // A complete three-byte message: first = dataBytes[1], second =
    // dataBytes[0].
    void dispatchMessage(unsigned char first, unsigned char second);
    void applyAnalogReading(int analogPin, int reading);
    void applyPortReport(int port, unsigned char bits);
    // The time of a reading taken in by the pump under way.
    double readingTime();
    void applyFirmwareReport(const std::vector<unsigned char>& message);
    void applyString(const std::vector<unsigned char>& message);
    void applyOtherSysEx(const std::vector<unsigned char>& message);
    // After handleSysEx(): a pin query reply into the pin tables.
    void applyPinReply(const std::vector<unsigned char>& message);
    void applyCapabilities(const std::vector<unsigned char>& message);
    void applyAnalogMapping(const std::vector<unsigned char>& message);
    void applyPinState(const std::vector<unsigned char>& message);
    // Raises pinReplyRefusedEvent.
    void refusePinReply(int command, ReplyProblem problem, std::string why);
    // After handleSysEx(): an I2C reply into the table of replies.
    void applyI2CReply(const std::vector<unsigned char>& message);
    // An I2C request whose arguments the caller has checked.
    bool sendI2CRequest(int address, int modeAndFlags, const std::vector<int>& values);
    // The I2C argument checks: false, with the refusal said, when bad.
    bool i2cAddressOk(const char* call, int address, int flags) const;
    bool i2cReadOk(const char* call, int reg, int count) const;
    // One warning line about the link's device, "ofQuorbel: CALL: WHY;
    // nothing sent"; answers false, for the command to return.
    bool refuse(const char* call, const std::string& why) const;
    // At the end of a command: its bytes go out (the outermost batch writes
    // them now); whether they were handed to the line.
    bool handedOn();
    // The port-off rule: switch port q's reporting off unless one of its
    // pins still reports.
    void switchPortOffUnlessReporting(int port);
    // The board restarted: no output value is known to be on it any more,
    // and nothing reports.
    void forgetSentValues();
    void forgetReporting();

    // The questions asked since the link opened and not answered yet, in
    // the order asked (see "Answers are not restarts"): for each open
    // firmware question, oldest first, the version questions asked just
    // before it (since the firmware question before); and the version
    // questions asked after the newest one.
    enum class Question : unsigned char { version, firmware };
    static constexpr std::size_t QUESTIONS_KEPT = 64;
    void announcementQuestionAsked(Question question);
    // An answer of that kind arrived: whether it answers an open question.
    bool announcementQuestionAnswered(Question question);
    void forgetAnnouncementQuestions();
    std::deque<int> firmwareQuestions;
    int versionQuestionsAfter = 0;
    // When the board's first announcement since the link opened took a
    // question: the next firmware report, if it finds none open and comes
    // within CROSSED_ANSWER_SECONDS, is its crossed answer. Negative when
    // no such report is expected.
    double crossedAnswerSince = -1;
    // F0 6F pin v0 v1 [v2] F7; false (nothing sent) when the pin or value
    // cannot be carried.
    bool sendExtendedAnalog(int pin, int value);

    bool announced = false;
    ofSerial link;
    int analogHistoryMax = 2;
    int digitalHistoryMax = 2;
    int stringLogMax = 1;
    int sysExLogMax = 1;
    int bytesPending = 0;  // data bytes still awaited; -1 inside a sysex
    int pendingCommand = 0;
    int pendingChannel = 0;
    // A message's first data byte lands at index 1, its second at index 0.
    std::array<unsigned char, 32> dataBytes{};
    std::vector<unsigned char> sysExBuffer;
    int protocolMajor = 0;
    int protocolMinor = 0;
    int firmwareMajor = 0;
    int firmwareMinor = 0;
    std::string firmwareName = "Unknown";
    std::list<std::vector<unsigned char>> sysExLog;
    std::list<std::string> stringLog;
    std::array<std::list<int>, TOTAL_ANALOG_PINS> analogHistories;
    std::array<std::uint64_t, TOTAL_ANALOG_PINS> analogReadings{};
    std::array<std::list<int>, TOTAL_PINS> digitalHistories;
    // Arrival times of the newest readings (seconds, -1: none yet); the
    // clock is read once per pump, at the first reading it takes in.
    std::array<double, TOTAL_ANALOG_PINS> analogTimes;
    std::array<double, TOTAL_PINS> digitalTimes;
    double pumpTime = -1;  // -1: not read yet in this pump
    std::array<int, TOTAL_PINS> pinModes;
    std::array<int, TOTAL_PINS> pinValues;
    std::array<int, TOTAL_PORTS> portValues;
    std::array<int, TOTAL_PORTS> portReporting;
    std::array<int, TOTAL_PINS> pinReporting;
    std::array<int, TOTAL_ANALOG_PINS> analogReporting;
    bool settleDelay = true;
    bool linkOpen = false;
    float connectedAt = 0.0f;
    std::array<int, TOTAL_PINS> servoValues;
    // The pin tables, from the board's replies. Entries beyond the counts
    // are empty / -1.
    int capabilityPinCount = 0;
    std::array<std::vector<PinCapability>, TOTAL_PINS> supportedModes;
    const std::vector<PinCapability> noModes;  // for a pin outside the tables
    int analogChannelCount = 0;
    int mappingPinCount = 0;  // entries of the mapping held; 0: none
    std::array<int, TOTAL_PINS> analogChannels;
    // Channel -> pin; channels are 0..126 (7F means none).
    std::array<int, CAPABILITY_END> pinsForChannel;
    std::array<int, TOTAL_PINS> reportedModes;
    std::array<long long, TOTAL_PINS> reportedStates;
    int samplingInterval = DEFAULT_SAMPLING_INTERVAL;  // last one sent

    // The last I2C reply of each address that answered.
    std::map<int, ofI2CReply> i2cReplies;
    // The continuous reads this client started, per address (10-bit ones
    // keyed apart), and their sum.
    std::map<int, int> continuousReads;
    int continuousReadCount = 0;

    // The configurable firmware's features (ofQuorbelFeatures.cpp and one
    // file per feature): after handleSysEx(), a reply into its table.
    void applyFeatureReply(const std::vector<unsigned char>& message);
    void applySerialReply(const std::vector<unsigned char>& message);
    void applyOneWireReply(const std::vector<unsigned char>& message);
    void applyStepperReply(const std::vector<unsigned char>& message);
    void applyEncoderReply(const std::vector<unsigned char>& message);
    void applyDHTReply(const std::vector<unsigned char>& message);
    void applySystemVariable(const std::vector<unsigned char>& message);
    // Whether `pin` may take `mode` (or `otherMode`, when not -1) for
    // `call`: within the tables, not off limits, listed with it once a
    // capability reply is held. Says the refusal when not.
    bool pinTakes(const char* call, int pin, int mode, int otherMode = -1) const;
    // Sends one whole sysex message, command byte first; whether it was
    // handed on (handedOn()).
    bool sendFeatureMessage(const std::vector<unsigned char>& message);
    // Refused when a message of `size` bytes between F0 and F7 would be
    // longer than the board's largest sysex.
    bool fitsBoardSysEx(const char* call, std::size_t size) const;

    std::map<int, ofSerialData> serialData;
    std::map<int, ofOneWireSearch> oneWireSearches;       // by pin
    std::map<int, ofOneWireSearch> oneWireAlarmSearches;  // by pin
    std::map<int, ofOneWireRead> oneWireReads;            // by pin
    int oneWireCorrelationId = 0;
    std::array<ofStepperState, STEPPER_DEVICES_MAX> stepperStates{};
    std::array<std::vector<int>, STEPPER_GROUPS_MAX> stepperGroups{};  // as this client configured them
    std::array<std::optional<std::int32_t>, ENCODERS_MAX> encoderPositions{};
    std::map<int, ofDHTReading> dhtReadings;  // by pin
    std::map<int, ofSystemVariable> systemVariables;
    int boardSysExMax = BOARD_SYSEX_MAX_DEFAULT;

    // Liveness (ofQuorbelLiveness.cpp).
    void setLinkState(ofLinkState state);
    // After connect(), reconnect() and disconnect().
    void linkOpenedOrClosed();
    // After a pump of the link: messages heard, the line lost, the quiet.
    void watchLink();
    void askForAnswer(bool versionOnly);
    bool boardExpectedToTalk() const;
    // The quiet after which such a board is silent: getSilenceSeconds(), or
    // two sampling intervals when they are longer.
    double quietAllowed() const;
    ofLinkState linkState = ofLinkState::closed;
    bool messageParsed = false;   // the parser completed a message since the last look
    bool handshake = false;
    double silenceSeconds = SILENCE_SECONDS;
    double quietSince = 0.0;      // elapsed seconds: last message, or start of expecting one
    double lastAskAt = -1e9;      // elapsed seconds of the handshake's last question
    double lastRenewAt = 0.0;     // elapsed seconds of the last new network connection
    bool reportingSentOnLink = false;  // an analog input was switched on since the link opened

    // Paced questions and confirmed writes (ofQuorbelQuestions.cpp).
    bool askQuestion(ofQuestionKind kind, int subject, std::vector<unsigned char> bytes);
    // Sends what the pacer lets go now.
    void sendQuestions();
    // In update(): overdue questions, given-up ones, the confirmation.
    void followQuestions();
    // A reply that answers a kind of question (from the parser).
    void questionAnswered(ofQuestionKind kind, int subject, bool usable);
    // The line changed: questions and a confirmation under way are void.
    void forgetQuestions();
    void followConfirm();
    ofQuestionPacer pacer;
    ofConfirmState confirmState = ofConfirmState::idle;
    double confirmDeadline = 0;
    double confirmAskedAt = 0;
    // The F9 sent on this line and not answered yet, oldest first: each
    // with its number (counted from 1 since the client was made) and when
    // it went out. At most VERSIONS_KEPT; beyond, the oldest is lost.
    struct VersionAsked {
        std::uint64_t number;
        double at;
    };
    static constexpr std::size_t VERSIONS_KEPT = 64;
    std::deque<VersionAsked> versionsOpen;
    std::uint64_t versionsSent = 0;
    // An F9 went out (requestProtocolVersion(), the paced questions).
    void versionAsked();
    // A version report arrived: the F9 it answers leaves the list.
    void versionAnswered();
    // Earlier F9 open past the answer timeout were lost; the newest stays.
    void forgetLostVersions(double now);
    // The confirmation's first F9; an answer to it or to a later one
    // confirms.
    std::uint64_t confirmFirst = 0;
    bool confirmAnswered = false;

    // Whole messages (ofQuorbelOutbound.cpp): every command is a batch of
    // its own, so the bytes of the outermost one go out with one write.
    bool sendCollected();
    std::vector<unsigned char> outgoing;
    int batchDepth = 0;
};
