#pragma once

#include <iosfwd>
#include <vector>

#include "link/platform/posix/ComPortMap.h"

// velancam-cli ports: where COM 1..10 lead, and the serial devices found on this machine, as
// the desktop program's port window shows them.

// This build cannot list the machine's serial devices (made without Qt Serial Port).
inline constexpr int EXIT_UNAVAILABLE = 69;

// Whether this build reads the desktop program's profile and lists the machine's devices.
bool HavePortDiscovery();

// Lets --com N follow the desktop program's Ports/COM<N> entries, where this build can read
// them; without them the environment and the default decide.
void UseProfileForCliComPorts();

// Prints the ports' mappings and, when `found` is given, the devices found with the ports that
// reach each. Text for people (paths and device texts with control characters escaped) or
// JSON; with no discovery, "devices" is null.
void PrintPorts(std::ostream& out, bool json, const std::vector<ComPortMapping>& mappings,
                const std::vector<SerialPortEntry>* found);

// Runs the command; returns the exit status (EXIT_UNAVAILABLE without discovery, after
// printing the mappings it does know).
int RunPortsCommand(bool json, std::ostream& out, std::ostream& err);
