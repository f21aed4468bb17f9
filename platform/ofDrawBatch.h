#pragma once
// The kit's pending shapes: quads collected during the draw hook and drawn
// together, in the order they were added, in one call.
//
// A software renderer pays for every primitive and every draw call: text drawn
// as one quad per run of ink made some 2,000 primitives a frame, and cost more
// than the rest of the frame. So filled rectangles, outlines and text are not
// drawn one GL call at a time: each rectangle, band or inked character becomes
// one axis-aligned quad with texture coordinates into the font atlas
// (ofBitmapFontAtlas.h), which is uploaded once per GL context. A glyph quad
// samples its glyph, a plain shape the atlas's one solid texel; with alpha
// test, only inked texels reach the window, in the quad's own colour,
// unblended. The pixels are those the shapes drew one by one, since later
// quads still cover earlier ones.
//
// The batch is flushed (drawn and emptied) by ofFlushDrawing, which the
// frame calls after the draw hook and before each clear, and which the kit's
// own immediate drawing (lines) calls first to keep the order. Code that
// draws with GL directly in the draw hook calls it first too.
//
// The batch does not look for a GL context itself: the kit's drawing calls
// check once per call (ofHasDrawingContext) and add nothing without one.
// Asking for the current context is a system call in the GL dispatch layer
// (it checks the process id), and a call per quad was some 170 of them a
// frame. ofFlushDrawing checks for itself.

#include <cstdint>

struct ofBatchColor {
    uint8_t r, g, b;
};

// A quad from (x0, y0) to (x1, y1) in window pixels, showing the atlas
// texels from texel (s0, t0) to (s1, t1) (texel units) in `color`. Only
// while ofHasDrawingContext() is true.
void ofBatchQuad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1, ofBatchColor color);

// A quad from (x0, y0) to (x1, y1) in plain `color`; the same condition.
void ofBatchSolidQuad(float x0, float y0, float x1, float y1, ofBatchColor color);

// Draws the pending quads and empties the batch; does nothing when it is
// empty or there is no current GL context.
void ofFlushDrawing();
