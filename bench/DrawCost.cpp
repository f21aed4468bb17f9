// draw-cost [COPIES] [SECONDS]: what the monitor's picture costs to draw.
//
// The monitor's window and frame settings (as bare-window), and every frame
// the monitor's picture (the same kit calls as testApp::onDraw, with values
// that change every frame) drawn COPIES times over (default 8), each copy
// flushed as its own draw. After a second to settle it prints the process's
// CPU time per frame over SECONDS (default 10) and exits:
//
//   COPIES CPU_MS_PER_FRAME ms/frame FPS fps
//
// Run it with 0 copies for the frame's own cost; (cost(N) - cost(0)) / N is
// the drawing cost of one picture. Drawing several copies lifts that cost
// above the scatter of the frame's fixed cost, which on a software renderer
// is most of a frame (waking its rasteriser threads), so two builds of the
// kit compare within a few percent where bench/cpu-ratio's single picture
// cannot tell them apart. LP_NUM_THREADS=1 steadies it further. Needs an X
// server (tests/support/with-xvfb).

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofBitmapFont.h"
#include "ofGraphics.h"

namespace {
double seconds(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void drawSquare(float x, float y, float size, bool on) {
    ofFill();
    ofSetHexColor(0x000000);
    ofRect(x, y, size, size);
    ofSetColor(255, 255, 255);
    ofNoFill();
    ofRect(x, y, size, size);
    if (on) {
        ofLine(x, y, x + size, y + size);
        ofLine(x + size, y, x, y + size);
    }
}

class DrawCostApp : public ofBaseApp {
public:
    DrawCostApp(int copies, double span) : copies(copies), span(span) {}

    void onSetup() override {
        ofSetVerticalSync(true);
        ofSetFrameRate(60);
        ofBackground(120, 120, 120);
    }

    void onDraw() override {
        const int frame = ofGetFrameNum();
        if (frame == SETTLE_FRAMES) {
            cpuStart = seconds(CLOCK_PROCESS_CPUTIME_ID);
            wallStart = seconds(CLOCK_MONOTONIC);
        } else if (frame > SETTLE_FRAMES && seconds(CLOCK_MONOTONIC) - wallStart >= span) {
            const int frames = frame - SETTLE_FRAMES;
            std::printf("%d %.4f ms/frame %.1f fps\n", copies,
                        (seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart) * 1000.0 / frames,
                        frames / (seconds(CLOCK_MONOTONIC) - wallStart));
            std::exit(0);
        }
        for (int copy = 0; copy < copies; ++copy) drawPicture(frame);
    }

private:
    static constexpr int SETTLE_FRAMES = 60;

    // The monitor's picture: its labels, squares and value rows. The input
    // square is drawn without its cross: a line draws what was collected
    // before it, and with several copies a frame that would be many more
    // flushes a frame than the monitor ever makes.
    static void drawPicture(int frame) {
        ofSetColor(255, 255, 255);
        ofDrawBitmapString("Pin 48 OUTPUT", 20, 20);
        drawSquare(20, 30, 100, false);
        drawSquare(150, 30, 100, false);
        ofDrawBitmapString("Pin 8 INPUT", 150, 20);
        ofDrawBitmapString("Pin 7 PWM", 280, 20);
        ofDrawBitmapString("0", 280, 40);
        for (int i = 0; i < 8; ++i)
            ofDrawBitmapString("Analog " + std::to_string(i) + " " + std::to_string((frame * 7 + i * 100) % 1024), 400,
                               float(20 + 20 * i));
        ofDrawBitmapString("Digital 8 " + std::to_string(frame % 2), 400, 180);
        ofDrawBitmapString("Servo 0 " + std::to_string(frame % 180) + ".1000004", 400, 200);
        ofFlushDrawing();
    }

    int copies;
    double span;
    double cpuStart = 0, wallStart = 0;
};
}  // namespace

int main(int argc, char** argv) {
    const int copies = argc > 1 ? std::atoi(argv[1]) : 8;
    const double span = argc > 2 ? std::atof(argv[2]) : 10.0;
    if (copies < 0 || span <= 0) {
        std::fprintf(stderr, "usage: draw-cost [COPIES] [SECONDS]\n");
        return 64;
    }
    ofAppGlutWindow window;
    ofSetupOpenGL(&window, 800, 300, OF_WINDOW);
    ofRunApp(new DrawCostApp(copies, span));
    return 0;
}
