/*
 * Lists the COM numbers COM_PORT_FIRST..COM_PORT_LAST with the device each resolves to, what set
 * it and whether it is present, either as padded text tables or as one JSON object on a single
 * line. RunPortsCommand resolves every number first, then hands the mappings to PrintPorts. When
 * built with VELANCAM_PORT_DISCOVERY it resolves with the profile and also lists the machine's
 * serial devices with the COM numbers tied to each. Without it the device list is left out (JSON
 * "devices" is null), and a warning goes to err with exit status EXIT_UNAVAILABLE.
 */
#include "cli/PortsCommand.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

#include "cli/Cli.h"
#include "resources/StringTable.h"

#ifdef VELANCAM_PORT_DISCOVERY
#include "app/PortDiscovery.h"
#include "app/Profile.h"
#endif

namespace {

// Gives the key for the JSON "source" field; Default, and any value the switch does not name, ends
// as "default".
const char* SourceKey(ComPortSource s)
{
    switch (s) {
        case ComPortSource::Environment:
            return "environment";
        case ComPortSource::Profile:
            return "profile";
        case ComPortSource::Default:
            break;
    }
    return "default";
}

// Present only when the mapping has no problem and ResolveDevicePath gives a non-empty path for
// it.
bool Present(const ComPortMapping& m)
{
    return m.problem.empty() && !ResolveDevicePath(m.path).empty();
}

// A problem is checked first, so a refused mapping is never reported as present or not present.
std::string State(const ComPortMapping& m)
{
    return std::string(LoadString(!m.problem.empty() ? IDS_PORT_REFUSED
                                  : Present(m)       ? IDS_PORT_PRESENT
                                                     : IDS_PORT_NOT_PRESENT));
}

// Masks to 16 bits and zero-pads to four lowercase digits, e.g. 0x403 gives "0403"; at most four
// digits plus the terminator fit the buffer.
std::string Hex4(int id)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", id & 0xFFFF);
    return text;
}

// An empty string means no value here, so it becomes JSON null rather than "".
std::string JsonOrNull(const std::string& s)
{
    return s.empty() ? "null" : JsonString(s);
}

std::string OrDash(const std::string& s)
{
    return s.empty() ? "-" : PrintableDevicePath(s);
}

// Rows of columns, each padded to its widest cell (by bytes: device texts may be UTF-8, which
// then only costs the alignment).
void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows)
{
    // First pass: widths grows to the longest row, so rows of different lengths still line up.
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], row[c].size());
        }
    }
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) {
                // Pads to the column width plus two spaces; the last cell gets no padding, so
                // lines have no trailing blanks. E.g. width 3 and cell "5" gives "5" and four
                // spaces.
                line.append(widths[c] - row[c].size() + 2, ' ');
            }
        }
        out << line << '\n';
    }
}

}  // namespace

bool HavePortDiscovery()
{
#ifdef VELANCAM_PORT_DISCOVERY
    return true;
#else
    return false;
#endif
}

void UseProfileForCliComPorts()
{
#ifdef VELANCAM_PORT_DISCOVERY
    UseProfileForComPorts(true);
#endif
}

void PrintPorts(std::ostream& out, bool json, const std::vector<ComPortMapping>& mappings,
                const std::vector<SerialPortEntry>* found)
{
    if (json) {
        out << "{\"comPorts\":[";
        // Starts empty so no comma comes before the first element.
        const char* separator = "";
        for (const ComPortMapping& m : mappings) {
            out << separator << "{\"com\":" << m.port << ",\"device\":" << JsonString(m.path)
                << ",\"source\":\"" << SourceKey(m.source)
                << "\",\"profile\":" << JsonOrNull(m.profileEntry)
                << ",\"present\":" << (Present(m) ? "true" : "false")
                << ",\"problem\":" << JsonOrNull(m.problem) << "}";
            separator = ",";
        }
        out << "],\"devices\":";
        // Null without discovery, so it differs from an empty list when discovery found nothing.
        if (found == nullptr) {
            out << "null}\n";
            return;
        }
        out << '[';
        separator = "";
        for (const SerialPortEntry& e : *found) {
            // Negative vendor or product ids print as null; others as four-digit hex strings.
            out << separator << "{\"path\":" << JsonString(e.PreferredPath())
                << ",\"device\":" << JsonString(e.device) << ",\"byId\":" << JsonOrNull(e.byId)
                << ",\"description\":" << JsonString(e.description)
                << ",\"manufacturer\":" << JsonString(e.manufacturer)
                << ",\"serialNumber\":" << JsonString(e.serialNumber) << ",\"vendorId\":"
                << (e.vendorId < 0 ? std::string("null") : JsonString(Hex4(e.vendorId)))
                << ",\"productId\":"
                << (e.productId < 0 ? std::string("null") : JsonString(Hex4(e.productId)))
                << ",\"com\":[";
            const char* comma = "";
            for (int port : ComPortsOf(e, mappings)) {
                out << comma << port;
                comma = ",";
            }
            out << "]}";
            separator = ",";
        }
        out << "]}\n";
        return;
    }

    std::vector<std::vector<std::string>> rows = {{"COM", "DEVICE", "SET BY", "STATE"}};
    for (const ComPortMapping& m : mappings) {
        rows.push_back({std::to_string(m.port), PrintableDevicePath(m.path),
                        DescribeComPortSource(m), State(m)});
    }
    PrintTable(out, rows);
    // The device table needs discovery; a blank line sets it apart, and an empty result prints a
    // message instead of a bare header.
    if (found == nullptr) {
        return;
    }
    out << '\n';
    if (found->empty()) {
        out << LoadString(IDS_PORT_NONE_FOUND) << '\n';
        return;
    }
    rows = {{"DEVICE", "NAME", "DESCRIPTION", "COM"}};
    for (const SerialPortEntry& e : *found) {
        std::string coms;
        for (int port : ComPortsOf(e, mappings)) {
            // Joins with commas, e.g. ports 3 and 7 give "3,7"; a device with none shows "-".
            coms += (coms.empty() ? "" : ",") + std::to_string(port);
        }
        rows.push_back({PrintableDevicePath(e.PreferredPath()),
                        PrintableDevicePath(ShortDeviceName(e.device)), OrDash(e.description),
                        coms.empty() ? "-" : coms});
    }
    PrintTable(out, rows);
}

int RunPortsCommand(bool json, std::ostream& out, std::ostream& err)
{
    std::vector<ComPortMapping> mappings;
    // Every number in the range gets a row, whether or not anything configures it.
    for (int port = COM_PORT_FIRST; port <= COM_PORT_LAST; ++port) {
#ifdef VELANCAM_PORT_DISCOVERY
        mappings.push_back(ResolveComPortWithProfile(port));
#else
        mappings.push_back(ResolveComPort(port));
#endif
    }
#ifdef VELANCAM_PORT_DISCOVERY
    (void)err;  // nothing to warn of
    // The status is 0 even when no serial devices are found.
    const std::vector<SerialPortEntry> found = DefaultPortDiscovery().ListPorts();
    PrintPorts(out, json, mappings, &found);
    return 0;
#else
    PrintPorts(out, json, mappings, nullptr);
    err << "velancam-cli: this build has no port discovery (it was made without Qt Serial "
           "Port): the serial devices of this machine are not listed, and COM ports follow only "
           "VELANCAM_COM<N> and "
        << DEFAULT_COM_PORT_FORM << ", not the desktop program's Ports/COM<N> entries\n";
    return EXIT_UNAVAILABLE;
#endif
}
