// firmata-monitor: the program entry.
//
// Opens the 800 by 300 window, creates the one application object and hands
// it to the frame, which never returns: escape or closing the window ends the
// process with status 0 after deleting the application (which closes the
// serial link). Takes no command-line arguments.

#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "testApp.h"

int main() {
    ofAppGlutWindow window;
    ofSetupOpenGL(&window, 800, 300, OF_WINDOW);
    // `new testApp()` value-initialises: every byte is zeroed before the
    // implicit constructor runs the board client's constructor in place.
    ofRunApp(new testApp());
    return 0;
}
