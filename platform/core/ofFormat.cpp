#include <firmata-client/ofFormat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

bool ofFromString(const std::string& text, int min, int max, int& out) {
    // strtol would skip leading blanks; the whole text must be the number.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    out = int(v);
    return true;
}
