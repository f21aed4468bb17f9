#pragma once
// ofCopyPresenter: shows a frame by copying an area of the back buffer to
// the window (GLX_MESA_copy_sub_buffer) instead of swapping buffers, so that
// the back buffer still holds the frame afterwards and the next frame need
// draw only what changed.
//
// Why not swap and keep drawing into the back buffer: after a swap its
// contents are undefined, and where the driver makes no promise about them
// (buffer age 0, swap method undefined, as with Mesa's software renderer) a
// window that swaps must draw every frame whole. A copy leaves the back
// buffer as it was.
//
// Three things that a swap takes care of and a copy does not; the frame
// (ofAppGlutWindow) covers each with this presenter's help:
//   size      Mesa's software driver reads the window's size for the back
//             buffer only at a swap, so after a resize the back buffer keeps
//             its old size until the next swap: after each resize the frame
//             swaps before it draws (the back buffer holds the picture on
//             screen, so the swap shows nothing new), and draws whole.
//   exposure  When a covered part of the window is uncovered, the X server
//             asks for it to be painted again. freeglut delivers that as a
//             redisplay like any other, so the presenter watches the
//             window's exposures on an X connection of its own, and the
//             frame then copies the whole back buffer.
//   refusal   A copy of an area beyond the back buffer (the window was
//             resized between the frame's look at its size and the copy) is
//             refused by the X server with an error, which Xlib's default
//             handler would answer by ending the process. The presenter
//             takes that error, and the frame swaps next.
//
// One presenter at a time (Xlib's error handler is one for the process).

#include <memory>

// Xlib's types, declared here so that the header does not bring in Xlib's
// macros (None, Bool, Status...) wherever the window is included.
struct _XDisplay;

class ofCopyPresenter {
public:
    ofCopyPresenter() = default;
    ofCopyPresenter(const ofCopyPresenter&) = delete;
    ofCopyPresenter& operator=(const ofCopyPresenter&) = delete;
    ~ofCopyPresenter();

    // Starts presenting the current GL context's window by copy. False, with
    // nothing set up, where the display does not offer the copy (or the
    // exposures cannot be watched); the frame then swaps.
    bool start();
    bool active() const { return copy_ != nullptr; }

    // Copies the area from window pixel (x, y) (origin top-left), w by h,
    // of a window `windowHeight` pixels high, to the screen. Implies glFlush.
    void copy(int x, int y, int w, int h, int windowHeight);

    // Whether part of the window was exposed since the last call.
    bool takeExposed();
    // Whether a copy was refused since the last call.
    bool takeRefused();

private:
    using Drawable = unsigned long;  // an X resource id
    using CopyFn = void (*)(_XDisplay*, Drawable, int, int, int, int);
    struct CloseDisplay {
        void operator()(_XDisplay* d) const;
    };

    CopyFn copy_ = nullptr;
    _XDisplay* display = nullptr;
    Drawable drawable = 0;
    std::unique_ptr<_XDisplay, CloseDisplay> watch;  // sees the window's exposures
};
