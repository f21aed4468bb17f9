// swap-stamp: a preload library that marks every frame of a GL program.
//
// Loaded with LD_PRELOAD, it stands in front of the two ways a frame reaches
// the screen: glXSwapBuffers, and glXCopySubBufferMESA (a window with kept
// frames shows each frame by one copy of its changed area; the kit looks
// the function up with glXGetProcAddressARB, so that lookup is answered here
// too). After the real call it writes the CLOCK_MONOTONIC time in
// nanoseconds (8 bytes, host order) to the descriptor named by
// SWAP_STAMP_FD. The whole-program meter reads these stamps: the first is
// the first frame on screen, the gaps between them are the frame periods.
// The cost is one write() per frame.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <GL/glx.h>

namespace {
void stamp() {
    static const int fd = [] {
        const char* text = std::getenv("SWAP_STAMP_FD");
        return text ? std::atoi(text) : -1;
    }();
    if (fd < 0) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t ns = std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    if (write(fd, &ns, sizeof ns) < 0) {
        // The meter has gone; the program goes on unmarked.
    }
}

using CopyFn = void (*)(Display*, GLXDrawable, int, int, int, int);
using LookUpFn = __GLXextFuncPtr (*)(const GLubyte*);

// The real copy, found once through the real lookup.
CopyFn realCopy() {
    static const CopyFn real = [] {
        const auto lookUp = reinterpret_cast<LookUpFn>(dlsym(RTLD_NEXT, "glXGetProcAddressARB"));
        return lookUp ? reinterpret_cast<CopyFn>(lookUp(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")))
                      : nullptr;
    }();
    return real;
}

void stampedCopy(Display* display, GLXDrawable drawable, int x, int y, int w, int h) {
    if (const CopyFn real = realCopy()) real(display, drawable, x, y, w, h);
    stamp();
}

__GLXextFuncPtr lookUp(const char* real, const GLubyte* name) {
    if (std::strcmp(reinterpret_cast<const char*>(name), "glXCopySubBufferMESA") == 0)
        return reinterpret_cast<__GLXextFuncPtr>(stampedCopy);
    const auto fn = reinterpret_cast<LookUpFn>(dlsym(RTLD_NEXT, real));
    return fn ? fn(name) : nullptr;
}
}  // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    using Swap = void (*)(Display*, GLXDrawable);
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    if (real) real(display, drawable);
    stamp();
}

extern "C" void glXCopySubBufferMESA(Display* display, GLXDrawable drawable, int x, int y, int w, int h) {
    stampedCopy(display, drawable, x, y, w, h);
}

extern "C" __GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name) { return lookUp("glXGetProcAddressARB", name); }
extern "C" __GLXextFuncPtr glXGetProcAddress(const GLubyte* name) { return lookUp("glXGetProcAddress", name); }
