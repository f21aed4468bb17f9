// swap-stamp: a preload library that marks every frame of a GL program.
//
// Loaded with LD_PRELOAD, it stands in front of glXSwapBuffers: it calls the
// real one, then writes the CLOCK_MONOTONIC time in nanoseconds (8 bytes,
// host order) to the descriptor named by SWAP_STAMP_FD. The whole-program
// probe reads these stamps: the first is the first frame on screen, the gaps
// between them are the frame periods. The cost is one write() per frame.

#include <cstdint>
#include <cstdlib>

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <GL/glx.h>

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    using Swap = void (*)(Display*, GLXDrawable);
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    static const int fd = [] {
        const char* text = std::getenv("SWAP_STAMP_FD");
        return text ? std::atoi(text) : -1;
    }();
    if (real) real(display, drawable);
    if (fd < 0) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t ns = std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    if (write(fd, &ns, sizeof ns) < 0) {
        // The probe has gone; the program goes on unmarked.
    }
}
