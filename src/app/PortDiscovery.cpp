/*
 * Builds the list of serial devices from what Qt Serial Port reports, attaches each device's
 * stable by-id link from the configured directory, and sorts the result. Device paths are kept in
 * the file system's encoding so they stay usable as paths, while descriptive texts are kept as
 * UTF-8.
 */
#include "app/PortDiscovery.h"

#include <QFile>
#include <QSerialPortInfo>
#include <algorithm>
#include <utility>

namespace {

std::string Local(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

std::string Text(const QString& text)
{
    return text.toStdString();  // UTF-8, as everything shown to the operator
}

}  // namespace

CQtPortDiscovery::CQtPortDiscovery(std::string byIdDir) : m_byIdDir(std::move(byIdDir)) {}

std::vector<SerialPortEntry> CQtPortDiscovery::ListPorts()
{
    std::vector<SerialPortEntry> ports;
    const QList<QSerialPortInfo> found = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : found) {
        SerialPortEntry e;
        e.device = Local(info.systemLocation());
        e.description = Text(info.description());
        e.manufacturer = Text(info.manufacturer());
        e.serialNumber = Text(info.serialNumber());
        // A missing USB id is stored as -1, which the ports window treats as having no USB id to
        // show.
        e.vendorId = info.hasVendorIdentifier() ? info.vendorIdentifier() : -1;
        e.productId = info.hasProductIdentifier() ? info.productIdentifier() : -1;
        ports.push_back(std::move(e));
    }
    // The links are attached before sorting, so the order follows the preferred path the links may
    // change.
    AttachByIdLinks(ports, m_byIdDir);
    SortPorts(ports);
    return ports;
}

CPortDiscovery& DefaultPortDiscovery()
{
    // Built on first use with the default by-id directory; every later call returns this same
    // object.
    static CQtPortDiscovery discovery;
    return discovery;
}

void SortPorts(std::vector<SerialPortEntry>& ports)
{
    std::sort(ports.begin(), ports.end(), [](const SerialPortEntry& a, const SerialPortEntry& b) {
        return a.PreferredPath() < b.PreferredPath();
    });
}
