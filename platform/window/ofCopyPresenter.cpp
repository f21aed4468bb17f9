#include "ofCopyPresenter.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/shmproto.h>

#include "ofGlxExtensions.h"

namespace {
// Xlib calls its error handler as a plain function, so what it needs lives
// here: the request codes of a refused copy, whether one happened, and the
// handler that was there before, for every other error.
XErrorHandler previousHandler = nullptr;
int shmMajorOpcode = -1;
bool refused = false;

// A copy reaches the server as a (shared-memory) image put; BadValue means
// the area lay beyond the back buffer.
int onXError(Display* display, XErrorEvent* error) {
    const bool shmPut = int(error->request_code) == shmMajorOpcode && error->minor_code == X_ShmPutImage;
    const bool put = error->request_code == X_PutImage;
    if (error->error_code == BadValue && (shmPut || put)) {
        refused = true;
        return 0;
    }
    return previousHandler ? previousHandler(display, error) : 0;
}
}  // namespace

void ofCopyPresenter::CloseDisplay::operator()(_XDisplay* d) const { XCloseDisplay(d); }

ofCopyPresenter::~ofCopyPresenter() {
    if (copy_) XSetErrorHandler(previousHandler);
}

bool ofCopyPresenter::start() {
    if (copy_) return true;
    display = glXGetCurrentDisplay();
    drawable = glXGetCurrentDrawable();
    if (!display || !drawable || !ofHasGlxExtension("GLX_MESA_copy_sub_buffer")) return false;
    const CopyFn fn = ofGlxFunction<CopyFn>("glXCopySubBufferMESA");
    if (!fn) return false;

    watch.reset(XOpenDisplay(DisplayString(display)));
    if (!watch) return false;
    XSelectInput(watch.get(), drawable, ExposureMask);
    XFlush(watch.get());

    int event = 0, error = 0;
    if (!XQueryExtension(display, "MIT-SHM", &shmMajorOpcode, &event, &error)) shmMajorOpcode = -1;
    refused = false;
    previousHandler = XSetErrorHandler(onXError);
    copy_ = fn;
    return true;
}

void ofCopyPresenter::copy(int x, int y, int w, int h, int windowHeight) {
    if (!copy_ || w <= 0 || h <= 0) return;
    // GLX counts from the bottom-left corner.
    copy_(display, drawable, x, windowHeight - (y + h), w, h);
}

bool ofCopyPresenter::takeExposed() {
    if (!watch) return false;
    bool exposed = false;
    while (XPending(watch.get()) > 0) {
        XEvent e;
        XNextEvent(watch.get(), &e);
        exposed = exposed || e.type == Expose;
    }
    return exposed;
}

bool ofCopyPresenter::takeRefused() {
    const bool was = refused;
    refused = false;
    return was;
}
