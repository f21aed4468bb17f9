/*
 * Reads the pin lists of the command line into sorted sets and checks that no pin is claimed
 * twice. parseNumberList handles one option's text at a time and adds to what its list already
 * holds; pinRolesDiffer then compares the finished lists. Both report failure by returning false
 * with a one-line error.
 */
#include "PinRoles.h"

#include <algorithm>
#include <sstream>

#include <firmata-client/ofFormat.h>

bool PinRoles::empty() const {
    return outputs.empty() && inputs.empty() && pwm.empty() && servos.empty() && analog.empty();
}

bool parseNumberList(const std::string& option, const std::string& text, int low, int high, std::vector<int>& out,
                     std::string& error) {
    const auto bad = [&](const std::string& why) {
        error = "bad value for " + option + ": \"" + text + "\" (" + why + ")";
        return false;
    };
    // The sample range is cut off at high: limits 0 to 3 show "0-3", not "0-5".
    const std::string range = "numbers " + ofToString(low) + " to " + ofToString(high) + " and ranges such as " +
                              ofToString(low) + "-" + ofToString(std::min(low + 5, high)) + ", separated by commas";
    if (text.empty()) return bad(range);
    // Work on a copy, so a bad item late in the text leaves out as it was.
    std::vector<int> numbers = out;
    std::stringstream items(text);
    std::string item;
    // N commas must give N + 1 items: "13," has one comma but yields one item, so it is refused
    // after the loop.
    size_t commas = std::count(text.begin(), text.end(), ',');
    size_t seen = 0;
    while (std::getline(items, item, ',')) {
        ++seen;
        // The search starts at the second character, so a leading '-' is left to the number parser
        // as a sign.
        const size_t dash = item.find('-', 1);
        int first = 0;
        int last = 0;
        if (dash == std::string::npos) {
            if (!ofFromString(item, low, high, first)) return bad(range);
            last = first;
        } else if (!ofFromString(item.substr(0, dash), low, high, first) ||
                   !ofFromString(item.substr(dash + 1), low, high, last) || last < first) {
            return bad(range);
        }
        for (int n = first; n <= last; ++n) numbers.push_back(n);
    }
    // "13," and ",13" leave an empty item that getline does not give.
    if (seen != commas + 1) return bad(range);
    // unique drops only neighbouring repeats, so the sort must come first: "5,3-5" becomes 3,4,5.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    out = numbers;
    return true;
}

bool pinRolesDiffer(const PinRoles& roles, std::string& error) {
    struct Role {
        const char* option;
        const std::vector<int>* pins;
    };
    // The analog list is left out because it holds analog input numbers, which are not pin
    // numbers.
    const Role list[] = {{"--output", &roles.outputs}, {"--input", &roles.inputs}, {"--pwm", &roles.pwm},
                         {"--servo", &roles.servos}};
    for (size_t a = 0; a < 4; ++a)
        for (size_t b = a + 1; b < 4; ++b)
            for (int pin : *list[a].pins)
                if (std::find(list[b].pins->begin(), list[b].pins->end(), pin) != list[b].pins->end()) {
                    error = "pin " + ofToString(pin) + " has two roles: " + list[a].option + " and " + list[b].option +
                            " (give each pin one role)";
                    return false;
                }
    return true;
}
