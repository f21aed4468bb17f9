#pragma once
// StopSignals: SIGINT and SIGTERM as a descriptor the main loop polls, so
// the bridge ends through its normal path (status offline, a clean
// disconnect, the port's settings restored). The constructor blocks the two
// signals and opens a signalfd for them; no handler, no global flag.
//
// (firmata-ctl has the same watch; it belongs in a library folder that both
// use once there is one.)

class StopSignals {
public:
    StopSignals();  // throws std::runtime_error if signalfd fails
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    int fd() const { return fd_; }
    // Whether a signal has arrived. Never waits.
    bool arrived();

private:
    int fd_ = -1;
    bool seen_ = false;
};
