// firmata-probe: is there a Firmata board on this serial device?
// See Probe.h for what a run does and ProbeOptions.h for the command line.

#include <cstdio>

#include "Probe.h"
#include "ProbeOptions.h"

int main(int argc, char** argv) {
    ProbeOptions options;
    std::string error;
    if (!parseProbeOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "firmata-probe: %s\n%s", error.c_str(), probeUsage().c_str());
        return PROBE_USAGE;
    }
    if (options.help) {
        std::fputs(probeUsage().c_str(), stdout);
        return PROBE_ANSWERED;
    }
    return runProbe(options);
}
