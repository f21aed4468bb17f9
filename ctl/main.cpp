// firmata-ctl: drive and read a Firmata board from a shell script or a test
// rig, one command per invocation (or a script of them over one link). See
// CtlOptions.cpp (--help) for the commands and the exit statuses, Session.h
// for what a command does on the wire.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <unistd.h>

#include <firmata-client/ofLog.h>

#include "Command.h"
#include "CtlExit.h"
#include "CtlOptions.h"
#include "LogToStderr.h"
#include "Output.h"
#include "Session.h"
#include "Shell.h"
#include "StopSignals.h"

namespace {

// Writes a text whole to standard output, retrying short writes; false if
// it could not (the reader went away).
bool writeToStdout(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "firmata-ctl: %s\n", message.c_str());
    return CTL_USAGE;
}

// The text of a script: FILE, or standard input for "-".
bool readScript(const std::string& file, std::string& text, std::string& error) {
    if (file == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "run: cannot read " + file + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        error = "run: cannot read " + file + ": " + std::strerror(errno);
        return false;
    }
    text = content.str();
    return true;
}

// The failure on standard error and, with --json, as one object on
// standard output.
int fail(Output& output, const Outcome& outcome, const std::string& where = "") {
    std::fprintf(stderr, "firmata-ctl: %s%s\n", where.c_str(), outcome.message.c_str());
    output.error(where + outcome.message, outcome.status);
    return outcome.status;
}

int runScript(Session& session, Output& output, const std::vector<ScriptLine>& lines) {
    for (const ScriptLine& line : lines) {
        const std::string text = joinWords(scriptWords(line.text));
        output.setCommand(text);
        const Outcome outcome = session.run(line.command, text);
        if (!outcome.ok())
            return fail(output, outcome, "line " + std::to_string(line.number) + " (" + line.text + "): ");
    }
    return CTL_DONE;
}

}  // namespace

int main(int argc, char** argv) {
    CtlOptions options;
    std::string error;
    if (!parseCtlOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "firmata-ctl: %s\n%s", error.c_str(), ctlSynopsis().c_str());
        return CTL_USAGE;
    }
    if (options.help) {
        std::fputs(ctlUsage().c_str(), stdout);
        return CTL_DONE;
    }
    if (options.version) {
        std::fputs(versionText("firmata-ctl").c_str(), stdout);
        return CTL_DONE;
    }
    if (options.quiet) quietKit();
    // Everything is checked before the device is opened.
    Command command;
    if (!parseCommand(options.command, CommandSource::CommandLine, command, error)) return usageError(error);
    std::vector<ScriptLine> script;
    if (command.kind == CommandKind::Run) {
        std::string text;
        if (!readScript(command.text, text, error)) return usageError(error);
        if (!parseScript(text, script, error))
            return usageError((command.text == "-" ? std::string("standard input") : command.text) + ": " + error);
    }

    // A reader that goes away (watch ... | head -3) ends the command through
    // the normal path, reporting switched off, rather than by the signal.
    std::signal(SIGPIPE, SIG_IGN);
    StopSignals stop;
    LogToStderr log;
    Output output(options.json, writeToStdout);
    Session session(options, output, stop);
    const Outcome opened = session.open();
    if (!opened.ok()) return fail(output, opened);
    switch (command.kind) {
    case CommandKind::Run: return runScript(session, output, script);
    case CommandKind::Shell: return runShell(session, output, stop);
    default: break;
    }
    const Outcome outcome = session.run(command, joinWords(options.command));
    return outcome.ok() ? CTL_DONE : fail(output, outcome);
}
