/*
 * Reads a line, parses it as a script line, runs it on the open session and starts again. Blank
 * and comment lines are passed over; a line that does not parse is reported without reaching the
 * board. Failures go to standard error and to the output, and only a lost device among them ends
 * the loop.
 */
#include "Shell.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <editline/readline.h>

namespace {

// The history of one shell, dropped when it ends.
class History {
public:
    History() { using_history(); }
    ~History() { clear_history(); }
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    void add(const std::string& line) { add_history(line.c_str()); }
};

// readline() returns memory from malloc, so it must go back through free, not delete.
struct FreeLine {
    void operator()(char* line) const { std::free(line); }
};

}  // namespace

int runShell(Session& session, Output& output, StopSignals& stop) {
    History history;
    // libedit writes its prompt to rl_outstream: standard error here.
    rl_outstream = stderr;
    std::fprintf(stderr, "firmata-ctl: %s is ready; quit or Ctrl-D ends\n", session.devicePath().c_str());
    for (;;) {
        std::unique_ptr<char, FreeLine> input(readline("firmata> "));
        if (!input) break;
        const std::string line = input.get();
        const std::vector<std::string> words = scriptWords(line);
        if (words.empty()) continue;
        history.add(line);
        if (words.size() == 1 && (words[0] == "quit" || words[0] == "exit")) break;
        Command command;
        std::string error;
        if (!parseCommand(words, CommandSource::Script, command, error)) {
            std::fprintf(stderr, "firmata-ctl: %s\n", error.c_str());
            continue;
        }
        // A Ctrl-C that ended the previous command must not end this one too.
        stop.clear();
        const std::string text = joinWords(words);
        output.setCommand(text);
        const Outcome outcome = session.run(command, text);
        if (outcome.ok()) continue;
        std::fprintf(stderr, "firmata-ctl: %s\n", outcome.message.c_str());
        output.error(outcome.message, outcome.status);
        // Without the link each further command would fail.
        if (outcome.status == CTL_NO_DEVICE) return CTL_NO_DEVICE;
    }
    return CTL_DONE;
}
