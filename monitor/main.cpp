// firmata-monitor: the program entry.
//
// Reads the command line (see MonitorOptions.h), opens the 800 by 300
// window (taller when the column's rows need it), creates the one application object and hands it to the frame,
// which never returns: escape or closing the window ends the process with
// status 0 after deleting the application (which closes the serial link).
// Without arguments the monitor opens "COM2" at 57600 baud.

#include <cstdio>
#include <memory>

#include <firmata-client/ofCaptureWriter.h>

#include "LinkOptions.h"
#include "MonitorOptions.h"
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "testApp.h"

int main(int argc, char** argv) {
    MonitorOptions options;
    std::string error;
    if (!parseMonitorOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "firmata-monitor: %s\n%s", error.c_str(), monitorUsage().c_str());
        return MONITOR_USAGE_ERROR;
    }
    if (options.help) {
        std::fputs(monitorUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(versionText("firmata-monitor").c_str(), stdout);
        return 0;
    }
    if (options.quiet) quietKit();

    // Before the window: a capture that cannot be made stops the program
    // before it shows anything.
    auto capture = std::make_unique<ofCaptureWriter>();
    if (!options.record.empty() && !capture->open(options.record, error)) {
        std::fprintf(stderr, "firmata-monitor: %s\n", error.c_str());
        return MONITOR_CAPTURE_ERROR;
    }

    ofAppGlutWindow window;
    ofSetupOpenGL(&window, 800, testApp::windowHeight(options.setup), OF_WINDOW);
    // `new testApp()` value-initialises: every byte is zeroed before the
    // implicit constructor runs the members' constructors in place.
    testApp* app = new testApp();
    app->device = options.device;
    app->baud = options.baud;
    app->setup = options.setup;
    app->check = options.check;
    app->samplingMs = options.samplingMs;
    if (!options.record.empty()) app->board.setLinkCapture(std::move(capture));
    ofRunApp(app);
    return 0;
}
