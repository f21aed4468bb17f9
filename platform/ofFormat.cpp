#include "ofFormat.h"

#include <cstdio>

std::string ofToString(int value) { return std::to_string(value); }

std::string ofToString(double value, int precision) {
    if (precision < 0) precision = 0;
    // The locale is never changed by this program, so "%f" always uses '.'.
    int n = std::snprintf(nullptr, 0, "%.*f", precision, value);
    if (n < 0) return std::string();
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(&out[0], out.size(), "%.*f", precision, value);
    out.resize(size_t(n));
    return out;
}
