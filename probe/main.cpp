// firmata-probe: is there a Firmata board on this serial device, and what
// can its pins do? See Probe.h for what a run does and ProbeOptions.h for
// the command line.

#include <cstdio>

#include "Probe.h"
#include "ProbeJson.h"
#include "ProbeOptions.h"
#include "StdoutAside.h"
#include "LinkOptions.h"
#include "StopSignals.h"

int main(int argc, char** argv) {
    ProbeOptions options;
    std::string error;
    if (!parseProbeOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "firmata-probe: %s\n%s", error.c_str(), probeSynopsis().c_str());
        return PROBE_USAGE;
    }
    if (options.help) {
        std::fputs(probeUsage().c_str(), stdout);
        return PROBE_ANSWERED;
    }
    if (options.version) {
        std::fputs(versionText("firmata-probe").c_str(), stdout);
        return PROBE_ANSWERED;
    }
    if (options.quiet) quietKit();
    // Ctrl-C and SIGTERM end the run through its normal path: reporting
    // switched off, the port's settings restored, the JSON document written.
    StopSignals stop;
    ProbeReport report;
    if (!options.json) return runProbe(options, report, stop);

    StdoutAside aside;
    if (!aside.ok()) {
        std::perror("firmata-probe: cannot set standard output aside for --json");
        return PROBE_USAGE;
    }
    const int status = runProbe(options, report, stop);
    std::fflush(stdout);
    if (!aside.writeToStdout(probeJson(report))) std::perror("firmata-probe: writing the JSON document");
    return status;
}
