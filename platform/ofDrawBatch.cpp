/*
 * Queues quads as vertices in one static vector and draws them in a single call on a flush. Adding
 * a quad only scales its texel coordinates and appends four vertices; the flush binds the atlas,
 * uploading it if the context has changed, and empties the vector. Nothing is locked, so adding
 * and flushing belong on one thread.
 */
#include "ofDrawBatch.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <vector>

#include "ofBitmapFontAtlas.h"

namespace {
struct Vertex {
    float x, y;
    float s, t;  // normalised atlas coordinates
    uint8_t r, g, b, a;
};

// The atlas texture and the context it was uploaded in: a new context (a new
// window) gets its own upload.
struct Atlas {
    GLXContext context = nullptr;
    GLuint texture = 0;
};

// One frame's quads, four vertices each; the storage is kept between frames.
std::vector<Vertex>& pending() {
    static std::vector<Vertex> v;
    return v;
}

Atlas& atlas() {
    static Atlas a;
    return a;
}

constexpr float S = 1.0f / OF_ATLAS_WIDTH;
constexpr float T = 1.0f / OF_ATLAS_HEIGHT;

void bindAtlas() {
    Atlas& a = atlas();
    const GLXContext current = glXGetCurrentContext();
    if (a.context == current && a.texture != 0) {
        glBindTexture(GL_TEXTURE_2D, a.texture);
        return;
    }
    a.context = current;
    glGenTextures(1, &a.texture);
    glBindTexture(GL_TEXTURE_2D, a.texture);
    // The default minifying filter expects mipmaps; with only level 0 uploaded, the texture would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const std::vector<uint8_t> image = ofBitmapFontAtlasImage();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, OF_ATLAS_WIDTH, OF_ATLAS_HEIGHT, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 image.data());
}
}  // namespace

void ofBatchQuad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1, ofBatchColor c) {
    // Texel column 8 becomes 8/128 = 0.0625, texel row 64 becomes 64/256 = 0.25.
    s0 *= S, s1 *= S, t0 *= T, t1 *= T;
    std::vector<Vertex>& v = pending();
    v.push_back({x0, y0, s0, t0, c.r, c.g, c.b, 255});
    v.push_back({x1, y0, s1, t0, c.r, c.g, c.b, 255});
    v.push_back({x1, y1, s1, t1, c.r, c.g, c.b, 255});
    v.push_back({x0, y1, s0, t1, c.r, c.g, c.b, 255});
}

void ofBatchSolidQuad(float x0, float y0, float x1, float y1, ofBatchColor color) {
    // The centre of the solid texel, at every corner.
    const float s = 0.5f, t = OF_ATLAS_SOLID_ROW + 0.5f;
    ofBatchQuad(x0, y0, x1, y1, s, t, s, t, color);
}

void ofFlushDrawing() {
    std::vector<Vertex>& v = pending();
    if (v.empty()) return;
    // Without a context the quads are dropped, so they neither pile up nor appear in a later
    // frame.
    if (!glXGetCurrentContext()) {
        v.clear();
        return;
    }
    glEnable(GL_TEXTURE_2D);
    bindAtlas();
    // The alpha-only texture keeps the vertex colour and scales its alpha: inked texels give 1 and
    // pass the test below, empty ones give 0 and fail.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // These pointers reach into the vector, so nothing may be added before the draw call: growth
    // could move the storage.
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &v[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v[0].s);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &v[0].r);
    glDrawArrays(GL_QUADS, 0, GLsizei(v.size()));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);

    // Left on, these would also texture and test immediate drawing that follows.
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    v.clear();
}
