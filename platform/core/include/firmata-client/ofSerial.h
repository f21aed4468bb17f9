#pragma once
// ofSerial: one serial port, on the POSIX terminal interface.
//
// Device names. A name that contains "/" is a path and is opened as it is
// (tests open pseudo-terminals this way); any other name is looked up under
// "/dev/", so "COM2" opens /dev/COM2. On Linux a board is given that name
// by a udev rule (SYMLINK+="COM2") or by a symlink to its tty device.
//
// Network names. "tcp://HOST:PORT" and "tcp-listen://[ADDR]:PORT" name a
// board on the network (ofNetworkLink.h says how they are written and
// resolved); everything below holds for them as for a serial line, with the
// socket as the line. setup() makes the endpoint without waiting (a
// non-blocking connect, or a listening socket) and the baud rate is ignored.
// Until a board is on the line (the connect has completed, a board has
// connected) reads answer -1 silently and written bytes wait in the output
// queue, without the stall clock running, and go out in order once it is
// there. A connect refused at once (nothing listens there now) fails the
// setup() like a missing device (openProblem() answers missing); one that
// fails later (refused, or no answer within ofNetworkLink's time-out) is a
// lost line. Either says "ofSerial: unable to open port: NAME: why" once; a
// lost line also makes hasReadFailed() answer true. A peer that closes or
// resets the connection is a hang-up, as on a serial line. A listening link
// takes one board at a time: each further board that connects meanwhile is
// refused and named once, "ofSerial: NAME: refused a second board from
// ADDRESS; one board at a time" (warning). A bad network name (no port, a
// port outside 1 to 65535, an unknown host, an address in use) fails like an
// unopenable device, with the problem named in the same one line:
// "ofSerial: unable to open port: NAME: PROBLEM" (openProblem() answers
// unusableName).
//
// Line settings. setup() opens the device (O_NOCTTY, so it never becomes
// the process's controlling terminal), saves its terminal settings and puts
// the line in raw mode, 8 data bits, no parity, 1 stop bit, at the baud rate
// given, no flow control, receiver on, modem control lines ignored. The
// settings text "baud=%d parity=N data=8 stop=1" names what is asked for in
// the log. close() puts the saved settings back.
//
// Opening fails honestly: setup() answers false, with the port closed and
// nothing written, when the name leads to something that is no terminal (a
// file, a directory, /dev/null: openProblem() notSerialPort) or when the
// line cannot be set to the baud rate given (one the system has no speed
// for, such as 57601, or one the device refuses: speedRefused). The line
// is then left with the settings it had. The log line names the path and
// the system's reason after the port's own words, e.g. "ofSerial: Can't
// set comm state: /etc/passwd: Inappropriate ioctl for device".
//
// Reads never wait. One read system call fills an internal buffer, and
// readByte() hands its bytes out one at a time, so draining many bytes costs
// few system calls. readByte() answers:
//   0..255  the next byte received;
//   -1      silently, when no byte is waiting (the normal end of a pump);
//   -1      with "ofSerial: serial not inited" when the port is not open;
//   -1      with "ofSerial: trouble reading from port" when the read fails
//           or the line has hung up (device unplugged, other side of a pty
//           closed: the system answers an error or end of file).
//
// Writes never freeze the caller on a stalled line. writeByte() hands the
// byte to the driver at once when nothing is queued and the driver has room
// (the usual case: one write system call per byte, as the byte is given;
// writeBytes() hands a whole message, or several, to one write call).
// When the driver's output buffer is full the byte joins an output queue of
// at most OUTPUT_QUEUE_MAX bytes, and writeByte() returns without waiting.
// Queued bytes go out in order, ahead of any later byte, as the driver takes
// them: at each writeByte() and at each flush() (the board client's pump
// calls it every frame). A byte that writeByte() accepted (answered true) is
// never dropped while the port stays open; a line that drains again gets
// every accepted byte once, in order.
//
// The line counts as stalled when queued bytes have not moved for longer
// than WRITE_TIMEOUT_MS. From then on, until the driver takes a byte again,
// writeByte() refuses each new byte at once: "ofSerial: Can't write to com
// port", false, the byte is dropped. A queue that fills up before the line
// has stalled that long (a burst larger than the queue on a slow but moving
// line) makes writeByte() wait for room, up to the same time-out, so a slow
// reader loses nothing. A write that the system rejects outright (a line
// that hung up) drops that byte with the same error line.
//
// A lost line is said once. "trouble reading from port" and a write the
// system rejects outright ("Can't write to com port") are each logged once,
// and not again until the owner says that the board was heard on the line
// (boardHeard(): the board client calls it for a complete message). Bytes
// alone are not a board: a network server with no board behind it may send
// its own text. This holds across setup(), reopen() and close(), so a line
// that keeps opening and failing says each once, not once per attempt or
// per byte. Bytes refused on a stalled line are logged as before, once per
// refused write.
//
// close() hands the driver what it takes at once and drops the rest of the
// queue, with one "ofSerial: Can't write to com port" line when anything was
// left: the owner is leaving, and waiting for a stalled line would hold it
// up, but bytes that were accepted and never sent are not lost silently.
//
// One program per device. setup() takes an exclusive advisory lock (flock)
// on a terminal it opens, the kind other serial tools honour, and holds it
// until close(). When another program (or another ofSerial) holds it, the
// open fails like that of a device that cannot be opened: false, one line
// "ofSerial: unable to open port: <path> is in use by another program".
// Other descriptors on the device, which take no lock, are not affected.
//
// Log lines, all through ofLog (OF_ERROR lines appear at the default
// warning threshold, the verbose one does not), each about the device
// named to the last setup() or reopen() (deviceName(): what a log sink of
// three arguments gets as the device, ofLog.h):
//   error    "ofSerial: unable to open port"                   open failed
//            (missing, or refused by the system)
//   error    "ofSerial: unable to open port: <path>: REASON"   a directory
//   error    "ofSerial: unable to open port: <path> is in use by another
//            program"                                          locked
//   error    "ofSerial: unable to open port: NAME: PROBLEM"    a network
//            name that cannot be used, or a connect that failed
//   warning  "ofSerial: NAME: refused a second board from ADDRESS; one
//            board at a time"                                  (listening)
//   error    "ofSerial: Can't build comm dcb; <settings text>: <path>:
//            REASON"                                           the system has
//            no such baud rate: the open fails
//   error    "ofSerial: Can't set comm state: <path>: REASON"  not a
//            terminal, or the device refused the settings: the open fails
//   error    "ofSerial: serial not inited"                     read or write
//            on a port that is not open
//   error    "ofSerial: Can't write to com port"               write failed
//            (rejected outright: once per loss, see above)
//   error    "ofSerial: trouble reading from port"             read failed
//            (once per loss)
//   verbose  "ofSerial: written byte"                          write succeeded
//
// One handle at a time: setup() on a port that is already open first closes
// it (restoring its settings), then opens the device named. The destructor
// closes the port. Not copyable; one thread at a time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <termios.h>

#include <firmata-client/ofCaptureWriter.h>
#include <firmata-client/ofNetworkLink.h>

// What setup() found about the device it was asked to open, for a caller
// that explains a failure in its own words (the log says it in the port's).
enum class ofSerialOpenProblem {
    none,           // opened, and it is a terminal
    missing,        // nothing there (or a symlink to nothing)
    inUse,          // another program holds the device's lock
    notSerialPort,  // a file, a directory, or a device that is no terminal
                    // (/dev/null): not opened
    refused,        // there, but the system refused to open it (permissions)
    unusableName,   // a network name that cannot be used: malformed, an
                    // unknown host, a port in use (ofNetworkLink.h)
    speedRefused,   // a terminal that cannot take the baud rate: the system
                    // has no such speed, or the device refused it
};

class ofSerial {
public:
    // How long queued bytes may stand still before the line counts as
    // stalled and new bytes are refused (see above).
    static constexpr int WRITE_TIMEOUT_MS = 1000;
    // Most bytes held back while the driver has no room. Far more than the
    // monitor sends in the time-out; a bigger burst waits for room.
    static constexpr std::size_t OUTPUT_QUEUE_MAX = 4096;

    ofSerial() = default;
    ~ofSerial();
    ofSerial(const ofSerial&) = delete;
    ofSerial& operator=(const ofSerial&) = delete;

    // Prints the serial ports present through ofLogPlain() (standard output,
    // no log level, unless a log sink takes it as OF_LOG_NOTICE):
    // "ofSerial: listing devices (N total)\n", then one "device %i -- %s\n"
    // line per port, its index and descriptive name. Returns N. The ports
    // are those of ofSerialPortNames(sysClassTty) (below).
    int listDevices(const std::string& sysClassTty = "/sys/class/tty");

    // Opens `device` at `baud` (see above). False when the device cannot be
    // opened, is no terminal, or cannot take the baud rate.
    bool setup(const std::string& device, int baud);

    // setup() for a caller that waits for a device to come back, quietly:
    // false, with no log line, while it is not there. A serial device is
    // there when ofSerialDevicePresent() says so, and is then opened as by
    // setup() (logging why it cannot be opened); while it is not, the port
    // is closed (a descriptor left from a line that went away is released,
    // and fileDescriptor() answers -1). A network board is looked
    // for by the handle itself, which keeps what it made between calls
    // while the port is closed: for tcp:// one connect attempt, started by a
    // call and checked by the next ones (a failed one is started again at
    // the next call); for tcp-listen:// the listening socket, until a board
    // has connected to it. True when the board is on the line: the port is
    // then open on it as after setup().
    bool reopen(const std::string& device, int baud);

    // Restores the saved line settings and releases the device (for a
    // network name, the connection and the listening socket). Does nothing
    // when the port is not open, except release what reopen() kept.
    void close();

    bool isInitialized() const { return fd_ >= 0 || networkOpen_; }

    // Open on a network name (tcp://, tcp-listen://).
    bool isNetwork() const { return networkOpen_; }

    // The name given to the last setup() or reopen(), as given ("" before
    // any); kept after close(). The device of the port's log lines.
    const std::string& deviceName() const { return device_; }

    // How network names are resolved: the system's resolver unless replaced
    // (tests give one that never asks the name server).
    void setResolver(ofResolver resolver) { resolver_ = std::move(resolver); }

    // What the last setup() found (see ofSerialOpenProblem): none when it
    // opened a terminal.
    ofSerialOpenProblem openProblem() const { return openProblem_; }

    // Bytes received since the last setup(), counted as they are fetched
    // from the system (some may still wait for readByte()).
    std::uint64_t bytesReceived() const { return bytesReceived_; }

    // True once a read on this handle has failed ("trouble reading from
    // port"): the line hung up or the device went away. A new setup() or
    // close() clears it. Lets a caller tell a lost line from a quiet one,
    // which readByte() answers with the same -1.
    bool hasReadFailed() const { return readFailed_; }

    // The next byte received, or -1 (see above). Never waits.
    // Bytes already fetched are handed out inline: the pump calls this once
    // per byte, and only an empty buffer needs a system call.
    int readByte() {
        if (readStart_ != readEnd_) return readBuffer_[readStart_++];
        return fetchAndReadByte();
    }

    // Writes one byte, or queues it behind bytes the driver has not taken
    // yet (see above). True when the byte was accepted: handed to the driver
    // or queued; false when it was dropped, with an error line.
    bool writeByte(unsigned char byte);

    // Writes `size` bytes as writeByte() would one by one, with one write
    // system call where the driver has room for them all (a board client
    // hands over one message, or a batch of them, at a time). The bytes and
    // their order on the line are the same; what the driver does not take
    // joins the queue. Returns how many were accepted: all of them, or the
    // first ones up to a refusal (the rest are dropped, with one error
    // line). On a port that is not open every byte is dropped with its own
    // "serial not inited" line, as by writeByte().
    std::size_t writeBytes(const unsigned char* data, std::size_t size);

    // For a port open on a network name: closes the connection (the queue is
    // dropped: it was meant for a board that stopped answering) and starts
    // a new one as setup() does, quietly: for tcp:// a new connect, for
    // tcp-listen:// a wait for the next board on the listening socket. The
    // port stays open meanwhile, as after setup(). A connect that then fails
    // is a lost line, said once. Does nothing on a serial line or a closed
    // port; answers whether it renewed.
    bool renewConnection();

    // The owner heard the board on this line: a later loss is a new one, and
    // its read and write errors are said again (see above).
    void boardHeard();

    // Hands queued bytes to the driver, as many as it takes now. Never waits.
    // Returns the number of bytes still queued.
    std::size_t flush();

    // Bytes accepted but not yet handed to the driver.
    std::size_t queuedBytes() const { return outputQueue_.size() - outputStart_; }

    // Waits, at most timeoutMs, until every accepted byte has left: the
    // queue handed to the driver, and the driver's own output (a serial
    // line's transmit buffer, a socket's bytes the peer has not yet
    // acknowledged) sent. True when nothing is left; false on a closed port
    // or when bytes still wait at the end. For an owner about to close the
    // port: a socket closed while the board's bytes wait unread in it may
    // be reset, and what it had not yet sent is then lost.
    bool drain(int timeoutMs);

    // For a program's own event loop: the descriptor of the line (the
    // device, or the socket with the board on it), to poll for reading, and
    // for writing while queuedBytes() is not 0. -1 while the port is closed,
    // and on a network name until a board is on the line (look again on a
    // timer meanwhile). Valid until the port closes; the port owns it.
    int fileDescriptor() const { return fd_; }
    // Bytes fetched from the line that readByte() has not handed out yet:
    // they wait in the port, not in the descriptor, which polls as empty.
    std::size_t bufferedBytes() const { return readEnd_ - readStart_; }

    // Records the line from now on to `capture` (ofCaptureWriter.h), which
    // the port then owns; nullptr stops recording. Each chunk is recorded as
    // the system call moved it: what one read() returned, what one write()
    // took. Each open (setup()) and close are recorded too.
    void setCapture(std::unique_ptr<ofCaptureWriter> capture);

private:
    using Clock = std::chrono::steady_clock;

    // Puts the line (whose current settings are `settings`) in raw mode at
    // `baud`; false, with the port closed and the line as it was, when it
    // cannot.
    bool applyLineSettings(termios settings, int baud, const std::string& path);
    // Closes the descriptor of an open that fails, with `problem` and `line`.
    void refuseOpen(ofSerialOpenProblem problem, const std::string& line);
    int fetchAndReadByte();
    // One non-blocking attempt to move the queue into the driver.
    void drainQueue();
    bool stalled(Clock::time_point now) const;
    // Bytes the driver holds that have not left (0 when it cannot tell).
    std::size_t driverOutput() const;
    // "Can't write to com port" for a write the system rejects: once per
    // loss, until the board is heard again.
    void sayWriteRejected();
    // Every write to the line: a socket is written without SIGPIPE, so a
    // peer that has gone shows as a failed write, as a hung-up tty does.
    ssize_t writeToLine(const unsigned char* data, std::size_t size);

    // Network names (ofSerialNetwork.cpp).
    bool openNetwork(const ofNetworkName& name, const std::string& device);
    // Moves the network link on: a board coming on the line, a failed
    // connect, second boards refused. True while a board is on the line.
    bool stepNetwork();
    // A byte written while no board is on the network line yet.
    bool queueUntilConnected(unsigned char byte);

    // The line: the device, or the connected socket (owned by net_).
    int fd_ = -1;
    bool networkOpen_ = false;  // the port is open on a network name
    std::string device_;        // the name last opened, for the log lines
    ofNetworkLink net_;         // also the look of reopen() while closed
    ofResolver resolver_ = ofResolveWithSystem;
    bool settingsSaved_ = false;
    bool readFailed_ = false;
    // A lost line's read and write errors are said once, until bytes from
    // the board are read again (kept across setup(), reopen() and close(),
    // so a line that keeps opening and failing says each once).
    bool readTroubleSaid_ = false;
    bool writeTroubleSaid_ = false;
    ofSerialOpenProblem openProblem_ = ofSerialOpenProblem::none;
    std::uint64_t bytesReceived_ = 0;
    termios savedSettings_{};
    unsigned char readBuffer_[4096];
    std::size_t readStart_ = 0;  // next byte to hand out
    std::size_t readEnd_ = 0;    // one past the last byte read
    // The output queue: bytes from outputStart_ on are still to be written.
    std::vector<unsigned char> outputQueue_;
    std::size_t outputStart_ = 0;
    // When the queued bytes last moved (or the queue began); meaningful only
    // while the queue is not empty.
    Clock::time_point lastProgress_{};
    std::unique_ptr<ofCaptureWriter> capture_;
};

// The path that setup() opens for a device name: the name itself when it
// contains "/", else "/dev/" followed by the name.
std::string ofSerialDevicePath(const std::string& device);

// Whether that path leads to something now (a dangling symlink does not).
// Lets a caller wait quietly for a device to appear instead of logging a
// failed open each time it looks. A network name has no path: it answers
// true when the name can be used, and ofSerial::reopen() makes the look.
bool ofSerialDevicePresent(const std::string& device);

// The serial ports present, as the descriptive names that listDevices()
// prints, in name order. A port is a tty under `sysClassTty` with a device
// behind it, leaving out serial-core ports whose UART type is unknown (no
// hardware): USB ACM and USB serial adapters, and UARTs that really exist.
// The name is the device path ("/dev/ttyACM0") followed, for a USB device,
// by its product name in parentheses.
std::vector<std::string> ofSerialPortNames(const std::string& sysClassTty = "/sys/class/tty");

// Whether the system offers the line speed `baud` (setup() at another rate
// fails: "Can't build comm dcb").
bool ofSerialBaudSupported(int baud);
