/*
 * Counts version answers and notes the firmware report through client events, and combines these
 * with the client's fields into a BoardIdentity.
 */
#include "BoardAnswers.h"

BoardAnswers::BoardAnswers(ofQuorbel& board)
    : board_(board),
      onVersion_(ofAddListener(board.protocolVersionReceivedEvent, [this](const int&) { ++versionAnswers_; })),
      onFirmware_(ofAddListener(board.firmwareReceivedEvent, [this](const int&) { firmware_ = true; })) {}

// Numbers and name are copied even when no answer came, so check the Known flags first.
BoardIdentity BoardAnswers::identity() const {
    BoardIdentity id;
    id.protocolKnown = protocol();
    id.protocolMajor = board_.getProtocolMajor();
    id.protocolMinor = board_.getProtocolMinor();
    id.firmwareKnown = firmware_;
    id.firmwareName = board_.getFirmwareName();
    id.firmwareMajor = board_.getFirmwareMajor();
    id.firmwareMinor = board_.getFirmwareMinor();
    return id;
}
