#include "ofDrawBatch.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "ofTextStrip.h"

static_assert(OF_BATCH_IMAGE_MAX_WIDTH == OF_TEXT_STRIP_WIDTH && OF_BATCH_IMAGE_MAX_HEIGHT == OF_TEXT_SHELF_HEIGHT,
              "the batch's image limits are the strip's");

namespace {
struct Vertex {
    float x, y;
    float s, t;  // normalised strip coordinates
    uint8_t r, g, b, a;
};

// The textures the strip is uploaded into, in turn, and the context they
// belong to: a new context (a new window) gets its own.
constexpr std::size_t TEXTURE_RING = 4;
struct Textures {
    GLXContext context = nullptr;
    std::array<GLuint, TEXTURE_RING> names{};
    std::size_t next = 0;
};

// One flush's worth of quads, four vertices each, and the text they show;
// the storage is kept between frames.
struct Pending {
    std::vector<Vertex> quads;
    ofTextStrip strip;
};

Pending& pending() {
    static Pending p;
    return p;
}

Textures& textures() {
    static Textures t;
    return t;
}

constexpr float S = 1.0f / OF_TEXT_STRIP_WIDTH;
constexpr float T = 1.0f / OF_TEXT_STRIP_HEIGHT;

// Binds the next texture of the ring, creating the ring in a new context.
void bindNextTexture(GLXContext current) {
    Textures& t = textures();
    if (t.context != current || t.names[0] == 0) {
        t.context = current;
        t.next = 0;
        glGenTextures(GLsizei(TEXTURE_RING), t.names.data());
        for (GLuint name : t.names) {
            glBindTexture(GL_TEXTURE_2D, name);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, OF_TEXT_STRIP_WIDTH, OF_TEXT_STRIP_HEIGHT, 0, GL_ALPHA,
                         GL_UNSIGNED_BYTE, nullptr);
        }
    }
    glBindTexture(GL_TEXTURE_2D, t.names[t.next]);
    t.next = (t.next + 1) % TEXTURE_RING;
}

// The strip's rows are tightly packed bytes; the application's own unpacking
// settings are put back afterwards, since its texture uploads rely on them.
void uploadStrip(GLXContext context, const ofTextStrip& strip) {
    bindNextTexture(context);
    GLint alignment = 4, rowLength = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, OF_TEXT_STRIP_WIDTH, strip.usedRows(), GL_ALPHA, GL_UNSIGNED_BYTE,
                    strip.pixels());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
}

void addQuad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1, ofBatchColor c) {
    std::vector<Vertex>& v = pending().quads;
    v.push_back({x0, y0, s0, t0, c.r, c.g, c.b, 255});
    v.push_back({x1, y0, s1, t0, c.r, c.g, c.b, 255});
    v.push_back({x1, y1, s1, t1, c.r, c.g, c.b, 255});
    v.push_back({x0, y1, s0, t1, c.r, c.g, c.b, 255});
}

// A piece of at most OF_TEXT_STRIP_MAX_RUN characters.
void addTextPiece(const unsigned char* chars, int count, int left, int top, ofBatchColor c) {
    const ofTextInk ink = ofTextStrip::inkOf(chars, count);
    if (ink.empty()) return;
    int sx = 0, sy = 0;
    if (!pending().strip.place(chars, count, sx, sy)) {
        // The strip is full: draw what it holds, then start a new one.
        ofFlushDrawing();
        pending().strip.place(chars, count, sx, sy);
    }
    // The run's ink box, on screen and in the strip, texel for pixel.
    addQuad(float(left + ink.left), float(top + ink.top), float(left + ink.right), float(top + ink.bottom),
            float(sx + ink.left) * S, float(sy + ink.top) * T, float(sx + ink.right) * S, float(sy + ink.bottom) * T,
            c);
}
}  // namespace

void ofBatchSolidQuad(float x0, float y0, float x1, float y1, ofBatchColor color) {
    // The centre of the solid texel, at every corner.
    const float s = (OF_TEXT_SOLID_X + 0.5f) * S, t = (OF_TEXT_SOLID_Y + 0.5f) * T;
    addQuad(x0, y0, x1, y1, s, t, s, t, color);
}

void ofBatchText(const unsigned char* chars, int count, int left, int top, ofBatchColor color) {
    for (int start = 0; start < count; start += OF_TEXT_STRIP_MAX_RUN) {
        const int n = std::min(OF_TEXT_STRIP_MAX_RUN, count - start);
        addTextPiece(chars + start, n, left + start * OF_BITMAP_GLYPH_WIDTH, top, color);
    }
}

void ofBatchImage(const uint8_t* coverage, int width, int height, int left, int top, ofBatchColor color) {
    int sx = 0, sy = 0;
    if (!pending().strip.placeImage(coverage, width, height, sx, sy)) {
        if (width < 1 || width > OF_BATCH_IMAGE_MAX_WIDTH || height < 1 || height > OF_BATCH_IMAGE_MAX_HEIGHT) return;
        ofFlushDrawing();
        pending().strip.placeImage(coverage, width, height, sx, sy);
    }
    addQuad(float(left), float(top), float(left + width), float(top + height), float(sx) * S, float(sy) * T,
            float(sx + width) * S, float(sy + height) * T, color);
}

void ofFlushDrawing() {
    Pending& p = pending();
    std::vector<Vertex>& v = p.quads;
    if (v.empty()) return;
    if (const GLXContext context = glXGetCurrentContext()) {
        glEnable(GL_TEXTURE_2D);
        uploadStrip(context, p.strip);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.5f);

        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &v[0].x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v[0].s);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &v[0].r);
        glDrawArrays(GL_QUADS, 0, GLsizei(v.size()));
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);

        glDisable(GL_ALPHA_TEST);
        glDisable(GL_TEXTURE_2D);
    }
    v.clear();
    p.strip.clear();
}
