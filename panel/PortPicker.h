#pragma once
// PortPicker: the start screen without a DEVICE, a list of the serial ports
// present, refreshed about once a second, where a click opens a port.
//
// The ports come from a listing function (the kit's ofSerialPortNames() in
// the program; tests hand in their own): descriptive names such as
// "/dev/ttyACM0 (Uno)", of which the device is the part before " (".
// One line per port, LINE_HEIGHT apart, the first baseline at FIRST_BASELINE.

#include <functional>
#include <string>
#include <vector>

class PortPicker {
public:
    using Listing = std::function<std::vector<std::string>()>;

    static constexpr int LEFT = 8;
    static constexpr int TITLE_BASELINE = 18;
    static constexpr int FIRST_BASELINE = 48;
    static constexpr int LINE_HEIGHT = 20;
    static constexpr double REFRESH_S = 1.0;

    explicit PortPicker(Listing listing) : list(std::move(listing)) {}

    // Lists the ports again when REFRESH_S has passed since the last look
    // (at once the first time); `now` is elapsed seconds.
    void refresh(double now);

    const std::vector<std::string>& ports() const { return names; }

    // The device of the port whose line holds window point (x, y), or "".
    std::string deviceAt(int x, int y, int windowWidth) const;

    // The device part of a descriptive name.
    static std::string deviceOf(const std::string& name);

    // Draws the title and the lines in the current colour.
    void draw() const;

private:
    Listing list;
    std::vector<std::string> names;
    double lastLook = -1.0;
};
