// ofSerial on a network name: the socket of an ofNetworkLink becomes the
// line that the serial port's reads and writes use, so everything above the
// port (the board client, its parser and commands) sees no difference.

#include <firmata-client/ofSerial.h>

#include <sys/socket.h>
#include <unistd.h>

#include <firmata-client/ofLog.h>

namespace {
void logUnableToOpen(const std::string& device, const std::string& problem) {
    ofLog(OF_LOG_ERROR, "ofSerial: unable to open port: " + device + ": " + problem, device);
}
}  // namespace

ssize_t ofSerial::writeToLine(const unsigned char* data, std::size_t size) {
    if (networkOpen_) return ::send(fd_, data, size, MSG_NOSIGNAL);
    return ::write(fd_, data, size);
}

bool ofSerial::openNetwork(const ofNetworkName& name, const std::string& device) {
    openProblem_ = ofSerialOpenProblem::unusableName;
    if (!name.problem.empty()) {
        logUnableToOpen(device, name.problem);
        return false;
    }
    if (!net_.open(name, resolver_)) {
        logUnableToOpen(device, net_.problem());
        return false;
    }
    // One look without waiting: on this machine, or a network that answers
    // at once, a connect to where nothing listens is refused by now.
    std::vector<std::string> refused;  // nobody is on the line to refuse for
    if (net_.step(refused) == ofNetworkLink::FAILED) {
        // Refused at once (nothing listens there now): a board that is not
        // there, as a serial device that is missing.
        openProblem_ = ofSerialOpenProblem::missing;
        logUnableToOpen(device, net_.problem());
        net_.close();
        return false;
    }
    openProblem_ = ofSerialOpenProblem::none;
    device_ = device;
    networkOpen_ = true;
    readStart_ = readEnd_ = 0;
    stepNetwork();
    return true;
}

bool ofSerial::stepNetwork() {
    std::vector<std::string> refused;
    const ofNetworkLink::State state = net_.step(refused);
    for (const std::string& peer : refused)
        ofLog(OF_LOG_WARNING, "ofSerial: " + device_ + ": refused a second board from " + peer + "; one board at a time",
              device_);
    if (fd_ >= 0) return true;
    if (state == ofNetworkLink::UP) {
        fd_ = net_.connectionFd();
        if (capture_) capture_->linkOpened(device_, 0);
        // What waited for the board starts its stall clock now.
        lastProgress_ = Clock::now();
        drainQueue();
        return true;
    }
    if (state == ofNetworkLink::FAILED && !readFailed_) {
        readFailed_ = true;
        logUnableToOpen(device_, net_.problem());
    }
    return false;
}

bool ofSerial::queueUntilConnected(unsigned char byte) {
    if (queuedBytes() >= OUTPUT_QUEUE_MAX) {
        ofLog(OF_LOG_ERROR, "ofSerial: Can't write to com port", device_);
        return false;
    }
    outputQueue_.push_back(byte);
    return true;
}

bool ofSerial::reopen(const std::string& device, int baud) {
    const ofNetworkName name = ofParseNetworkName(device);
    if (name.kind == ofNetworkName::SERIAL) {
        if (ofSerialDevicePresent(device)) return setup(device, baud);
        // The device is gone: the old descriptor (a hung-up line) goes too,
        // so nothing is left open that a caller's poll() would find ready.
        close();
        return false;
    }
    if (!name.problem.empty()) return false;
    if (isInitialized()) close();
    const bool looking = net_.state() == ofNetworkLink::WAITING && device_ == device;
    if (!looking && !net_.open(name, resolver_)) {
        net_.close();
        return false;
    }
    device_ = device;
    std::vector<std::string> refused;  // nobody is on the line to refuse for
    const ofNetworkLink::State state = net_.step(refused);
    if (state != ofNetworkLink::UP) {
        // A failed connect is made anew at the next look.
        if (state == ofNetworkLink::FAILED) net_.close();
        return false;
    }
    networkOpen_ = true;
    readFailed_ = false;
    readStart_ = readEnd_ = 0;
    bytesReceived_ = 0;
    openProblem_ = ofSerialOpenProblem::none;
    fd_ = net_.connectionFd();
    if (capture_) capture_->linkOpened(device_, 0);
    return true;
}

bool ofSerial::renewConnection() {
    if (!networkOpen_) return false;
    // The bytes waiting were meant for a board that stopped answering.
    outputQueue_.clear();
    outputStart_ = 0;
    if (fd_ >= 0 && capture_) capture_->linkClosed();
    fd_ = -1;
    readFailed_ = false;
    readStart_ = readEnd_ = 0;
    if (net_.name().kind == ofNetworkName::LISTEN) {
        net_.dropConnection();
    } else if (const ofNetworkName name = net_.name(); !net_.open(name, resolver_)) {
        // The name no longer resolves: a lost line, said once.
        readFailed_ = true;
        logUnableToOpen(device_, net_.problem());
        return true;
    }
    stepNetwork();
    return true;
}
