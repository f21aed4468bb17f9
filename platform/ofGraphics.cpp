#include "ofGraphics.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>

namespace {
struct DrawingState {
    GLubyte r = 255, g = 255, b = 255;
    bool fill = true;
};

DrawingState& state() {
    static DrawingState s;
    return s;
}

GLubyte component(int v) { return GLubyte(std::clamp(v, 0, 255)); }

// An axis-aligned quad from (x0, y0) to (x1, y1); quads whose edges lie on
// pixel boundaries cover exactly the pixels inside them.
void quad(float x0, float y0, float x1, float y1) {
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
}
}  // namespace

bool ofHasDrawingContext() { return glXGetCurrentContext() != nullptr; }

void ofApplyCurrentColor() {
    const DrawingState& s = state();
    glColor4ub(s.r, s.g, s.b, 255);
}

void ofSetColor(int r, int g, int b) {
    DrawingState& s = state();
    s.r = component(r);
    s.g = component(g);
    s.b = component(b);
}

void ofSetHexColor(int hex) { ofSetColor((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff); }

void ofFill() { state().fill = true; }

void ofNoFill() { state().fill = false; }

void ofRect(float x, float y, float w, float h) {
    if (!ofHasDrawingContext()) return;
    ofApplyCurrentColor();
    glBegin(GL_QUADS);
    if (state().fill) {
        quad(x, y, x + w, y + h);
    } else {
        // Four 1-pixel bands rather than a line loop: line rasterisation leaves
        // out end pixels, bands cover the corners exactly.
        quad(x, y, x + w + 1, y + 1);          // top, corner to corner
        quad(x, y + h, x + w + 1, y + h + 1);  // bottom
        quad(x, y + 1, x + 1, y + h);          // left, between the corners
        quad(x + w, y + 1, x + w + 1, y + h);  // right
    }
    glEnd();
}

void ofLine(float x1, float y1, float x2, float y2) {
    if (!ofHasDrawingContext()) return;
    ofApplyCurrentColor();
    // Through pixel centres, so a line along a row, a column or a diagonal
    // lights exactly the pixels it passes; GL leaves out a line's last pixel,
    // so it is added as a point.
    glBegin(GL_LINES);
    glVertex2f(x1 + 0.5f, y1 + 0.5f);
    glVertex2f(x2 + 0.5f, y2 + 0.5f);
    glEnd();
    glBegin(GL_POINTS);
    glVertex2f(x2 + 0.5f, y2 + 0.5f);
    glEnd();
}
