#include "ofSwapInterval.h"

#include <GL/glx.h>

#include <cstring>

namespace {
// Whether the space-separated `list` holds `name` as a whole word (so that
// "GLX_EXT_swap_control_tear" does not count as "GLX_EXT_swap_control").
bool hasExtension(const char* list, const char* name) {
    const size_t n = std::strlen(name);
    for (const char* p = list; p && (p = std::strstr(p, name)); p += n) {
        bool starts = p == list || p[-1] == ' ';
        bool ends = p[n] == '\0' || p[n] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

template <typename Fn>
Fn lookUp(const char* name) {
    return reinterpret_cast<Fn>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}
}  // namespace

bool ofSetSwapInterval(bool on) {
    Display* display = glXGetCurrentDisplay();
    GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable) return false;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    const int interval = on ? 1 : 0;

    if (hasExtension(extensions, "GLX_EXT_swap_control")) {
        using Fn = void (*)(Display*, GLXDrawable, int);
        if (auto fn = lookUp<Fn>("glXSwapIntervalEXT")) return fn(display, drawable, interval), true;
    }
    if (hasExtension(extensions, "GLX_MESA_swap_control")) {
        using Fn = int (*)(unsigned);
        if (auto fn = lookUp<Fn>("glXSwapIntervalMESA")) return fn(unsigned(interval)) == 0;
    }
    // The SGI form rejects an interval of 0 with an X error, so it can only
    // switch sync on.
    if (on && hasExtension(extensions, "GLX_SGI_swap_control")) {
        using Fn = int (*)(int);
        if (auto fn = lookUp<Fn>("glXSwapIntervalSGI")) return fn(interval) == 0;
    }
    return false;
}
