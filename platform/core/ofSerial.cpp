#include <firmata-client/ofSerial.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <firmata-client/ofCaptureWriter.h>
#include <firmata-client/ofLog.h>

namespace {

// The system's speed constant for a baud rate; false when it has none.
bool speedFor(int baud, speed_t& speed) {
    struct Rate {
        int baud;
        speed_t speed;
    };
    static const Rate rates[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},
        {150, B150},         {200, B200},         {300, B300},         {600, B600},
        {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
        {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
        {3500000, B3500000}, {4000000, B4000000},
    };
    for (const Rate& r : rates) {
        if (r.baud == baud) {
            speed = r.speed;
            return true;
        }
    }
    return false;
}

// The first line of a small sysfs attribute file, or "" if there is none.
std::string readAttribute(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The line has hung up or failed: poll reports it without waiting. A
// socket whose peer has closed its end reports POLLRDHUP (a tty never does).
bool hungUp(int fd) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP));
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Why `path` could not be opened (the open's errno is `error`): nothing
// there, something that is no device at all (a directory, a file), or
// another reason (permissions, a device that refuses).
ofSerialOpenProblem openFailure(const std::string& path, int error) {
    if (error == ENOENT || error == ENOTDIR) return ofSerialOpenProblem::missing;
    struct stat info{};
    if (error == EISDIR || (stat(path.c_str(), &info) == 0 && !S_ISCHR(info.st_mode)))
        return ofSerialOpenProblem::notSerialPort;
    return ofSerialOpenProblem::refused;
}

// The product name of the USB device a tty hangs off: the nearest of the
// device's first few ancestors (interface, then device) with a "product".
std::string usbProduct(const std::string& deviceLink) {
    char resolved[PATH_MAX];
    if (!realpath(deviceLink.c_str(), resolved)) return "";
    std::string dir = resolved;
    for (int level = 0; level < 4 && dir.size() > 1; ++level) {
        std::string product = readAttribute(dir + "/product");
        if (!product.empty()) return product;
        dir = dir.substr(0, dir.rfind('/'));
    }
    return "";
}

}  // namespace

std::string ofSerialDevicePath(const std::string& device) {
    if (device.find('/') != std::string::npos) return device;
    return "/dev/" + device;
}

bool ofSerialDevicePresent(const std::string& device) {
    const ofNetworkName name = ofParseNetworkName(device);
    if (name.kind != ofNetworkName::SERIAL) return name.problem.empty();
    return exists(ofSerialDevicePath(device));
}

bool ofSerialBaudSupported(int baud) {
    speed_t speed;
    return speedFor(baud, speed);
}

std::vector<std::string> ofSerialPortNames(const std::string& sysClassTty) {
    std::vector<std::string> ttys;
    if (DIR* dir = opendir(sysClassTty.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") ttys.push_back(name);
        }
        closedir(dir);
    }
    std::sort(ttys.begin(), ttys.end());

    std::vector<std::string> ports;
    for (const std::string& tty : ttys) {
        const std::string base = sysClassTty + "/" + tty;
        // Virtual terminals, ptys and the console have no device behind them.
        if (!exists(base + "/device")) continue;
        // The serial core registers a fixed number of ports whatever is
        // fitted; a port with no UART found reports type 0.
        const std::string type = readAttribute(base + "/type");
        if (!type.empty() && std::atoi(type.c_str()) == 0) continue;

        std::string description = "/dev/" + tty;
        const std::string product = usbProduct(base + "/device");
        if (!product.empty()) description += " (" + product + ")";
        ports.push_back(description);
    }
    return ports;
}

ofSerial::~ofSerial() { close(); }

void ofSerial::setCapture(std::unique_ptr<ofCaptureWriter> capture) { capture_ = std::move(capture); }

int ofSerial::listDevices(const std::string& sysClassTty) {
    const std::vector<std::string> ports = ofSerialPortNames(sysClassTty);
    ofLogPlain("ofSerial: listing devices (" + std::to_string(ports.size()) + " total)");
    for (std::size_t i = 0; i < ports.size(); ++i) {
        ofLogPlain("device " + std::to_string(i) + " -- " + ports[i]);
    }
    return int(ports.size());
}

bool ofSerial::setup(const std::string& device, int baud) {
    close();
    device_ = device;
    bytesReceived_ = 0;
    openProblem_ = ofSerialOpenProblem::none;
    const ofNetworkName name = ofParseNetworkName(device);
    if (name.kind != ofNetworkName::SERIAL) return openNetwork(name, device);
    const std::string path = ofSerialDevicePath(device);
    // O_NONBLOCK: the open does not wait for a carrier, and reads answer at
    // once with whatever is waiting.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        openProblem_ = openFailure(path, error);
        // Something that is no device at all is named with the system's
        // reason; a device that is missing or refused keeps the short line.
        if (openProblem_ == ofSerialOpenProblem::notSerialPort)
            ofLog(OF_LOG_ERROR, "ofSerial: unable to open port: " + path + ": " + std::strerror(error), device_);
        else
            ofLog(OF_LOG_ERROR, "ofSerial: unable to open port", device_);
        return false;
    }
    // A file or a device that is no terminal (/dev/null) has no line to
    // set: whatever was written there would reach no board, so it does not
    // count as open.
    termios settings{};
    if (tcgetattr(fd_, &settings) != 0) {
        const int error = errno;
        refuseOpen(ofSerialOpenProblem::notSerialPort, "ofSerial: Can't set comm state: " + path + ": " +
                                                           std::strerror(error));
        return false;
    }
    // One program per line: a second one would take half the bytes. The
    // lock is the advisory one that other serial tools take too; it goes
    // with the descriptor (close, or the process ending). A system that
    // cannot lock it leaves it unlocked.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        refuseOpen(ofSerialOpenProblem::inUse,
                   "ofSerial: unable to open port: " + path + " is in use by another program");
        return false;
    }
    readStart_ = readEnd_ = 0;
    if (!applyLineSettings(settings, baud, path)) return false;
    if (capture_) capture_->linkOpened(path, baud);
    return true;
}

void ofSerial::refuseOpen(ofSerialOpenProblem problem, const std::string& line) {
    ::close(fd_);
    fd_ = -1;
    openProblem_ = problem;
    ofLog(OF_LOG_ERROR, line, device_);
}

bool ofSerial::applyLineSettings(termios settings, int baud, const std::string& path) {
    char text[64];
    std::snprintf(text, sizeof text, "baud=%d parity=N data=8 stop=1", baud);

    speed_t speed;
    if (!speedFor(baud, speed)) {
        // The terminal interface takes only the speeds it names; any other
        // rate it rejects as an invalid argument. The line is left as it
        // was, untouched.
        refuseOpen(ofSerialOpenProblem::speedRefused, std::string("ofSerial: Can't build comm dcb; ") + text +
                                                          ": " + path + ": " + std::strerror(EINVAL));
        return false;
    }
    const termios saved = settings;
    cfmakeraw(&settings);
    settings.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With O_NONBLOCK, VMIN 1 and VTIME 0 make an empty line answer EAGAIN
    // rather than end of file.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
    int error = 0;
    if (tcsetattr(fd_, TCSANOW, &settings) != 0) error = errno;
    // tcsetattr() succeeds when it made any of the changes: a device that
    // took the rest but not the speed is found by reading the line back.
    termios now{};
    if (error == 0 && (tcgetattr(fd_, &now) != 0 || cfgetospeed(&now) != speed)) error = EINVAL;
    if (error != 0) {
        tcsetattr(fd_, TCSANOW, &saved);
        refuseOpen(error == EINVAL ? ofSerialOpenProblem::speedRefused : ofSerialOpenProblem::refused,
                   "ofSerial: Can't set comm state: " + path + ": " + std::strerror(error));
        return false;
    }
    savedSettings_ = saved;
    settingsSaved_ = true;
    return true;
}

void ofSerial::close() {
    if (!isInitialized()) {
        net_.close();  // what a look by reopen() left
        return;
    }
    drainQueue();
    if (queuedBytes() > 0) ofLog(OF_LOG_ERROR, "ofSerial: Can't write to com port", device_);
    outputQueue_.clear();
    outputStart_ = 0;
    if (settingsSaved_) tcsetattr(fd_, TCSANOW, &savedSettings_);
    // A network line's socket belongs to the network link.
    if (networkOpen_) net_.close();
    else ::close(fd_);
    networkOpen_ = false;
    if (capture_) capture_->linkClosed();
    fd_ = -1;
    settingsSaved_ = false;
    readFailed_ = false;
    readStart_ = readEnd_ = 0;
}

// The buffer is empty here (close() empties it too, so a closed port
// always comes this way and logs).
int ofSerial::fetchAndReadByte() {
    if (!isInitialized()) {
        ofLog(OF_LOG_ERROR, "ofSerial: serial not inited", device_);
        return -1;
    }
    if (networkOpen_ && !stepNetwork()) return -1;
    ssize_t n;
    do {
        n = ::read(fd_, readBuffer_, sizeof readBuffer_);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return -1;
    // End of file is a hang-up, unless the line kept settings of its own
    // (VMIN 0) under which an empty line also reads as end of file.
    if (n == 0 && !hungUp(fd_)) return -1;
    if (n <= 0) {
        readFailed_ = true;
        if (!readTroubleSaid_) ofLog(OF_LOG_ERROR, "ofSerial: trouble reading from port", device_);
        readTroubleSaid_ = true;
        return -1;
    }
    if (capture_) capture_->received(readBuffer_, std::size_t(n));
    readStart_ = 0;
    readEnd_ = std::size_t(n);
    bytesReceived_ += std::uint64_t(n);
    return readBuffer_[readStart_++];
}

bool ofSerial::stalled(Clock::time_point now) const {
    return queuedBytes() > 0 && now - lastProgress_ > std::chrono::milliseconds(WRITE_TIMEOUT_MS);
}

void ofSerial::drainQueue() {
    // A network line with no board on it yet: the queue waits for one.
    if (fd_ < 0) return;
    while (queuedBytes() > 0) {
        const ssize_t n = writeToLine(outputQueue_.data() + outputStart_, queuedBytes());
        if (n > 0) {
            if (capture_) capture_->sent(outputQueue_.data() + outputStart_, std::size_t(n));
            for (ssize_t i = 0; i < n; ++i) ofLog(OF_LOG_VERBOSE, "ofSerial: written byte", device_);
            outputStart_ += std::size_t(n);
            lastProgress_ = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // Rejected outright (the line hung up): that byte is lost; the rest
        // get their own attempt.
        sayWriteRejected();
        ++outputStart_;
    }
    if (queuedBytes() == 0) {
        outputQueue_.clear();
        outputStart_ = 0;
    } else if (outputStart_ >= OUTPUT_QUEUE_MAX) {
        // Keep the storage bounded: move what is left to the front.
        outputQueue_.erase(outputQueue_.begin(), outputQueue_.begin() + long(outputStart_));
        outputStart_ = 0;
    }
}

std::size_t ofSerial::flush() {
    if (networkOpen_) stepNetwork();
    if (fd_ >= 0) drainQueue();
    return queuedBytes();
}

std::size_t ofSerial::driverOutput() const {
    // TIOCOUTQ: a terminal's unsent bytes; on a socket the same request
    // (SIOCOUTQ) answers the bytes not yet acknowledged by the peer.
    int n = 0;
    if (fd_ < 0 || ::ioctl(fd_, TIOCOUTQ, &n) != 0 || n < 0) return 0;
    return std::size_t(n);
}

bool ofSerial::drain(int timeoutMs) {
    if (!isInitialized()) return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        flush();
        if (fd_ >= 0 && queuedBytes() == 0 && driverOutput() == 0) return true;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        // Woken when the driver takes more, else soon to look again.
        pollfd p{fd_, short(queuedBytes() > 0 ? POLLOUT : 0), 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        ::poll(fd_ >= 0 ? &p : nullptr, fd_ >= 0 ? 1 : 0, int(std::min<long long>(left + 1, 2)));
    }
}

bool ofSerial::writeByte(unsigned char byte) {
    if (!isInitialized()) {
        ofLog(OF_LOG_ERROR, "ofSerial: serial not inited", device_);
        return false;
    }
    if (networkOpen_ && !stepNetwork()) return queueUntilConnected(byte);
    drainQueue();
    // Bytes are waiting: this one goes behind them, unless the line has
    // stood still for longer than the time-out.
    while (queuedBytes() > 0) {
        if (stalled(Clock::now())) {
            ofLog(OF_LOG_ERROR, "ofSerial: Can't write to com port", device_);
            return false;
        }
        if (queuedBytes() < OUTPUT_QUEUE_MAX) {
            outputQueue_.push_back(byte);
            return true;
        }
        // A burst bigger than the queue: wait for room, until the line
        // counts as stalled. Rounded up, so the wait reaches the time-out.
        const auto deadline = lastProgress_ + std::chrono::milliseconds(WRITE_TIMEOUT_MS);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, int(std::max<long long>(left, 1))) < 0 && errno != EINTR) {
            ofLog(OF_LOG_ERROR, "ofSerial: Can't write to com port", device_);
            return false;
        }
        drainQueue();
    }
    for (;;) {
        const ssize_t n = writeToLine(&byte, 1);
        if (n == 1) {
            if (capture_) capture_->sent(&byte, 1);
            ofLog(OF_LOG_VERBOSE, "ofSerial: written byte", device_);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        sayWriteRejected();
        return false;
    }
    // The driver is full: the queue begins, and with it the stall clock.
    outputQueue_.push_back(byte);
    lastProgress_ = Clock::now();
    return true;
}

void ofSerial::boardHeard() {
    readTroubleSaid_ = false;
    writeTroubleSaid_ = false;
}

void ofSerial::sayWriteRejected() {
    if (!writeTroubleSaid_) ofLog(OF_LOG_ERROR, "ofSerial: Can't write to com port", device_);
    writeTroubleSaid_ = true;
}

std::size_t ofSerial::writeBytes(const unsigned char* data, std::size_t size) {
    if (!isInitialized()) {
        for (std::size_t i = 0; i < size; ++i) ofLog(OF_LOG_ERROR, "ofSerial: serial not inited", device_);
        return 0;
    }
    // Bytes already waiting, or no board on a network line yet: these go
    // behind them, under writeByte()'s rules.
    bool direct = false;
    if (!networkOpen_ || stepNetwork()) {
        drainQueue();
        direct = queuedBytes() == 0;
    }
    std::size_t done = 0;
    while (direct && done < size) {
        const ssize_t n = writeToLine(data + done, size - done);
        if (n > 0) {
            if (capture_) capture_->sent(data + done, std::size_t(n));
            for (ssize_t i = 0; i < n; ++i) ofLog(OF_LOG_VERBOSE, "ofSerial: written byte", device_);
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // Rejected outright (the line hung up): the rest of the bytes with it.
        sayWriteRejected();
        return done;
    }
    // Behind bytes that have stood still past the time-out: the whole
    // message is refused, with one line.
    if (done == 0 && !direct && fd_ >= 0 && stalled(Clock::now())) {
        ofLog(OF_LOG_ERROR, "ofSerial: Can't write to com port", device_);
        return 0;
    }
    // What the driver had no room for waits in the queue, and the stall
    // clock starts; beyond the queue's room, byte by byte as writeByte()
    // takes them (waiting for room).
    if (direct && done < size) {
        const std::size_t take = std::min(size - done, OUTPUT_QUEUE_MAX);
        outputQueue_.insert(outputQueue_.end(), data + done, data + done + take);
        lastProgress_ = Clock::now();
        done += take;
    }
    for (; done < size; ++done)
        if (!writeByte(data[done])) return done;
    return size;
}
