#pragma once

#include <string>
#include <vector>

#include "link/platform/posix/ComPortMap.h"

// Finds the serial devices on this machine, for the operator to map to COM ports. Discovery
// only: the camera link opens its devices itself.
class CPortDiscovery {
public:
    virtual ~CPortDiscovery() = default;

    // The serial devices present now, ordered by the path the profile would keep.
    virtual std::vector<SerialPortEntry> ListPorts() = 0;
};

// What Qt Serial Port finds (description, maker, serial number, USB ids), with the devices'
// stable names from `byIdDir` attached.
class CQtPortDiscovery : public CPortDiscovery {
public:
    explicit CQtPortDiscovery(std::string byIdDir = SERIAL_BY_ID_DIR);
    std::vector<SerialPortEntry> ListPorts() override;

private:
    std::string m_byIdDir;
};

// The machine's own discovery, shared by every window that lists devices.
CPortDiscovery& DefaultPortDiscovery();

// Sorts the entries by the path the profile would keep, so lists never jump about.
void SortPorts(std::vector<SerialPortEntry>& ports);
