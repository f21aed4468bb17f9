#pragma once
// Bridge: one board and what the broker hears of it and says to it.
//
// The board side, driven by tick(), which pumps the client through its
// LinkWatch (session/: the link's life, and the words for it in the log):
//   1. Waiting: until the client's link state is answering (the handshake
//      asks a board that announced nothing). A lost link is closed and
//      opened again once a second.
//   2. Asking: the capability and analog mapping replies (BoardSurvey, in
//      session/). Every pin of the
//      options is checked against them before anything is set; the first
//      time, a pin that cannot take its role is fatal (failed()); after a
//      board came back as another board, the bridge says so and waits.
//   3. Querying: the pin states of the output pins' ports and of the PWM
//      and servo pins.
//   Both ask through the client's paced questions (never more in flight
//   than the board's receive buffer holds, asked again when an answer does
//   not come); a survey that does not complete (no answer in time, a reply
//   the client refuses, a question it gives up on) starts again
//   SURVEY_AGAIN_SECONDS later.
//   4. Configuring: the pins are set up, a few at a time, each group
//      followed by a pin state query of one of the bridge's pins: the
//      board answers it in order, so its answer says the group was read,
//      and the next goes out then (a query for a pin nothing else asks
//      about has one answer; a version request's answer could be another
//      question's); the outputs written with the levels the board reported the
//      first time (so a restarted bridge switches nothing off) and with the
//      last commanded ones after that; analog reporting last.
//   5. Ready: status is online. Every change of an input and every reading
//      then goes out.
// A board that goes silent is `silent`, a lost link `offline`; a board that
// answers again, or that the client finds restarted, goes through steps 2
// to 5 again.
//
// The broker side: publishAll() publishes status, board, the discovery
// configs and every state held (after each new broker connection), and
// command() checks a set topic's payload (CommandCheck.h) and drives the
// pin, or refuses it on the error topic and in the log.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <firmata-client/ofEvent.h>
#include <firmata-client/ofQuorbel.h>

#include "BoardSurvey.h"
#include "Discovery.h"
#include "LinkWatch.h"
#include "MqttOptions.h"
#include "Topics.h"

class Bridge {
public:
    using Publish = std::function<void(const std::string& topic, const std::string& payload, bool retain, int qos)>;
    using Log = std::function<void(const std::string& line)>;

    // Set-up steps sent at once: each is at most 11 bytes (a mode, its
    // port's report switch, an extended analog write), so four and the pin
    // state query behind them stay inside the standard firmware's 64-byte
    // receive buffer.
    static constexpr int STEPS_AT_ONCE = 4;
    // Seconds before a survey that got no answer starts again.
    static constexpr double SURVEY_AGAIN_SECONDS = 2.0;
    // Seconds after the start without a byte from the board before the
    // log says that nothing answers (a wrong --baud, no Firmata).
    static constexpr double NOTHING_ANSWERS_SECONDS = 5.0;

    Bridge(const MqttOptions& options, ofQuorbel& board, Publish publish, Log log);
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Opens the device (and the capture file of --record). False with `why`
    // set: exit status MQTT_NO_DEVICE.
    bool open(std::string& why);

    void tick();
    void command(const std::string& topic, const std::string& payload);
    void publishAll();
    void publishDiscovery();
    // A retained config the broker holds under this bridge's name: one for
    // a pin it no longer serves (its roles changed since an earlier run) is
    // removed (an empty retained payload), so Home Assistant forgets it.
    void heardConfig(const std::string& topic, const std::string& payload, bool retained);

    // The board cannot take the pins' roles (found at the first survey):
    // the program ends with MQTT_CANNOT and this message.
    bool failed(std::string& message) const;

    // The status published last: online, silent or offline.
    const std::string& status() const { return status_; }
    // Says offline (the program is ending).
    void finish();

    const Topics& topics() const { return topics_; }

private:
    enum class Phase { Waiting, Asking, Querying, Configuring, Ready };

    double now() const;
    void followLink();
    void startSurvey();
    void checkSurvey();
    // The modes of the roles, against the capability reply: "" when they fit.
    std::string pinsProblem() const;
    void askStates();
    void surveyAgainLater(const std::string& why);
    void setUp();
    void configure();
    void setUpDone();
    void publishStates();
    void setStatus(const std::string& status);
    void publishDigital(int pin, int value);
    void publishAnalog(int input, int value);
    void onAnalog(int input);
    void onDigital(int pin);
    void flushAnalog();
    int pwmMaximum(int pin) const;
    BoardIdentity identity() const;
    void refuse(const std::string& topic, const std::string& payload, const std::string& why);

    const MqttOptions& options_;
    ofQuorbel& board_;
    Publish publish_;
    Log log_;
    Topics topics_;
    LinkWatch link_;
    BoardSurvey survey_;

    Phase phase_ = Phase::Waiting;
    bool everReady_ = false;
    std::string fatal_;
    std::string status_;
    double phaseSince_ = 0;
    double waitUntil_ = 0;  // after a survey that did not fit: wait before the next
    int givenUp_ = 0;      // questions the client gave up on
    int givenUpMark_ = 0;
    std::vector<int> statePins_;       // the pins whose states the survey asks
    std::set<int> statesSeen_;
    std::vector<std::function<void()>> steps_;  // the set-up under way
    size_t nextStep_ = 0;
    int confirmPin_ = -1;     // its state query follows each group of steps
    bool confirming_ = false; // that query is under way
    std::map<int, int> held_;          // output, PWM and servo pins: the value to hold
    std::map<int, int> digitalPublished_;  // pin -> value last published
    struct Analog {
        int published = -1;
        double publishedAt = -1e9;
        bool pending = false;
    };
    std::map<int, Analog> analog_;
    std::vector<ofEventListener> listeners_;
};
