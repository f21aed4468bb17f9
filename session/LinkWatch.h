#pragma once
// LinkWatch: the life of the link to one board, followed frame by frame on
// top of the client's own link state (ofLinkState, ofQuorbel.h), for the
// programs that keep a board while it comes and goes: the device is missing
// at the start, it opens, the board answers, falls silent, is gone, is back,
// restarts. It never waits and never sleeps: each update() does one step
// and answers the news it brought, in order, each said once.
//
// Phases (phase()):
//   Closed   before open(), or the device could not be opened for another
//            reason than being missing (in use, no permission, no serial
//            port): the port has said why (ofQuorbel::getLinkOpenProblem()),
//            and it is not looked for again unless retryEveryOpenProblem().
//   Missing  the device was not there at open(): looked for once every
//            RETRY_SECONDS, quietly, until it opens.
//   Open     the link is open: update() pumps the client (update()) and
//            follows what it tells.
//   Gone     a read found the line lost: the link is closed at once (so the
//            system can hand the device out again under its name) and the
//            device is looked for once every RETRY_SECONDS, quietly.
//
// News (update() answers them, in the order they happened; text() words
// each):
//   Appeared        the missing device is there and opened.
//   Reopened        the device (or connection) of a gone board opened
//                   again. Quiet: a line that opens is not a board; the
//                   board is back when it answers.
//   Answering       the board answered for the first time since open()
//                   (a complete message: ofLinkState::answering).
//   Back            the board answers on the line opened again after it
//                   was gone.
//   Resumed         the board answers again after it was said silent; it
//                   may have been reset meanwhile and forgotten its set-up.
//   Silent          a board that answered on this line sends nothing while
//                   it is expected to talk (ofLinkState::silent). Once,
//                   until it answers again.
//   Gone            the line was lost. Once per loss: a line that opens
//                   and is lost again before the board answered (a network
//                   server with nothing behind it) is the same loss.
//   Identified      the board's firmware report arrived, the first since
//                   the line opened.
//   Restarted       the client found that the board restarted under the
//                   line (ofQuorbel::boardRestartedEvent: it announced
//                   itself again, unasked; a reset button, a watchdog): it
//                   has forgotten its set-up.
//   NothingAnswers  not one byte has come when the time given to
//                   expectAnswer() ran out on this line (a wrong speed, no
//                   Firmata on the board). Once per expectAnswer().
// Within one update() the order is: Gone, or the liveness news (Answering,
// Back, Resumed, Silent), then Identified, Restarted, NothingAnswers.
//
// Words. text() gives each news its sentence without the program's name
// ("the board on /dev/ttyACM0 is gone; waiting for it to come back"); a
// program prints it as its own line, with what it does next added where
// that is its own business ("... is back; configuring it again"). Quiet
// news (Reopened) have no sentence.
//
// Time is ofGetElapsedTimef(): a test drives it with ofManualClock.
//
// Use, once a frame:
//
//   LinkWatch link(board);
//   link.open(device, baud);            // in set-up; prints the device list
//   ...
//   for (const LinkWatch::News news : link.update()) {
//       switch (news) {
//       case LinkWatch::News::Reopened:   // a board resets when its port opens
//       case LinkWatch::News::Resumed:
//       case LinkWatch::News::Restarted: setUpAgain = true; break;
//       default: break;
//       }
//       const std::string line = link.text(news);
//       if (!line.empty()) std::printf("my-program: %s\n", line.c_str());
//   }
//
// A program that must not pump in some frames (the monitor reads nothing
// while a board settles after its first open) calls update() only in the
// frames it pumps; looking for a missing or gone device happens only in
// update() too.
//
// The watch holds a listener on the client's boardRestartedEvent (released
// with the watch): create it before the client is pumped.

#include <string>
#include <vector>

#include <firmata-client/ofEvent.h>
#include <firmata-client/ofQuorbel.h>

class LinkWatch {
public:
    // Seconds between looks for a device that is missing or gone.
    static constexpr double RETRY_SECONDS = 1.0;

    enum class Phase { Closed, Missing, Open, Gone };
    enum class News { Appeared, Reopened, Answering, Back, Resumed, Silent, Gone, Identified, Restarted, NothingAnswers };

    explicit LinkWatch(ofQuorbel& board);
    LinkWatch(const LinkWatch&) = delete;
    LinkWatch& operator=(const LinkWatch&) = delete;

    // Opens `device` at `baud` (ofQuorbel::connect(), with the device
    // listing): Open when it opened; Missing when the device is not there;
    // otherwise Closed. Answers whether it opened.
    bool open(const std::string& device, int baud);
    // Also a device that is there but could not be opened is looked for
    // once every RETRY_SECONDS (the port logs each failed attempt), for a
    // program that must keep trying whatever the reason.
    void retryEveryOpenProblem(bool on) { retryAll_ = on; }

    // One step (see above); the news it brought, valid until the next call.
    const std::vector<News>& update();

    // From now on, NothingAnswers when not one byte has come within
    // `seconds` on this line (a program calls it when it has sent what
    // makes a board talk). A line lost meanwhile drops the expectation.
    void expectAnswer(double seconds);

    Phase phase() const { return phase_; }
    // The board has answered on the line open now (or last open).
    bool answered() const { return answered_; }
    // Gone or silent since it last answered: its next answer is news.
    bool awaitingAnswer() const { return awaiting_; }
    const std::string& device() const { return device_; }
    int baud() const { return baud_; }

    // The sentence for `news` (see above); empty for quiet news.
    std::string text(News news) const;
    // "the board on PATH".
    std::string boardOnDevice() const;

private:
    bool lookAgain();
    void lineLost();
    void followLinkState();
    void checkExpectation();

    ofQuorbel& board_;
    ofEventListener restarts_;
    std::string device_;
    int baud_ = 0;
    bool retryAll_ = false;
    Phase phase_ = Phase::Closed;
    std::vector<News> news_;
    double nextLookAt_ = 0.0;
    bool everAnswered_ = false;  // since open(): Answering said
    bool answered_ = false;      // on this line
    bool awaiting_ = false;      // gone or silent: the next answer is Back or Resumed
    bool goneSaid_ = false;      // Gone said, and the board has not answered since
    bool silentSaid_ = false;    // Silent said, and the board has not answered since
    bool identified_ = false;    // Identified said for this line
    bool restarted_ = false;     // the client said the board restarted: Restarted to say
    bool expecting_ = false;     // expectAnswer() under way
    double expectedFrom_ = 0.0;  // when it was called
    double expectedWithin_ = 0.0;
};
