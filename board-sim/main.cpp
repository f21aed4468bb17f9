// firmata-board-sim: a simulated Firmata board on a pseudo-terminal, or on a
// TCP connection.
// See Options.cpp (--help) for what it does and how to drive it.

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "Console.h"
#include "LinkName.h"
#include "Options.h"
#include "PtyLink.h"
#include "Replay.h"
#include "Script.h"
#include "LinkOptions.h"
#include "StopSignals.h"
#include "Simulator.h"
#include "TcpLink.h"

// Reads options and files before opening a link, then runs one simulator on either TCP or the
// pseudo-terminal. Returns 0 after the help or version text, 2 for unusable options, script or
// replay files, 1 when the link name fails or an exception is caught below, and otherwise what the
// simulator's run returns.
int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        Console::error(error + " (see --help)");
        return 2;
    }
    if (options.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(versionText("firmata-board-sim").c_str(), stdout);
        return 0;
    }
    if (options.quiet) quietKit();
    std::vector<ScriptStep> script;
    if (!options.script.empty() && !loadScript(options.script, script, error)) {
        Console::error(error);
        return 2;
    }
    std::vector<ScriptStep> liveScript;
    if (!options.liveScript.empty() && !loadScript(options.liveScript, liveScript, error)) {
        Console::error(error);
        return 2;
    }
    Replay replay;
    if (!options.replay.empty()) {
        if (!loadReplay(options.replay, options.speed, replay, error)) {
            Console::error(error);
            return 2;
        }
        // A replay takes the place of a script loaded above. The steps are copied, not moved,
        // because announceReplay still counts replay.boardSteps.
        script = replay.boardSteps;
    }
    // Stays null without the expect option. The simulator gets only the raw pointer, so the owner
    // is declared out here to outlive it.
    std::unique_ptr<HostExpectation> expect;
    if (options.expect) expect = std::make_unique<HostExpectation>(replay);
    try {
        // Signals first, so a stop request during set-up still ends the
        // process through the destructors below.
        StopSignals signals(StopSignals::HangUp::Stops);
        Console console;
        // After the line's own first line, which callers wait for.
        const auto announceReplay = [&] {
            for (const std::string& skipped : replay.skipped) console.line("replay: skipped " + skipped);
            if (!options.replay.empty())
                console.line("replaying " + std::to_string(replay.boardSteps.size()) + " board chunks of " +
                             options.replay +
                             (expect ? ", expecting " + std::to_string(replay.hostBytes.size()) + " host bytes" : ""));
        };
        if (!options.network.empty()) {
            // Locals are destroyed in reverse order, so the simulator goes before the link and
            // console it was given, and the signals object goes last. The return below keeps a
            // network run from also opening a pseudo-terminal.
            TcpLink link(options.network, console);
            console.line(link.describe());
            announceReplay();
            Simulator simulator(options, link, console, std::move(script), expect.get(), liveScript);
            return simulator.run(signals);
        }
        PtyLink link;
        console.line("pty " + link.slavePath());
        // Declared between link and simulator, so it is destroyed after the simulator but while
        // the pseudo-terminal still exists.
        std::unique_ptr<LinkName> name;
        if (!options.link.empty()) {
            name = std::make_unique<LinkName>(options.link, link.slavePath());
            if (!name->ok()) {
                Console::error(name->problem());
                return 1;
            }
            console.line(std::string(name->replacedOld() ? "replaced old link " : "link ") + options.link + " -> " + link.slavePath());
        }
        announceReplay();
        Simulator simulator(options, link, console, std::move(script), expect.get(), liveScript);
        return simulator.run(signals);
    } catch (const std::exception& e) {
        // A network name that TcpLink's constructor rejects ends here, so it gives exit code 1 and
        // not 2.
        Console::error(e.what());
        return 1;
    }
}
