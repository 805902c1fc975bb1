// Test-facing kills of the simulated machine: a program killed at a chosen
// operation, for tests that fork a child process on a kept machine and look
// at what the child left.
#pragma once

#include <w32/testing.h>

namespace w32test {

// The n-th operation of a kind from now on (n >= 1) ends the process with
// SIGKILL before it takes effect: what a kept machine then holds is what a
// program killed at that point leaves. n = 0 cancels, and so does
// StartMachine.
void KillAtNth(Fault kind, int n);

} // namespace w32test
