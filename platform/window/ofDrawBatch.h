#pragma once
// The kit's pending shapes: rectangles and runs of text collected during the
// draw hook and drawn together, in the order they were added, in one call.
//
// A software renderer pays for every primitive and every draw call: text drawn
// as one quad per run of ink made some 2,000 primitives a frame, and cost more
// than the rest of the frame, and even one quad per character was some 130.
// So each rectangle or outline band is one quad, and so is each run of text:
// the run's glyph cells are copied side by side into the frame's text strip
// (ofTextStrip.h), and one quad over the run's ink shows them texel for
// pixel. A plain shape samples the strip's one solid texel. With alpha test,
// only inked texels reach the window, in the quad's own colour, unblended.
// The pixels are those the shapes drew one by one, since later quads still
// cover earlier ones.
//
// The strip is uploaded once per flush, only the rows in use, into one of a
// few textures taken in turn: an upload never has to wait for the renderer
// to finish with a texture that earlier drawing in the same frame still
// reads. The textures are made once per GL context.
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

// A quad from (x0, y0) to (x1, y1) in window pixels, in plain `color`. Only
// while ofHasDrawingContext() is true.
void ofBatchSolidQuad(float x0, float y0, float x1, float y1, ofBatchColor color);

// A run of `count` characters of the bitmap font whose 8-pixel cells lie side
// by side, the first one's top-left corner at window pixel (left, top), in
// `color`. Only the box holding the run's ink is drawn. Any count is taken:
// long runs go in pieces, and when the strip is full, what was collected is
// drawn first. The same condition as above.
void ofBatchText(const unsigned char* chars, int count, int left, int top, ofBatchColor color);

// A coverage image of `width` by `height` bytes (row by row, top row first;
// non-zero bytes are ink) with its top-left pixel at window pixel (left,
// top): its inked pixels in `color`, one quad. For pictures made by the
// caller, such as a plot: however many pixels it inks, it costs the renderer
// one shape. Takes 1..OF_BATCH_IMAGE_MAX_WIDTH by 1..OF_BATCH_IMAGE_MAX_HEIGHT
// and ignores other sizes. The same condition as above.
constexpr int OF_BATCH_IMAGE_MAX_WIDTH = 1024;
constexpr int OF_BATCH_IMAGE_MAX_HEIGHT = 16;
void ofBatchImage(const uint8_t* coverage, int width, int height, int left, int top, ofBatchColor color);

// Draws the pending shapes and empties the batch; does nothing when it is
// empty or there is no current GL context.
void ofFlushDrawing();
