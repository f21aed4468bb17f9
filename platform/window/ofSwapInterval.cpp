#include "ofSwapInterval.h"

#include "ofGlxExtensions.h"

bool ofSetSwapInterval(bool on) {
    Display* display = glXGetCurrentDisplay();
    GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable) return false;
    const int interval = on ? 1 : 0;

    if (ofHasGlxExtension("GLX_EXT_swap_control")) {
        using Fn = void (*)(Display*, GLXDrawable, int);
        if (auto fn = ofGlxFunction<Fn>("glXSwapIntervalEXT")) return fn(display, drawable, interval), true;
    }
    if (ofHasGlxExtension("GLX_MESA_swap_control")) {
        using Fn = int (*)(unsigned);
        if (auto fn = ofGlxFunction<Fn>("glXSwapIntervalMESA")) return fn(unsigned(interval)) == 0;
    }
    // The SGI form rejects an interval of 0 with an X error, so it can only
    // switch sync on.
    if (on && ofHasGlxExtension("GLX_SGI_swap_control")) {
        using Fn = int (*)(int);
        if (auto fn = ofGlxFunction<Fn>("glXSwapIntervalSGI")) return fn(interval) == 0;
    }
    return false;
}
