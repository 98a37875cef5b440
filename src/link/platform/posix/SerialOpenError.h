#pragma once

#include <string>
#include <vector>

struct ComPortMapping;

// Why a serial device did not open, in the operator's words: what the system said, turned
// into what to do about it (plug the adapter in, close the other program, join the group).

// What is known about a failed open.
struct OpenFailureFacts {
    int error = 0;             // errno of the step that failed; ENOTTY: not a terminal
    bool modemLines = false;   // the device opened, but DTR and RTS could not be raised
    std::string group;         // the group owning the device file ("" when unknown)
    bool inGroup = false;      // this process owns the file or is in its group
    unsigned mode = 0;         // the file's permission bits
    std::vector<std::string> holders;  // other programs that have it open: "name (process N)"
};

// One or two sentences for the facts.
std::string OpenFailureReason(const OpenFailureFacts& facts);

// Looks at the device file (owner, group, mode) and, when it is in use, at the programs that
// have it open (those this process may see), for a failure with errno `error`.
OpenFailureFacts GatherOpenFailureFacts(const std::string& path, int error, bool modemLines);

// The detail shown under "Can not open communciation port.": the port, its path and where
// that came from on one line, the reason on the next.
std::string ComPortOpenFailureDetail(const ComPortMapping& mapping, const std::string& reason);
