#pragma once
// BoardSurvey: asks the board what each of its pins can do (the capability
// and analog mapping queries) and, when asked to, every pin's state (the
// pin state query), in the shape of ofI2CScan: start(), update(), a state
// and a one-sentence problem(); it never waits and never pumps.
//
// The board client decodes every reply into its pin tables (ofQuorbel.h);
// the survey asks through the client's paced questions (askCapabilities(),
// askAnalogMapping(), askPinState(): never more in flight than the board's
// receive buffer holds, and one lost or garbled on the way asked again by
// the client), follows the tables' events and reads the tables. A question
// the client gives up on (questionGivenUpEvent) is asked anew until the
// deadline: the deadline ends the survey, not the tries. A reply the client
// refuses reaches it through the client's pinReplyRefusedEvent, with the
// reason: the survey decodes nothing itself and paces nothing itself.
//
// Use: construct it (it listens on the client's events from construction to
// destruction, so a reply that arrives before start(), from a board that
// reports unasked, counts too; the client must outlive it), start(), then
// call update() after each pump of the client (a console program: in its
// BoardWait's done(), until update() answers false; a window program: once
// per frame) until finished(). Losing the line is the caller's to see.
//
// The run:
//   1. start() asks the capability query and the analog mapping query
//      (each unless its reply already came);
//   2. a capability or mapping reply the client refuses ends the survey as
//      BadReply, with replyProblem() and problem() saying why. A mapping
//      that came first counts as refused when the capability reply that
//      follows lists another number of pins (the client forgets it then);
//   3. with states, once both tables are in, update() asks the pin state
//      query for every pin the capability reply listed; a pin state the
//      client refuses stays missing (the client asks it again);
//   4. Done when everything asked for is in. At the deadline (the time-out
//      after start(), on the kit's clock, ofTime.h): a missing capability or mapping reply is NoAnswer;
//      missing pin states are not a problem: Done, those pins listed in
//      missingStates() with stateKnown false.
// The first start() keeps what arrived since construction; start() again
// begins a new survey: what came before is forgotten and asked anew, with a
// new deadline.
//
// Asking::Once, for a program whose every byte on the line is fixed (the
// monitor's --check): start() sends the two table queries as plain
// commands, in one write (F0 6B F7 F0 69 F7, each unless its reply already
// came), and nothing asks them again. A refused table reply does not end
// such a survey: the board may still send a usable one before the deadline.
// At the deadline a survey without both tables is BadReply when a table
// reply was refused (problem() says why), else NoAnswer. The pin states, if
// asked for, are paced questions all the same.

#include <set>
#include <string>
#include <vector>

#include <firmata-client/ofEvent.h>
#include <firmata-client/ofPinTable.h>
#include <firmata-client/ofQuorbel.h>

class BoardSurvey {
public:
    enum class Scope {
        Tables,           // the capability and analog mapping replies
        TablesAndStates,  // and then every pin's state
    };

    enum class State {
        Idle,           // not started
        AskingTables,   // waiting for the capability or the mapping reply
        AskingStates,   // waiting for pin state replies
        Done,           // everything asked for is in (or the states' time ran out)
        NoAnswer,       // a table's reply did not come in time
        BadReply,       // a table's reply could not be used
    };

    // How the table queries go out (see above).
    enum class Asking {
        Paced,  // the client's paced questions, asked again when lost
        Once,   // once, as plain commands in one write
    };

    // Seconds a survey waits by default.
    static constexpr double DEFAULT_TIMEOUT_SECONDS = 5.0;

    BoardSurvey(ofQuorbel& board, Scope scope, double timeoutSeconds = DEFAULT_TIMEOUT_SECONDS,
                Asking asking = Asking::Paced);
    BoardSurvey(const BoardSurvey&) = delete;
    BoardSurvey& operator=(const BoardSurvey&) = delete;

    void start();
    // Asks the states once the tables are in, and ends the survey when it
    // is complete or its time is up. Returns running().
    bool update();

    State state() const { return state_; }
    bool running() const { return state_ == State::AskingTables || state_ == State::AskingStates; }
    bool finished() const { return state_ == State::Done || state_ == State::NoAnswer || state_ == State::BadReply; }
    // For NoAnswer and BadReply, one sentence (no capital, no full stop)
    // saying what happened; empty otherwise.
    std::string problem() const;
    // For BadReply, the client's verdict on the reply; None otherwise.
    ReplyProblem replyProblem() const { return state_ == State::BadReply ? refusal_.problem : ReplyProblem::None; }

    // After Done: every pin the capability reply listed, with its modes and
    // analog channel and, where its reply came, its reported mode and state,
    // read from the client's tables now.
    std::vector<PinInfo> pins() const;
    // After Done with states: the pins whose state did not arrive, in order.
    std::vector<int> missingStates() const;

private:
    bool tablesIn() const { return haveCapabilities_ && haveMapping_; }
    bool allStatesIn() const;
    void askTables();
    void askStates();
    void askAgain(const ofQuestion& question);
    void finish(State state);

    ofQuorbel& board_;
    Scope scope_;
    double timeoutSeconds_;
    Asking asking_;
    State state_ = State::Idle;
    bool haveCapabilities_ = false;
    bool haveMapping_ = false;
    PinReplyRefusal refusal_;  // the first table reply refused
    bool refused_ = false;
    std::set<int> statesIn_;   // pins whose state arrived
    double deadline_ = 0;      // seconds on the kit's clock
    std::vector<ofEventListener> listeners_;
};
