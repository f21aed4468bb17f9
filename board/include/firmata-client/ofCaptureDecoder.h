#pragma once
// ofCaptureDecoder: a capture file (ofCaptureFormat.h) read back as what
// happened on the link: every message of both ends, in order, framed
// (ofMessageFramer.h) and described (ofMessageText.h), each with the time
// its last byte crossed; the link opening and closing; and the capture's own
// lines that could not be read.
//
// Each end's chunks are joined into one stream per end before framing, so a
// message split over chunks is one message. Each byte of a chunk line ends
// up in exactly one message's `raw`. A message still under way when the
// link closes, opens again or the capture ends is reported as Malformed
// ("... cut off by the link closing"). Lines of kinds this version does not
// know are skipped; a line that cannot be read is reported and its bytes are
// left out of the streams.

#include <functional>
#include <istream>
#include <string>

#include <firmata-client/ofCaptureFormat.h>
#include <firmata-client/ofMessageFramer.h>
#include <firmata-client/ofMessageText.h>

struct ofCaptureEvent {
    enum class Kind {
        Message,  // a message of one end: from, message, description
        Open,     // the link opened: device, baud
        Close,    // the link closed
        BadLine,  // a capture line that cannot be read: problem
    };
    Kind kind = Kind::Message;
    double time = 0.0;  // seconds since the link first opened
    int line = 0;       // the capture line it comes from (for a message, the one with its last byte)
    ofLinkEnd from = ofLinkEnd::Board;
    ofFirmataMessage message;
    ofMessageDescription description;
    std::string device;
    int baud = 0;
    std::string problem;  // BadLine
};

// Reads the whole capture from `in`, handing each event to `sink` as it is
// decoded. False with `error` set when `in` is no capture file (nothing is
// handed out then).
bool ofDecodeCapture(std::istream& in, const std::function<void(const ofCaptureEvent&)>& sink, std::string& error);
