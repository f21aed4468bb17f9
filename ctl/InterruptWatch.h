#pragma once
// InterruptWatch: Ctrl-C (SIGINT) and SIGTERM as something the pump asks
// about, so that a watch or a wait ends through the normal path: reporting
// switched off again, the capture closed, the port's settings restored.
//
// The constructor blocks the two signals and opens a signalfd for them; no
// handler and no global flag are involved. The signals stay blocked for the
// rest of the process, which is on its way out when one arrives.

class InterruptWatch {
public:
    InterruptWatch();  // throws std::runtime_error if signalfd fails
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // Whether a signal has arrived since the last clear(). Never waits.
    bool interrupted();
    // Forgets the signals that arrived (the shell, before each command).
    void clear();

private:
    int fd_ = -1;
    bool seen_ = false;
};
