// frame-test-app: a small application for the window tests. It reports every
// hook call as one line on standard output, so a test can check what the
// frame called, in which order and with which arguments.
//
//   frame-test-app run FRAMES RATE   caps the frame rate at RATE, logs
//                                     "setup MS", "update MS FRAME" and
//                                     "draw MS FRAME", and ends through
//                                     std::exit(0) once FRAMES frames are shown
//   frame-test-app input             logs the input hooks
//   frame-test-app draw              draws the test scene of the screenshot test
//   frame-test-app kept              the same scene with kept frames: drawn
//                                     on whole frames ("whole W H" is logged),
//                                     and on kept frames only its coverage
//                                     image, in magenta, its area cleared first
//   frame-test-app text FX FY R G B  draws every glyph at fractional offsets
//                                     (FX, FY) in colour (R, G, B), by the
//                                     kit above and by per-run reference
//                                     quads below (see drawTextScene)
//
// In the input, draw and text scenarios, onSetup prints "window XID" (the X window)
// and then waits for a line on standard input, so that the test can act on
// the window before the event loop starts; onUpdate prints "shown" once the
// first frame (input) or the third frame (draw, kept) has been displayed.
// Every scenario logs "exit" from onExit and "destroyed" from the destructor.

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofBitmapFont.h"
#include "ofGraphics.h"
#include <firmata-client/ofTime.h>

namespace {
void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
}

class App : public ofBaseApp {
public:
    App(std::string scenario, int frames, int rate)
        : scenario(std::move(scenario)), frames(frames), rate(rate) {}
    App(float fx, float fy, int r, int g, int b) : App("text", 0, 0) {
        this->fx = fx;
        this->fy = fy;
        textColor[0] = r, textColor[1] = g, textColor[2] = b;
    }
    ~App() override { say("destroyed"); }

    void onSetup() override {
        if (scenario == "run") {
            say("setup %llu", (unsigned long long)ofGetElapsedTimeMillis());
            ofSetFrameRate(rate);
            return;
        }
        ofSetVerticalSync(true);  // no swap control under Xvfb: must be harmless
        ofSetFrameRate(60);
        ofKeepFrames(scenario == "kept");
        // The application keeps escape: 'q' ends the run instead.
        if (scenario == "keys") ofSetEscapeQuits(false);
        ofBackground(120, 120, 120);
        say("window %lu", (unsigned long)glXGetCurrentDrawable());
        std::string go;
        std::getline(std::cin, go);
        // Fetch whatever input the test produced meanwhile, so the event loop
        // meets it before its first display step.
        XSync(glXGetCurrentDisplay(), False);
    }

    void onUpdate() override {
        const int frame = ofGetFrameNum();
        if (scenario == "run") {
            say("update %llu %d", (unsigned long long)ofGetElapsedTimeMillis(), frame);
            if (frame >= frames) std::exit(0);
            return;
        }
        const int shownAt = scenario == "input" || scenario == "keys" ? 1 : 3;
        if (!shown && frame >= shownAt) {
            shown = true;
            say("shown");
        }
    }

    void onDraw() override {
        if (scenario == "run") say("draw %llu %d", (unsigned long long)ofGetElapsedTimeMillis(), ofGetFrameNum());
        if (scenario == "draw") drawScene();
        if (scenario == "kept") drawKeptScene();
        if (scenario == "text") drawTextScene();
    }

    // The scene the screenshot test checks pixel by pixel.
    static void drawScene() {
        ofFill();
        ofSetHexColor(0x204060);
        ofRect(20, 30, 100, 100);
        ofNoFill();
        ofSetColor(255, 255, 255);
        ofRect(150, 30, 100, 100);
        ofSetColor(255, 0, 0);
        ofLine(300, 30, 350, 80);
        ofSetColor(0, 255, 0);
        ofLine(300, 120, 360, 120);
        ofSetColor(255, 255, 0);
        ofDrawBitmapString("Ag|_W", 400, 60);
        // A coverage image of 20 by 10 at (500, 150): ink where (x + y) % 3
        // is 0, any non-zero byte counting as ink.
        std::vector<uint8_t> image(20 * 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) image[std::size_t(y * 20 + x)] = (x + y) % 3 == 0 ? uint8_t(1 + x) : 0;
        ofSetColor(0, 255, 255);
        ofDrawCoverage(image.data(), 20, 10, 500, 150);
    }

    static void drawKeptScene() {
        if (!ofIsFrameKept()) {
            say("whole %d %d", ofGetWidth(), ofGetHeight());
            drawScene();
            return;
        }
        std::vector<uint8_t> image(20 * 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) image[std::size_t(y * 20 + x)] = (x + y) % 3 == 0;
        ofClearArea(500, 150, 20, 10);
        ofSetColor(255, 0, 255);
        ofDrawCoverage(image.data(), 20, 10, 500, 150);
    }

    // The text scene: the same picture twice, TEXT_HALF rows apart. The top
    // copy is drawn by the kit (text and rectangles collected and drawn
    // together at the end of the hook, a line drawn at once); the bottom
    // copy by immediate GL quads, one per run of ink in each glyph row, the
    // plain way of putting a bitmap font on pixels, each shape as it comes.
    // The copies must match pixel for pixel. Besides all 256 glyphs, four
    // lines of 64, a rectangle drawn after the text covers part of it, a
    // line crosses it and text drawn after the line lies over the line. The
    // kit draws its 256 glyphs KIT_REPEATS times over the same pixels, the
    // last time in the colour that counts: more text than a frame's text
    // strip holds, so the strip fills and is drawn several times within the
    // frame, more times than it has textures.
    static constexpr int TEXT_HALF = 120;
    static constexpr int KIT_REPEATS = 40;

    void drawTextScene() const {
        for (int copy = 0; copy < 2; ++copy) {
            const bool kit = copy == 0;
            const float dy = float(copy * TEXT_HALF);
            auto text = [&](const std::string& t, float x, float y) {
                kit ? ofDrawBitmapString(t, x, y + dy) : referenceText(t, x, y + dy);
            };
            const int repeats = kit ? KIT_REPEATS : 1;
            for (int repeat = 0; repeat < repeats; ++repeat) {
                // Only the last time in the colour that counts: text that
                // got lost when the strip filled shows in the decoy colour.
                if (repeat + 1 < repeats) {
                    ofSetColor(255 - textColor[0], 255 - textColor[1], 255 - textColor[2]);
                } else {
                    ofSetColor(textColor[0], textColor[1], textColor[2]);
                }
                for (int line = 0; line < 4; ++line) {
                    std::string chars;
                    for (int i = 0; i < 64; ++i) chars += char(line * 64 + i);
                    text(chars, 8 + fx, float(18 + 16 * line) + fy);
                }
            }
            ofSetColor(0, 200, 100);
            kit ? ofRect(136, 26 + dy, 40, 6) : referenceQuad(136, 26 + dy, 176, 32 + dy);
            ofSetColor(255, 255, 255);
            ofLine(100, 30 + dy, 200, 60 + dy);
            ofSetColor(textColor[2], textColor[0], textColor[1]);
            text("#%@W", 120 + fx, 48 + fy);
        }
    }

    static void referenceQuad(float x0, float y0, float x1, float y1) {
        const ofBatchColor c = ofCurrentColor();
        glColor4ub(c.r, c.g, c.b, 255);
        glBegin(GL_QUADS);
        glVertex2f(x0, y0);
        glVertex2f(x1, y0);
        glVertex2f(x1, y1);
        glVertex2f(x0, y1);
        glEnd();
    }

    static void referenceText(const std::string& t, float x, float y) {
        const float top = y - OF_BITMAP_GLYPH_ASCENT;
        float left = x;
        for (unsigned char c : t) {
            const uint8_t* rows = ofBitmapFontGlyph(c);
            for (int r = 0; r < OF_BITMAP_GLYPH_HEIGHT; ++r) {
                for (int col = 0; col < OF_BITMAP_GLYPH_WIDTH;) {
                    if (!(rows[r] & (0x80 >> col))) {
                        ++col;
                        continue;
                    }
                    const int start = col;
                    while (col < OF_BITMAP_GLYPH_WIDTH && (rows[r] & (0x80 >> col))) ++col;
                    referenceQuad(left + start, top + r, left + col, top + r + 1);
                }
            }
            left += OF_BITMAP_GLYPH_WIDTH;
        }
    }

    void onExit() override { say("exit"); }
    void onKeyPressed(int key) override {
        say("keyPressed %d", key);
        if (scenario == "keys" && key == 'q') ofExit();
    }
    void onKeyReleased(int key) override { say("keyReleased %d", key); }
    void onMouseMoved(int x, int y) override { say("mouseMoved %d %d", x, y); }
    void onMouseDragged(int x, int y, int b) override { say("mouseDragged %d %d %d", x, y, b); }
    void onMousePressed(int x, int y, int b) override { say("mousePressed %d %d %d", x, y, b); }
    void onMouseReleased(int x, int y, int b) override { say("mouseReleased %d %d %d", x, y, b); }
    void onMouseReleased() override { say("mouseReleased"); }

private:
    std::string scenario;
    int frames;
    int rate;
    float fx = 0, fy = 0;  // the text scene's offsets and colour
    int textColor[3] = {255, 255, 255};
    bool shown = false;
};
}  // namespace

int main(int argc, char** argv) {
    const std::string scenario = argc > 1 ? argv[1] : "";
    if ((scenario != "run" && scenario != "input" && scenario != "keys" && scenario != "draw" && scenario != "kept" &&
         scenario != "text") ||
        (scenario == "text" && argc != 7)) {
        std::fprintf(stderr,
                     "usage: frame-test-app run FRAMES RATE | input | keys | draw | kept | text FX FY R G B\n");
        return 2;
    }
    const int frames = argc > 2 ? std::atoi(argv[2]) : 0;
    const int rate = argc > 3 ? std::atoi(argv[3]) : 0;

    ofAppGlutWindow window;
    ofSetupOpenGL(&window, 640, 240, OF_WINDOW);
    // Time passes between set-up and run, so a test can tell that the run
    // resets the elapsed-time reference.
    ofSleepMillis(300);
    if (scenario == "text")
        ofRunApp(new App(std::strtof(argv[2], nullptr), std::strtof(argv[3], nullptr), std::atoi(argv[4]),
                           std::atoi(argv[5]), std::atoi(argv[6])));
    else
        ofRunApp(new App(scenario, frames, rate));
    return 0;
}
