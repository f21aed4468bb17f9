/*
 * Turns the watch's news into the panel's link state, console lines and one Change per update. The
 * first open goes through openNow(), from open() or from the first update after a frame is shown;
 * later attempts happen inside the watch and come back as news. State, returning_ and identified_
 * are kept here for the panel to read between updates.
 */
#include "PanelLink.h"

#include <utility>

#include "OpenFailure.h"

PanelLink::PanelLink(ofQuorbel& board, std::string device, int baud, PanelSay say)
    : board_(board),
      watch_(board),
      device_(std::move(device)),
      baud_(baud),
      say_(std::move(say)),
      state_(device_.empty() ? State::Picking : State::Starting) {
    // The panel keeps trying whatever kept the device from opening.
    watch_.retryEveryOpenProblem(true);
}

PanelLink::Change PanelLink::open(const std::string& device) {
    device_ = device;
    return openNow();
}

PanelLink::Change PanelLink::openNow() {
    identified_ = false;
    if (watch_.open(device_, baud_)) {
        state_ = State::Open;
        return Change::Opened;
    }
    state_ = State::Unopened;
    problem_ = openFailureText(board_.getLinkOpenProblem(), device_, baud_);
    // Said once per call: the state is now Unopened, so later updates go to the watch and not back
    // here.
    say_(problem_ + "; trying again once a second");
    return Change::OpenFailed;
}

PanelLink::Change PanelLink::update(double, bool firstFrameShown) {
    switch (state_) {
    case State::Picking: return Change::None;
    case State::Starting: return firstFrameShown ? openNow() : Change::None;
    default: break;
    }
    Change change = Change::None;
    // One update can bring several pieces of news, folded here into a single Change.
    for (const LinkWatch::News news : watch_.update()) {
        switch (news) {
        case LinkWatch::News::Appeared:
        case LinkWatch::News::Reopened:
            // "Back" only once the board answers.
            returning_ = news == LinkWatch::News::Reopened;
            identified_ = false;
            problem_.clear();
            state_ = State::Open;
            change = Change::Opened;
            break;
        case LinkWatch::News::Gone:
            state_ = State::Gone;
            say_(watch_.text(news));
            // A loss outranks any change gathered earlier in this update, and the remaining news
            // is dropped.
            return Change::Lost;
        case LinkWatch::News::Silent: say_(watch_.text(news)); break;
        case LinkWatch::News::Resumed:
            returning_ = true;
            change = Change::Resumed;
            [[fallthrough]];
        // Shared by both cases, but only Resumed sets a Change; Back by itself just says the line.
        case LinkWatch::News::Back: say_(watch_.text(news) + "; asking it for its pins again"); break;
        case LinkWatch::News::Identified:
            identified_ = true;
            say_(watch_.text(news));
            break;
        case LinkWatch::News::Restarted:
            // Opened and Resumed already call for a full set-up, so a restart in the same update
            // does not replace them.
            if (change == Change::None) change = Change::Restarted;
            break;
        case LinkWatch::News::Answering:
        case LinkWatch::News::NothingAnswers: break;
        }
    }
    // A line lost while the watch looked shows as Gone with no news (said
    // once per loss).
    if (watch_.phase() == LinkWatch::Phase::Gone && state_ == State::Open) {
        state_ = State::Gone;
        return Change::Lost;
    }
    return change;
}
