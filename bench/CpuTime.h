#pragma once
// The CPU time a running process has used, read from /proc.

#include <sys/types.h>

// Seconds of CPU (user + system) that process `pid` has used so far.
double cpuSecondsOf(pid_t pid);
