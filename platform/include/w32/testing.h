// The stand-in's test-facing interface: start, save and inspect the
// simulated machine. Tests and tools use it; the driver libraries never do.
#pragma once

#include <string>

namespace w32test {

// Starts the simulated machine. With a root folder: that folder (created if
// missing; state saved there earlier is loaded). Without one: the folder named
// by the environment variable QR_MACHINE if it is set (persistent, as above),
// else a fresh private folder under the host's temporary folder, removed when
// the process ends. Every family's state is reset first.
void StartMachine(const char* root = nullptr);

// The machine's folder on the host.
const std::string& MachineRoot();

// Writes the machine's in-memory state (registry, printers, ...) into its
// folder so that the next StartMachine on the same folder finds it again.
void SaveMachine();

}  // namespace w32test
