#pragma once
// GLX extensions: whether the display offers one, and its functions.

#include <GL/glx.h>

// Whether the current GL context's display lists the GLX extension `name` as
// a whole word (so "GLX_EXT_swap_control" is not found in
// "GLX_EXT_swap_control_tear"). False without a current context.
bool ofHasGlxExtension(const char* name);

// The extension function `name`, as a function pointer of type Fn. Only
// meaningful when its extension is listed: the loader returns a stub for any
// name.
template <typename Fn>
Fn ofGlxFunction(const char* name) {
    return reinterpret_cast<Fn>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}
