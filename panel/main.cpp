// firmata-panel: the program entry.
//
// Reads the command line (PanelOptions.h), opens the window, creates the
// application and hands it to the frame, which never returns: escape or
// closing the window ends the process with status 0, Ctrl-C or SIGTERM
// with 130, after the application's onExit and its deletion (which leave
// the board quiet and close the serial link).

#include <cstdio>
#include <memory>

#include "LinkOptions.h"
#include "PanelApp.h"
#include "PanelLayout.h"
#include "PanelOptions.h"
#include "StopSignals.h"
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include <firmata-client/ofCaptureWriter.h>
#include <firmata-client/ofLog.h>
#include <firmata-client/ofSerial.h>

int main(int argc, char** argv) {
    PanelOptions options;
    std::string error;
    if (!parsePanelOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "firmata-panel: %s\n%s", error.c_str(), panelUsage().c_str());
        return PANEL_USAGE_ERROR;
    }
    if (options.help) {
        std::fputs(panelUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(panelVersion().c_str(), stdout);
        return 0;
    }
    // Nothing of the kit's or the client's own: no device listing, no
    // OF_WARNING or OF_ERROR lines.
    if (options.quiet) quietKit();

    // Before the window: a capture that cannot be made stops the program
    // before it shows anything.
    auto capture = std::make_unique<ofCaptureWriter>();
    if (!options.record.empty() && !capture->open(options.record, error)) {
        std::fprintf(stderr, "firmata-panel: %s\n", error.c_str());
        return PANEL_CAPTURE_ERROR;
    }

    // Ctrl-C, SIGTERM and SIGHUP as something the frame looks at, so the
    // panel leaves through the exit path (the board left quiet). Blocked
    // before the window exists, so no thread the window brings takes them.
    // It lives as long as the process: the frame ends it with std::exit,
    // which runs the exit path with this frame still on the stack.
    StopSignals stops(StopSignals::HangUp::Stops);

    // The start size shows the port picker or the first lines; the panel
    // asks for the size its rows need once the board has listed its pins.
    ofAppGlutWindow window;
    ofSetupOpenGL(&window, PanelLayout::MIN_WIDTH, 360, OF_WINDOW);
    PanelApp* app = new PanelApp(options, [] { return ofSerialPortNames(); }, &stops);
    if (!options.record.empty()) app->client().setLinkCapture(std::move(capture));
    ofRunApp(app);
    return 0;
}
