#include "ofBitmapFont.h"

#include <GL/gl.h>

#include "ofGraphics.h"

const uint8_t* ofBitmapFontGlyph(unsigned char c) { return ofBitmapFontGlyphs[c]; }

void ofDrawBitmapString(const std::string& text, float x, float y) {
    if (!ofHasDrawingContext()) return;
    ofApplyCurrentColor();
    const float top = y - OF_BITMAP_GLYPH_ASCENT;
    // Each horizontal run of ink in a glyph row becomes one quad with edges on
    // pixel boundaries, so the glyph lands on pixels one to one.
    glBegin(GL_QUADS);
    float left = x;
    for (unsigned char c : text) {
        const uint8_t* rows = ofBitmapFontGlyph(c);
        for (int r = 0; r < OF_BITMAP_GLYPH_HEIGHT; ++r) {
            int bits = rows[r];
            int col = 0;
            while (col < OF_BITMAP_GLYPH_WIDTH) {
                if (!(bits & (0x80 >> col))) { ++col; continue; }
                int start = col;
                while (col < OF_BITMAP_GLYPH_WIDTH && (bits & (0x80 >> col))) ++col;
                float x0 = left + start, x1 = left + col, y0 = top + r, y1 = y0 + 1;
                glVertex2f(x0, y0);
                glVertex2f(x1, y0);
                glVertex2f(x1, y1);
                glVertex2f(x0, y1);
            }
        }
        left += OF_BITMAP_GLYPH_WIDTH;
    }
    glEnd();
}
