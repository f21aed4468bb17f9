/*
 * Builds topics under one base, prefix/name, and takes command topics apart again. parseCommand
 * strips the base and "/set", then splits the rest into kind and pin, giving a reason when it
 * refuses.
 */
#include "Topics.h"

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofFormat.h>

Topics::Topics(const std::string& prefix, const std::string& name) : base_(prefix + "/" + name) {}

std::string Topics::digital(int pin) const { return base_ + "/digital/" + ofToString(pin); }
std::string Topics::pwm(int pin) const { return base_ + "/pwm/" + ofToString(pin); }
std::string Topics::servo(int pin) const { return base_ + "/servo/" + ofToString(pin); }
std::string Topics::analog(int input) const { return base_ + "/analog/" + ofToString(input); }

bool Topics::parseCommand(const std::string& topic, Command& out, std::string& why) const {
    const std::string head = base_ + "/";
    const std::string tail = "/set";
    // The length test comes first so that the slash ending the head cannot also begin the tail:
    // with base "a/b", "a/b/set" has 7 characters, not more than 4 + 4, and is refused. It also
    // keeps the subtraction below from wrapping.
    if (topic.size() <= head.size() + tail.size() || topic.compare(0, head.size(), head) != 0 ||
        topic.compare(topic.size() - tail.size(), tail.size(), tail) != 0) {
        why = "not a command topic of this bridge";
        return false;
    }
    const std::string middle = topic.substr(head.size(), topic.size() - head.size() - tail.size());
    // Only the first slash splits, so "digital/1/2" gives the pin text "1/2", which the digit
    // check refuses.
    const size_t slash = middle.find('/');
    if (slash == std::string::npos) {
        why = "not a command topic (KIND/PIN/set)";
        return false;
    }
    const std::string kind = middle.substr(0, slash);
    const std::string pinText = middle.substr(slash + 1);
    // The kind is stored before the pin is checked, so out may be half filled when the result is
    // false.
    if (kind == "digital") {
        out.kind = Kind::Digital;
    } else if (kind == "pwm") {
        out.kind = Kind::Pwm;
    } else if (kind == "servo") {
        out.kind = Kind::Servo;
    } else {
        why = "no such command: " + kind + " (digital, pwm or servo)";
        return false;
    }
    // Plain digits only: "013" and "+13" name no pin.
    if (pinText.empty() || (pinText.size() > 1 && pinText[0] == '0') ||
        pinText.find_first_not_of("0123456789") != std::string::npos ||
        !ofFromString(pinText, 0, TOTAL_PINS - 1, out.pin)) {
        why = "no such pin: " + pinText;
        return false;
    }
    return true;
}
