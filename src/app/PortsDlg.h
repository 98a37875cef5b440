#pragma once

#include <QDialog>
#include <map>
#include <string>
#include <vector>

#include "link/platform/posix/ComPortMap.h"

class CPortDiscovery;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The port mapping window: the serial devices found on this machine beside the COM ports
// 1..10, and the operator's assignments between them, kept in the profile as Ports/COM<n>
// (the device's stable by-id path when it has one). A port set by its environment variable
// says so: the variable wins over the profile while it is set.
class CPortsDlg : public QDialog {
public:
    // Columns of the device list.
    enum { COL_DEVICE, COL_COM, COL_NAME, COL_DESCRIPTION, COL_MANUFACTURER, COL_SERIAL,
           COL_USB_ID, DEVICE_COLUMNS };
    // Columns of the COM port list; row n - 1 is COM n. The long path comes last.
    enum { COL_PORT, COL_PRESENT, COL_SOURCE, COL_PATH, PORT_COLUMNS };

    explicit CPortsDlg(CPortDiscovery& discovery, QWidget* parent = nullptr);

    // Looks for devices again and reads the mapping again.
    void Refresh();

    // Maps COM `port` to the device in row `deviceRow` of the device list; a port that reached
    // the same device through the profile is freed. False (and said why) when the profile could
    // not be written.
    bool Assign(int deviceRow, int port);
    // Takes the profile's entry for `port` away, so it falls back to its default device.
    bool Unassign(int port);

    QTableWidget* DeviceList() const { return m_devices; }
    QTableWidget* PortList() const { return m_ports; }
    QComboBox* PortChoice() const { return m_choice; }
    QPushButton* AssignButton() const { return m_assign; }
    QPushButton* UnassignButton() const { return m_unassign; }
    QPushButton* RefreshButton() const { return m_refresh; }
    QLabel* StatusLine() const { return m_status; }

private:
    void FillDevices();
    void FillPorts();
    void UpdateButtons();
    void OnDeviceChosen();
    int SelectedDevice() const;
    int SelectedPort() const;
    // Writes the entries; shows why when the profile cannot be written. Reads everything
    // back either way, so the window shows what the profile really holds.
    bool Write(const std::map<int, std::string>& entries, const QString& done);

    CPortDiscovery& m_discovery;
    std::vector<SerialPortEntry> m_found;
    std::vector<ComPortMapping> m_mappings;  // COM 1..10

    QTableWidget* m_devices = nullptr;
    QTableWidget* m_ports = nullptr;
    QComboBox* m_choice = nullptr;
    QPushButton* m_assign = nullptr;
    QPushButton* m_unassign = nullptr;
    QPushButton* m_refresh = nullptr;
    QLabel* m_status = nullptr;
};
