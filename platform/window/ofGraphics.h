#pragma once
// Drawing: current colour, fill mode, rectangles and lines.
//
// Coordinates are window pixels, origin at the top-left corner, x to the
// right and y downward (the frame sets this up before every draw hook). A
// pixel (px, py) is the unit square from (px, py) to (px + 1, py + 1), so
// shapes with whole-number coordinates land on pixels one to one.
//
// The colour and fill mode are kept here, not in GL, so they can be set at any
// time, also before a window exists. The drawing calls themselves belong in
// the draw hook; without a current GL context they do nothing, so application
// code can be exercised without a window.
//
// Rectangles and text are collected and drawn together at the end of the
// draw hook (ofDrawBatch.h), in the order they were drawn; a line first
// draws what was collected before it.

#include "ofDrawBatch.h"

// Sets the current colour of later shapes and texts, fully opaque. Each
// component is clamped to 0..255.
void ofSetColor(int r, int g, int b);

// Sets the current colour from a packed 0xRRGGBB value (0 is opaque black).
void ofSetHexColor(int hex);

// Later rectangles are filled (the default).
void ofFill();

// Later rectangles are drawn as 1-pixel outlines.
void ofNoFill();

// A rectangle with top-left corner (x, y), w wide and h high.
// Filled, it covers the pixel columns x to x + w - 1 and rows y to y + h - 1.
// As an outline, it covers the pixels on the columns x and x + w and the rows
// y and y + h, from corner to corner: the outline of (20, 30, 100, 100) lies on
// columns 20 and 120 and rows 30 and 130, matching an inclusive hit test of
// x <= px <= x + w.
void ofRect(float x, float y, float w, float h);

// A 1-pixel line from pixel (x1, y1) to pixel (x2, y2), both end pixels
// included.
void ofLine(float x1, float y1, float x2, float y2);

// A picture of the caller's as one shape: the `width` by `height` coverage
// bytes (row by row, top row first; non-zero is ink) with their top-left
// pixel at whole pixel (x, y), inked pixels in the current colour. However
// many pixels it inks (a plot of 200 readings, say), the renderer sees one
// quad. Sizes up to OF_BATCH_IMAGE_MAX_WIDTH by OF_BATCH_IMAGE_MAX_HEIGHT;
// other sizes draw nothing.
void ofDrawCoverage(const uint8_t* coverage, int width, int height, int x, int y);

// For the kit's own drawing code (the bitmap font): whether a GL context is
// current on this thread, and the current colour.
bool ofHasDrawingContext();
ofBatchColor ofCurrentColor();
