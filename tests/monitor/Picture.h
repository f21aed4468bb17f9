#pragma once
// Picture: an RGB image held in memory, as grabbed from a window or as
// expected by a test, with a PNG writer for looking at it afterwards.

#include <string>
#include <vector>

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

std::string toString(Rgb c);

struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;  // row by row, top row first

    Picture() = default;
    Picture(int w, int h, Rgb fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    Rgb at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    void set(int x, int y, Rgb c) { pixels[size_t(y) * size_t(width) + size_t(x)] = c; }
};

// Writes `picture` to `pngPath` (through a binary PPM file next to it and
// ImageMagick's convert, which must be installed). False on failure.
bool savePng(const Picture& picture, const std::string& pngPath);
