/*
 * Opens a board link and puts any failure into one sentence. openBoardLink() attaches the capture,
 * connects, and on failure passes the client's problem code to openFailureText(). Both text
 * functions first parse the device name, since a network name is shown as given while a serial one
 * is turned into its path.
 */
#include "OpenFailure.h"

#include <memory>

#include <firmata-client/ofCaptureWriter.h>
#include <firmata-client/ofNetworkLink.h>

std::string deviceShownAs(const std::string& device) {
    if (ofParseNetworkName(device).kind != ofNetworkName::SERIAL) return device;
    return ofSerialDevicePath(device);
}

std::string openFailureText(ofSerialOpenProblem problem, const std::string& device, int baud) {
    const ofNetworkName name = ofParseNetworkName(device);
    if (name.kind != ofNetworkName::SERIAL) {
        // Every problem other than unusableName ends here for a network name, so the serial
        // wordings in the switch below never apply to one.
        if (problem != ofSerialOpenProblem::unusableName) return "cannot open " + device + " (the line above says why)";
        return "cannot use " + device + ": " + (name.problem.empty() ? "the line above names the problem" : name.problem);
    }
    const std::string path = ofSerialDevicePath(device);
    switch (problem) {
    case ofSerialOpenProblem::missing: return "cannot open " + path + ": no such device";
    case ofSerialOpenProblem::inUse: return path + " is in use by another program";
    case ofSerialOpenProblem::notSerialPort: return path + " is not a serial port";
    case ofSerialOpenProblem::refused:
        return "cannot open " + path + ": permission denied (join the group that owns it, often dialout)";
    case ofSerialOpenProblem::speedRefused:
        return path + " cannot take " + std::to_string(baud) + " baud (try another --baud)";
    case ofSerialOpenProblem::none:
    // These two leave the switch for the general sentence. With no default label, a compiler can
    // warn when a new problem value lacks a case.
    case ofSerialOpenProblem::unusableName: break;
    }
    return "cannot open " + path;
}

LinkOpening openBoardLink(ofQuorbel& board, const std::string& device, const LinkOptions& options) {
    LinkOpening result;
    if (!options.record.empty()) {
        auto capture = std::make_unique<ofCaptureWriter>();
        if (!capture->open(options.record, result.why)) {
            // Here problem stays none and opened stays false, so a caller needs this flag to tell
            // a refused capture from a failed connection.
            result.captureRefused = true;
            return result;
        }
        board.setLinkCapture(std::move(capture));
    }
    result.opened = board.connect(device, options.baud);
    if (result.opened) return result;
    result.problem = board.getLinkOpenProblem();
    result.why = openFailureText(result.problem, device, options.baud);
    return result;
}
