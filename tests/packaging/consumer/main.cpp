// Drives the installed board client over a pseudo-terminal: the board's
// announcement arrives through the parser and its events (a member function
// and a capturing lambda listening), and a request goes out; the kit's lines
// go to a log sink; an index outside the tables is refused; then a reading
// comes from memory through update(source). Prints one line, with the
// version from <firmata-client/version.h>, and exits 0 when all of it
// worked.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <firmata-client/ofLog.h>
#include <firmata-client/ofMemorySource.h>
#include <firmata-client/ofQuorbel.h>
#include <firmata-client/ofTime.h>
#include <firmata-client/version.h>

namespace {

// Counts failed checks instead of stopping at the first, so one run reports them all; main returns
// 0 only while this is still zero.
int failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "consumer: FAILED: %s\n", what);
        ++failures;
    }
}

struct Counter {
    int initialized = 0;
    void onInitialized(const void*, const int&) { ++initialized; }
};

}  // namespace

int main() {
    // The program keeps the master end and plays the board on it, while the client opens the slave
    // by name. grantpt and unlockpt must succeed before that open.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "consumer: no pseudo-terminal\n");
        return 1;
    }
    // Copied at once, because ptsname returns a static buffer that a later call may overwrite.
    const std::string slave = ptsname(master);

    check(FIRMATA_CLIENT_VERSION ==
              FIRMATA_CLIENT_VERSION_OF(FIRMATA_CLIENT_VERSION_MAJOR, FIRMATA_CLIENT_VERSION_MINOR,
                                        FIRMATA_CLIENT_VERSION_PATCH) &&
              std::string(FIRMATA_CLIENT_VERSION_STRING) ==
                  std::to_string(FIRMATA_CLIENT_VERSION_MAJOR) + "." + std::to_string(FIRMATA_CLIENT_VERSION_MINOR) +
                      "." + std::to_string(FIRMATA_CLIENT_VERSION_PATCH),
          "the version macros agree");
    std::vector<std::string> logged;
    // Set before connect, whose device listing is checked below. The sink holds a reference to
    // logged, which is declared outside the board's block and so outlives the board.
    ofSetLogSink([&](ofLogLevel, const std::string& line) { logged.push_back(line); });

    int result = 1;
    {
        ofQuorbel board;
        Counter counter;
        ofAddListener(board.initializedEvent, &counter, &Counter::onInitialized);
        std::string announcedAs;
        ofEventListener lambda =
            ofAddListener(board.firmwareReceivedEvent, [&](const int&) { announcedAs = board.getFirmwareName(); });
        // Must precede connect, or the readiness check right after it would meet the settle delay.
        board.setUseSettleDelay(false);
        check(board.connect(slave, 57600), "connect to the pty");
        check(board.isReady(), "ready at once without the settle delay");

        // F9 02 05 is protocol version 2.5. The sysex message from F0 79 to F7 repeats the version
        // and carries the name, each character split into two 7-bit halves, low half first.
        const unsigned char announce[] = {0xF9, 0x02, 0x05, 0xF0, 0x79, 0x02, 0x05, 'O', 0x00, 'K', 0x00, 0xF7};
        check(write(master, announce, sizeof announce) == ssize_t(sizeof announce), "write the announcement");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Incoming bytes are handled only inside update(), so it is called until the board is
        // initialized or ten seconds have passed.
        while (!board.isInitialized() && std::chrono::steady_clock::now() < end) {
            board.update();
            ofSleepMillis(2);
        }
        check(board.getProtocolMajor() == 2 && board.getProtocolMinor() == 5, "protocol version 2.5");
        check(board.getFirmwareName() == "OK", "firmware name");
        check(counter.initialized == 1, "initializedEvent raised once");
        check(announcedAs == "OK", "the lambda listener saw the firmware name");
        lambda.reset();
        // front() needs a non-empty vector, hence the order of the tests; rfind with position 0
        // asks whether the line starts with the text.
        check(!logged.empty() && logged.front().rfind("ofSerial: listing devices", 0) == 0,
              "the device listing went to the log sink");
        check(board.readAnalog(16) == -1 && board.getAnalogHistory(16) == nullptr && board.getPinMode(120) == -1,
              "indices outside the tables answer no value");

        board.requestProtocolVersion();
        unsigned char sent = 0;
        // Reads the first byte the client has sent, so anything sent before the version request
        // would fail this too.
        check(read(master, &sent, 1) == 1 && sent == REPORT_VERSION, "version request sent");
        // counter is declared after board and destroyed before it, so its listener is removed
        // while both exist.
        ofRemoveListener(board.initializedEvent, &counter, &Counter::onInitialized);

        // E3 is an analog message for channel 3 with the low seven bits first: 0x7F + 0x07 * 128 =
        // 127 + 896 = 1023.
        ofMemorySource memory({0xE3, 0x7F, 0x07});
        board.update(memory);
        check(board.readAnalog(3) == 1023, "a reading from memory");

        if (failures == 0) {
            std::printf("consumer: client %s, protocol %d.%d, firmware %s\n", FIRMATA_CLIENT_VERSION_STRING,
                        board.getProtocolMajor(), board.getProtocolMinor(), board.getFirmwareName().c_str());
            result = 0;
        }
    }
    close(master);
    return result;
}
