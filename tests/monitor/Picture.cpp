/*
 * Formats a colour as text and saves a picture as PNG, by way of a temporary PPM that a shell
 * command converts and that is then removed.
 */
#include "Picture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

std::string toString(Rgb c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

bool savePng(const Picture& picture, const std::string& pngPath) {
    const std::string ppmPath = pngPath + ".ppm";
    {
        // The enclosing block closes the stream, which flushes it, before convert opens the file.
        std::ofstream ppm(ppmPath, std::ios::binary);
        ppm << "P6\n" << picture.width << " " << picture.height << "\n255\n";
        for (const Rgb& p : picture.pixels) {
            const char rgb[3] = {char(p.r), char(p.g), char(p.b)};
            ppm.write(rgb, 3);
        }
        if (!ppm) return false;
    }
    const bool ok = std::system(("convert '" + ppmPath + "' '" + pngPath + "'").c_str()) == 0;
    std::remove(ppmPath.c_str());
    return ok;
}
