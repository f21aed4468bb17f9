#include <firmata-client/ofCaptureDecoder.h>

#include <deque>
#include <vector>

namespace {

// One end's stream: its framer, its describer and the chunks whose bytes
// may still belong to a message under way, to date each message by the
// chunk that holds its last byte.
class EndStream {
public:
    using Sink = std::function<void(const ofCaptureEvent&)>;

    EndStream(ofLinkEnd end, const Sink& sink) : end_(end), framer_(end), sink_(sink) {}

    void feed(const ofCaptureLine& line) {
        chunks_.push_back({framer_.offset(), line.time, line.number});
        for (unsigned char byte : line.bytes) {
            framer_.feed(byte, messages_);
            handOut();
        }
    }

    void finish(const std::string& reason) {
        framer_.finish(reason, messages_);
        handOut();
    }

private:
    struct Chunk {
        std::size_t start;  // offset of its first byte in the stream
        double time;
        int line;
    };

    void handOut() {
        for (ofFirmataMessage& m : messages_) {
            // Messages come in the order of their last bytes, so the chunks
            // before the one holding this last byte are done with.
            while (chunks_.size() > 1 && chunks_[1].start <= m.last) chunks_.pop_front();
            ofCaptureEvent event;
            event.kind = ofCaptureEvent::Kind::Message;
            event.time = chunks_.front().time;
            event.line = chunks_.front().line;
            event.from = end_;
            event.description = describer_.describe(m, end_);
            event.message = std::move(m);
            sink_(event);
        }
        messages_.clear();
    }

    ofLinkEnd end_;
    ofMessageFramer framer_;
    ofMessageDescriber describer_;
    const Sink& sink_;
    std::deque<Chunk> chunks_;
    std::vector<ofFirmataMessage> messages_;
};

}  // namespace

bool ofDecodeCapture(std::istream& in, const std::function<void(const ofCaptureEvent&)>& sink, std::string& error) {
    ofCaptureReader reader(in);
    if (!reader.readHeader(error)) return false;
    EndStream board(ofLinkEnd::Board, sink);
    EndStream host(ofLinkEnd::Host, sink);
    const auto finishBoth = [&](const std::string& reason) {
        board.finish(reason);
        host.finish(reason);
    };

    ofCaptureLine line;
    while (reader.next(line)) {
        ofCaptureEvent event;
        event.time = line.time;
        event.line = line.number;
        switch (line.kind) {
        case ofCaptureLine::Kind::Board: board.feed(line); break;
        case ofCaptureLine::Kind::Host: host.feed(line); break;
        case ofCaptureLine::Kind::Open:
            finishBoth("the link opening again");
            event.kind = ofCaptureEvent::Kind::Open;
            event.device = line.device;
            event.baud = line.baud;
            sink(event);
            break;
        case ofCaptureLine::Kind::Close:
            finishBoth("the link closing");
            event.kind = ofCaptureEvent::Kind::Close;
            sink(event);
            break;
        case ofCaptureLine::Kind::Unknown: break;
        case ofCaptureLine::Kind::Bad:
            event.kind = ofCaptureEvent::Kind::BadLine;
            event.problem = line.problem;
            sink(event);
            break;
        }
    }
    finishBoth("the end of the capture");
    return true;
}
