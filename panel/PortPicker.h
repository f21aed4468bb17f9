#pragma once
// PortPicker: the start screen without a DEVICE, a list of the serial ports
// present, refreshed about once a second, where a click opens a port.
//
// The ports come from a listing function (the kit's ofSerialPortNames() in
// the program; tests hand in their own): descriptive names such as
// "/dev/ttyACM0 (Uno)", of which the device is the part before " (".
// One line per port, LINE_HEIGHT apart, the first baseline at FIRST_BASELINE.
//
// A device can also be typed (one the listing cannot know: a name under
// /dev/ such as COM2, a path, a board on the network, tcp://HOST:PORT): the
// typed line, at TYPED_BASELINE, shows what was typed so far.

#include <functional>
#include <string>
#include <vector>

class PortPicker {
public:
    using Listing = std::function<std::vector<std::string>()>;

    static constexpr int LEFT = 8;
    static constexpr int TITLE_BASELINE = 18;
    static constexpr int TYPED_BASELINE = 38;
    static constexpr int FIRST_BASELINE = 68;
    // The longest name that can be typed.
    static constexpr std::size_t TYPED_MAX = 200;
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

    // The typed name: a key's character added (printable ASCII only, up to
    // TYPED_MAX), the last one taken back, or all of it.
    void type(char c);
    void eraseTyped();
    void clearTyped() { typed_.clear(); }
    const std::string& typed() const { return typed_; }

    // Draws the title, the typed line and the ports in the current colour.
    void draw() const;

private:
    Listing list;
    std::vector<std::string> names;
    std::string typed_;
    double lastLook = -1.0;
};
