/*
 * Finds the devices on the I2C bus by reading one byte from each address of a range, one address
 * after the other. If the pin capabilities are not known yet it asks for them first, and it ends
 * early when no pin supports I2C. Board events drive it: each matching reply triggers the next
 * read, while update() only watches the deadline and so must be called regularly. `state_` and
 * `current_` say which answer is awaited, and everything else arriving on the shared board is
 * ignored.
 */
#include <firmata-client/ofI2CScan.h>

namespace {

bool validRange(int first, int last) { return first >= 0 && last <= I2C_ADDRESS_MAX && first <= last; }

bool listsI2CPin(const ofQuorbel& board) {
    for (int pin = 0; pin < board.getCapabilityPinCount(); ++pin)
        if (board.supportsMode(pin, MODE_I2C)) return true;
    return false;
}

}  // namespace

ofI2CScan::ofI2CScan(ofQuorbel& board, int first, int last, double timeoutSeconds)
    : board_(board),
      first_(validRange(first, last) ? first : I2C_SCAN_FIRST),
      last_(validRange(first, last) ? last : I2C_SCAN_LAST),
      timeout_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(timeoutSeconds > 0.0 ? timeoutSeconds : DEFAULT_TIMEOUT_SECONDS))) {
    capabilitiesListener_ = ofAddListener(board_.capabilitiesReceivedEvent, [this](const int& pins) { onCapabilities(pins); });
    replyListener_ = ofAddListener(board_.i2cReplyEvent, [this](const ofI2CReply& reply) { onReply(reply); });
    givenUpListener_ = ofAddListener(board_.questionGivenUpEvent, [this](const ofQuestion& question) { onGivenUp(question); });
}

ofI2CScan::~ofI2CScan() = default;

void ofI2CScan::start() {
    found_.clear();
    answered_ = 0;
    if (board_.getCapabilityPinCount() > 0) {
        beginBus();
        return;
    }
    // The state is set before the question goes out, since onCapabilities() ignores an answer in
    // any other state.
    state_ = State::AskingPins;
    deadline_ = Clock::now() + timeout_;
    board_.askCapabilities();
}

void ofI2CScan::beginBus() {
    if (!listsI2CPin(board_)) {
        state_ = State::NoI2CPins;
        return;
    }
    board_.i2cConfig(0);
    ask(first_);
}

// State, address and deadline are in place before the read is sent, because onReply() compares
// against them. The deadline starts anew for each address, so the timeout limits one answer and
// not the whole scan.
void ofI2CScan::ask(int address) {
    state_ = State::Scanning;
    current_ = address;
    deadline_ = Clock::now() + timeout_;
    board_.askI2CRead(address, -1, 1);
}

bool ofI2CScan::update() {
    if (running() && Clock::now() > deadline_) state_ = State::NoAnswer;
    return running();
}

void ofI2CScan::onCapabilities(int) {
    // Capabilities may also arrive at another program part's request; without this test they would
    // restart a scan under way.
    if (state_ == State::AskingPins) beginBus();
}

void ofI2CScan::onReply(const ofI2CReply& reply) {
    // Replies of other addresses (a continuous read elsewhere) are not ours.
    if (state_ != State::Scanning || reply.address != current_) return;
    ++answered_;
    // An empty reply still counts as an answer: the board works, but no device responded at this
    // address.
    if (!reply.data.empty()) found_.push_back(current_);
    // Compared before moving on, so the last address is included and a range of one address ends
    // after one reply.
    if (current_ == last_) {
        state_ = State::Done;
        return;
    }
    ask(current_ + 1);
}

void ofI2CScan::onGivenUp(const ofQuestion& question) {
    // The board reports given-up questions of all its users, so kind and address must match the
    // one this scan waits for. It then ends without waiting for the deadline.
    const bool ours = (state_ == State::AskingPins && question.kind == ofQuestionKind::Capabilities) ||
                      (state_ == State::Scanning && question.kind == ofQuestionKind::I2CRead &&
                       question.subject == current_);
    if (ours) state_ = State::NoAnswer;
}

std::string ofI2CScan::problem() const {
    switch (state_) {
    case State::NoI2CPins: return "the board lists no I2C pins";
    case State::NoAnswer:
        // Tested from the earliest stage to the latest. Scanning 16..31 with silence after four
        // replies gives "stopped answering at 0x14 (4 of 16 addresses answered)".
        if (board_.getCapabilityPinCount() == 0) return "the board did not answer the capability query";
        if (answered_ == 0) return "the board did not answer the I2C read of " + ofI2CHex(current_);
        return "the board stopped answering at " + ofI2CHex(current_) + " (" + std::to_string(answered_) + " of " +
               std::to_string(last_ - first_ + 1) + " addresses answered)";
    default: break;
    }
    return "";
}
