/*
 * Turns one decoded capture event into output. print() first drops events outside the chosen time
 * range or end, then notes whether the event is broken, then writes it as aligned text or as one
 * compact JSON object. Both forms share the end names and the rule that a message cut off by the
 * end of its stream is no error. The printer keeps a reference to its options, so they must
 * outlive it.
 */
#include "DecodePrinter.h"

#include <string>

#include <nlohmann/json.hpp>

namespace {
using Kind = ofCaptureEvent::Kind;

const char* endName(const ofCaptureEvent& event) {
    switch (event.kind) {
    case Kind::Message: return event.from == ofLinkEnd::Board ? "board" : "host";
    case Kind::Open:
    case Kind::Close: return "link";
    case Kind::BadLine: break;
    }
    return "file";
}

// The problem of the event, or "". A message the stream ended inside is no
// fault: it is shown as cut off, not as an error.
std::string problemOf(const ofCaptureEvent& event) {
    if (event.kind == Kind::BadLine) return event.problem;
    if (event.kind == Kind::Message && !event.message.cutOff) return event.description.problem;
    return "";
}

const char* problemLabel(const ofCaptureEvent& event) { return event.message.cutOff ? "cut_off" : "error"; }
}  // namespace

// Both time limits are inclusive: with --since 2 --until 5, events at 2.0 and 5.0 are kept. The
// end filter applies to messages alone, so link events and unreadable lines inside the time range
// still show under --from.
bool DecodePrinter::keeps(const ofCaptureEvent& event) const {
    if (event.time < options_.since || event.time > options_.until) return false;
    if (event.kind != Kind::Message) return true;
    if (options_.boardOnly) return event.from == ofLinkEnd::Board;
    if (options_.hostOnly) return event.from == ofLinkEnd::Host;
    return true;
}

void DecodePrinter::print(const ofCaptureEvent& event) {
    if (!keeps(event)) return;
    // Set after the filter, so a broken event that is not shown leaves the result of sawProblem()
    // alone.
    if (!problemOf(event).empty()) sawProblem_ = true;
    if (options_.json) printJson(event);
    else printText(event);
}

void DecodePrinter::printText(const ofCaptureEvent& event) {
    std::string text;
    switch (event.kind) {
    case Kind::Message: text = event.description.text; break;
    case Kind::Open:
        text = "open " + event.device + (event.baud > 0 ? " at " + std::to_string(event.baud) + " baud" : "");
        break;
    case Kind::Close: text = "close"; break;
    case Kind::BadLine: text = "line " + std::to_string(event.line) + " skipped: " + event.problem; break;
    }
    // A bad line already has its problem in the text, so only messages get the suffix. This reads
    // the description directly because problemOf() is empty for a cut-off message.
    const std::string problem = event.kind == Kind::Message ? event.description.problem : "";
    if (!problem.empty()) text += std::string("  ") + (event.message.cutOff ? "cut off: " : "error: ") + problem;
    std::fprintf(out_, "%8.3f %-6s %s\n", event.time, endName(event), text.c_str());
    if (event.kind == Kind::Message && !event.description.detail.empty()) {
        const std::string& detail = event.description.detail;
        // A final newline adds no blank row: for "a\nb\n" start goes 0, 2, 4 and the loop ends at
        // the size.
        for (std::size_t start = 0; start < detail.size();) {
            std::size_t end = detail.find('\n', start);
            if (end == std::string::npos) end = detail.size();
            // 16 columns are the time (8), a space, the end (6) and a space, which puts the detail
            // under the text.
            std::fprintf(out_, "%16s%s\n", "", detail.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
}

void DecodePrinter::printJson(const ofCaptureEvent& event) {
    nlohmann::ordered_json j;
    // Microseconds, as the capture has them.
    j["time"] = double(std::llround(event.time * 1e6)) / 1e6;
    j["from"] = endName(event);
    j["line"] = event.line;
    switch (event.kind) {
    case Kind::Message: {
        const ofMessageDescription& d = event.description;
        // A message without a name gets null, so the key is present for every message.
        j["message"] = d.name.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(d.name);
        j["text"] = d.text;
        j["bytes"] = ofHexBytes(event.message.raw);
        for (const auto& [name, value] : d.values) j[name] = value;
        if (!d.problem.empty()) j[problemLabel(event)] = d.problem;
        break;
    }
    case Kind::Open:
        j["event"] = "open";
        j["device"] = event.device;
        j["baud"] = event.baud;
        break;
    case Kind::Close: j["event"] = "close"; break;
    case Kind::BadLine: j["error"] = event.problem; break;
    }
    // Text from the wire may hold any byte: replace what is no UTF-8.
    const std::string line = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // dump() escapes newlines and NUL bytes inside strings, so the object stays on one line and %s
    // prints all of it.
    std::fprintf(out_, "%s\n", line.c_str());
}
