#pragma once
// Topics: the names of the bridge's topics under PREFIX/NAME/, and the
// reading of a command's topic.
//
// Every topic the bridge publishes or subscribes to is made here, from the
// prefix and the name alone: nothing from outside (a payload, another
// topic) ever becomes part of a topic, a file name or a command.

#include <string>

class Topics {
public:
    Topics(const std::string& prefix, const std::string& name);

    const std::string& base() const { return base_; }  // PREFIX/NAME
    std::string status() const { return base_ + "/status"; }
    std::string board() const { return base_ + "/board"; }
    std::string error() const { return base_ + "/error"; }
    std::string digital(int pin) const;
    std::string pwm(int pin) const;
    std::string servo(int pin) const;
    std::string analog(int input) const;
    // A state topic's command topic.
    static std::string set(const std::string& state) { return state + "/set"; }
    // What the bridge subscribes to: PREFIX/NAME/+/+/set.
    std::string commands() const { return base_ + "/+/+/set"; }

    // A command topic taken apart: KIND/PIN/set under the base, KIND one of
    // digital, pwm, servo and PIN a pin number written plainly.
    enum class Kind { Digital, Pwm, Servo };
    struct Command {
        Kind kind = Kind::Digital;
        int pin = -1;
    };
    // False with `why` set for any other topic.
    bool parseCommand(const std::string& topic, Command& out, std::string& why) const;

private:
    std::string base_;
};
