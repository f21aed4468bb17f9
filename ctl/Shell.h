#pragma once
// Shell: firmata-ctl's commands typed one by one over one open link, with
// line editing and history (libedit). Each line is read as a line of a
// `run` script (Command.h: comments, sleep, a line's own --timeout); a line
// that is no command, or a command that fails, is said on standard error
// and the shell goes on. "quit", "exit" or the end of input ends it; so
// does a lost link. The prompt goes to standard error, with the messages,
// so that standard output holds the answers alone.

#include "Session.h"

// Runs the shell; returns its exit status: CTL_DONE, or CTL_NO_DEVICE when
// the link was lost. With --json each answer names its line, and a failure
// is an object on `output` too.
int runShell(Session& session, Output& output, StopSignals& stop);
