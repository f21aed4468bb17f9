// Input delivery and the exit paths, with real input through the X server
// (xdotool's XTest events) and real close requests.

// GoogleTest before Xlib, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <memory>

#include "FrameAppProcess.h"

namespace {
struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Starts the input app and returns its X window id (as text), or "" if the
// app did not report one.
std::string startInputApp(FrameAppProcess& app) {
    auto line = app.waitFor("window");
    return line ? line->substr(7) : "";
}

bool xdo(const std::string& args) { return run("xdotool " + args); }

// The lines of the log from the first input or exit hook on.
std::vector<std::string> hookLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind("mouse", 0) == 0 || l.rfind("key", 0) == 0 || l == "exit" || l == "destroyed" ||
            l == "shown")
            out.push_back(l);
    return out;
}

// Binds a spare keycode of the server's keymap to `keysym` for its lifetime.
// xdotool would otherwise bind one only for the instant of the key press, and
// the client can read the keymap after it has been taken back.
class KeysymBinding {
public:
    explicit KeysymBinding(KeySym keysym) : display(XOpenDisplay(nullptr)) {
        if (!display) return;
        int low = 0, high = 0, perCode = 0;
        XDisplayKeycodes(display.get(), &low, &high);
        KeySym* map = XGetKeyboardMapping(display.get(), KeyCode(low), high - low + 1, &perCode);
        for (int code = high; code >= low && !keycode; --code) {
            bool unused = true;
            for (int i = 0; i < perCode; ++i) unused = unused && map[(code - low) * perCode + i] == NoSymbol;
            if (unused) keycode = code;
        }
        XFree(map);
        if (!keycode) return;
        KeySym syms[2] = {keysym, keysym};
        XChangeKeyboardMapping(display.get(), keycode, 2, syms, 1);
        XSync(display.get(), False);
    }
    ~KeysymBinding() {
        if (!keycode) return;
        KeySym none[1] = {NoSymbol};
        XChangeKeyboardMapping(display.get(), keycode, 1, none, 1);
        XSync(display.get(), False);
    }
    bool bound() const { return keycode != 0; }

private:
    DisplayPtr display;
    int keycode = 0;
};

// Asks the window to close, as a window manager does (WM_DELETE_WINDOW).
void requestClose(unsigned long window) {
    DisplayPtr d(XOpenDisplay(nullptr));
    ASSERT_TRUE(d);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d.get(), "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d.get(), "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d.get(), window, False, NoEventMask, &e);
    XSync(d.get(), False);
}
}  // namespace

TEST(Input, DeliveryTableAndEscape) {
    KeysymBinding eacute(XK_eacute);
    ASSERT_TRUE(eacute.bound());
    FrameAppProcess app({"input"});
    const std::string win = startInputApp(app);
    ASSERT_FALSE(win.empty());
    // Before the first frame: a right-button press and a drag, both dropped;
    // the button stays down.
    ASSERT_TRUE(xdo("mousemove --sync --window " + win + " 30 40"));
    ASSERT_TRUE(xdo("mousedown 3"));
    ASSERT_TRUE(xdo("mousemove --sync --window " + win + " 35 45"));
    app.send("go");
    ASSERT_TRUE(app.waitFor("shown"));

    ASSERT_TRUE(xdo("mousemove --sync --window " + win + " 50 60"));  // drag, no button event seen yet
    ASSERT_TRUE(xdo("mouseup 3"));
    ASSERT_TRUE(xdo("mousemove --sync --window " + win + " 70 80"));
    ASSERT_TRUE(xdo("mousedown 1 mouseup 1"));
    ASSERT_TRUE(xdo("mousedown 2"));
    ASSERT_TRUE(xdo("mousemove --sync --window " + win + " 75 85"));
    ASSERT_TRUE(xdo("mouseup 2"));
    ASSERT_TRUE(xdo("key Left"));
    ASSERT_TRUE(xdo("key eacute"));
    ASSERT_TRUE(xdo("key Escape"));
    EXPECT_EQ(app.finish(), 0);

    const std::vector<std::string> expected{
        "shown",
        "mouseDragged 50 60 0",
        "mouseReleased 50 60 2",
        "mouseReleased",
        "mouseMoved 70 80",
        "mousePressed 70 80 0",
        "mouseReleased 70 80 0",
        "mouseReleased",
        "mousePressed 70 80 1",
        "mouseDragged 75 85 1",
        "mouseReleased 75 85 1",
        "mouseReleased",
        "keyPressed 356",
        "keyReleased 356",
        "keyPressed 233",
        "keyReleased 233",
        "keyPressed 27",
        "exit",
        "destroyed",
    };
    EXPECT_EQ(hookLines(app.lines()), expected);
}

// An application that keeps escape (ofSetEscapeQuits(false)) gets it as any
// other key, and the run goes on until the application ends it (ofExit),
// through the exit path with status 0.
TEST(Input, EscapeKeptByTheApplication) {
    FrameAppProcess app({"keys"});
    const std::string win = startInputApp(app);
    ASSERT_FALSE(win.empty());
    app.send("go");
    ASSERT_TRUE(app.waitFor("shown"));
    ASSERT_TRUE(xdo("mousemove --sync --window " + win + " 30 40"));
    ASSERT_TRUE(xdo("key Escape"));
    ASSERT_TRUE(app.waitFor("keyReleased 27"));
    ASSERT_TRUE(xdo("key q"));
    EXPECT_EQ(app.finish(), 0);
    EXPECT_EQ(hookLines(app.lines()),
              (std::vector<std::string>{"shown", "mouseMoved 30 40", "keyPressed 27", "keyReleased 27",
                                        "keyPressed 113", "exit", "destroyed"}));
}

// Ways of ending the run from outside: each ends through the exit path with
// status 0 and no key hook.
struct Ending {
    const char* name;
    void (*act)(unsigned long window);
};

class ExitFromOutside : public testing::TestWithParam<Ending> {};

TEST_P(ExitFromOutside, RunsExitPathWithStatus0) {
    FrameAppProcess app({"input"});
    const std::string win = startInputApp(app);
    ASSERT_FALSE(win.empty());
    app.send("go");
    ASSERT_TRUE(app.waitFor("shown"));
    GetParam().act(std::stoul(win));
    EXPECT_EQ(app.finish(), 0);
    EXPECT_EQ(hookLines(app.lines()), (std::vector<std::string>{"shown", "exit", "destroyed"}));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ExitFromOutside,
    testing::Values(Ending{"CloseRequest", requestClose},
                    Ending{"WindowDestroyed",
                           [](unsigned long w) { ASSERT_TRUE(xdo("windowkill " + std::to_string(w))); }}),
    [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });
