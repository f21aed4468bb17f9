// The serial port listing, over a made-up /sys/class/tty tree: which ttys
// count as ports and what name each gets.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <firmata-client/ofSerial.h>

namespace {

// A temporary directory, removed with everything in it.
class TempTree {
public:
    TempTree() {
        char pattern[] = "/tmp/serial-listing-XXXXXX";
        root_ = mkdtemp(pattern);
    }
    ~TempTree() { std::system(("rm -rf '" + root_ + "'").c_str()); }
    const std::string& root() const { return root_; }

    void dir(const std::string& path) const { std::system(("mkdir -p '" + root_ + "/" + path + "'").c_str()); }
    void file(const std::string& path, const std::string& text) const {
        std::ofstream(root_ + "/" + path) << text << "\n";
    }
    void link(const std::string& target, const std::string& path) const {
        ASSERT_EQ(symlink((root_ + "/" + target).c_str(), (root_ + "/" + path).c_str()), 0);
    }

private:
    std::string root_;
};

// Two ports and two ttys that are not: a USB ACM board with a product name,
// a fitted UART, a serial-core port with no UART, a virtual terminal.
void makePorts(const TempTree& t) {
    // A USB ACM board: device -> interface, whose parent has the product.
    t.dir("devices/usb1/1-1/1-1:1.0");
    t.file("devices/usb1/1-1/product", "Mega Board");
    // A fitted UART and a serial-core port with no UART behind it.
    t.dir("devices/platform/serial8250/port0");
    t.dir("devices/platform/serial8250/port1");
    t.dir("class/tty/ttyACM0");
    t.link("devices/usb1/1-1/1-1:1.0", "class/tty/ttyACM0/device");
    t.dir("class/tty/ttyS0");
    t.link("devices/platform/serial8250/port0", "class/tty/ttyS0/device");
    t.file("class/tty/ttyS0/type", "4");
    t.dir("class/tty/ttyS1");
    t.link("devices/platform/serial8250/port1", "class/tty/ttyS1/device");
    t.file("class/tty/ttyS1/type", "0");
    // A virtual terminal: no device.
    t.dir("class/tty/tty1");
}

}  // namespace

TEST(SerialListing, ListsTtysWithHardwareAndNamesUsbProducts) {
    TempTree t;
    makePorts(t);
    EXPECT_EQ(ofSerialPortNames(t.root() + "/class/tty"),
              (std::vector<std::string>{"/dev/ttyACM0 (Mega Board)", "/dev/ttyS0"}));
}

TEST(SerialListing, MissingTreeListsNothing) {
    EXPECT_TRUE(ofSerialPortNames("/nonexistent-sysfs/class/tty").empty());
}

TEST(SerialListing, PrintsHeaderWithCountThenOneLinePerPort) {
    TempTree t;
    makePorts(t);
    ofSerial serial;
    testing::internal::CaptureStdout();
    const int count = serial.listDevices(t.root() + "/class/tty");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ofSerial: listing devices (2 total)\n"
              "device 0 -- /dev/ttyACM0 (Mega Board)\n"
              "device 1 -- /dev/ttyS0\n");
    EXPECT_EQ(count, 2);

    // No port: the header alone.
    testing::internal::CaptureStdout();
    EXPECT_EQ(serial.listDevices("/nonexistent-sysfs/class/tty"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ofSerial: listing devices (0 total)\n");
}
