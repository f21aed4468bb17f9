#include "ofGraphics.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>

#include "ofDrawBatch.h"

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
}  // namespace

bool ofHasDrawingContext() { return glXGetCurrentContext() != nullptr; }

ofBatchColor ofCurrentColor() {
    const DrawingState& s = state();
    return {s.r, s.g, s.b};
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
    const ofBatchColor c = ofCurrentColor();
    if (state().fill) {
        ofBatchSolidQuad(x, y, x + w, y + h, c);
    } else {
        // Four 1-pixel bands rather than a line loop: line rasterisation leaves
        // out end pixels, bands cover the corners exactly.
        ofBatchSolidQuad(x, y, x + w + 1, y + 1, c);          // top, corner to corner
        ofBatchSolidQuad(x, y + h, x + w + 1, y + h + 1, c);  // bottom
        ofBatchSolidQuad(x, y + 1, x + 1, y + h, c);          // left, between the corners
        ofBatchSolidQuad(x + w, y + 1, x + w + 1, y + h, c);  // right
    }
}

void ofDrawCoverage(const uint8_t* coverage, int width, int height, int x, int y) {
    if (!ofHasDrawingContext()) return;
    ofBatchImage(coverage, width, height, x, y, ofCurrentColor());
}

void ofLine(float x1, float y1, float x2, float y2) {
    if (!ofHasDrawingContext()) return;
    ofFlushDrawing();  // what was drawn before lies under the line
    const DrawingState& s = state();
    glColor4ub(s.r, s.g, s.b, 255);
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
