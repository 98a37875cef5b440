#pragma once

#include <string>

// A stop asked for by the operator (SIGINT or SIGTERM; on Windows Ctrl+C, Ctrl+Break or closing
// the console): the exchange in progress is finished, then the work ends between two
// parameters. A second one ends the program at once. The few calls that differ between the
// systems live here, so the tool's logic reads the same on both.

// 0 while no stop was asked for, else the signal's number (SIGINT or SIGTERM), so the exit
// status is 128 + it on every system.
int StopSignal();

// Sets an environment variable of this process (and of the programs it starts).
void SetProcessVariable(const char* name, const std::string& value);
