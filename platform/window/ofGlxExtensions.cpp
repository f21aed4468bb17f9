/*
 * Finds a name in the display's GLX extension string by substring search, then checks the
 * characters around each hit.
 */
#include "ofGlxExtensions.h"

#include <cstring>

bool ofHasGlxExtension(const char* name) {
    Display* display = glXGetCurrentDisplay();
    if (!display) return false;
    const char* list = glXQueryExtensionsString(display, DefaultScreen(display));
    const size_t n = std::strlen(name);
    // A null list skips the loop; a rejected partial match resumes n characters on.
    for (const char* p = list; p && (p = std::strstr(p, name)); p += n) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[n] == '\0' || p[n] == ' ';
        if (starts && ends) return true;
    }
    return false;
}
