/*
 * Runs the window that maps COM ports to serial devices. Refresh fetches the device list from the
 * discovery object and resolves each COM port's mapping, then fills both tables from those two
 * vectors. Assign and Unassign only build a map of profile entries (an empty path clears an entry)
 * and pass it to Write. Write stores the entries, rebuilds both tables from the profile and
 * reports the result in the status line. The port table must be filled before the device table,
 * because the device table's COM column is worked out from the mappings the port table loads.
 */
#include "app/PortsDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "app/ComPortLabels.h"
#include "app/GuiUserInterface.h"
#include "app/PortDiscovery.h"
#include "app/Profile.h"
#include "app/Strings.h"
#include "panel/DialogUnits.h"

namespace {

// Texts from the devices themselves (a USB adapter names its own maker) and paths from the
// profile: shown as they are, but never with control characters.
QString Shown(const std::string& text)
{
    return QString::fromStdString(PrintableDevicePath(text));
}

QString PathText(const std::string& path)
{
    // Device paths are turned back from the file system's encoding, not read as UTF-8.
    return QFile::decodeName(QByteArray::fromStdString(PrintableDevicePath(path)));
}

QString UsbId(const SerialPortEntry& e)
{
    // An entry without either USB id shows an empty cell rather than a partial id.
    if (e.vendorId < 0 || e.productId < 0) {
        return {};
    }
    char id[16];
    // Each id is printed as four lowercase hex digits, so vendor 0x1a2b and product 0xc3d give
    // "1a2b:0c3d"; nine characters plus the terminator fit the buffer.
    std::snprintf(id, sizeof id, "%04x:%04x", e.vendorId & 0xFFFF, e.productId & 0xFFFF);
    return QString::fromLatin1(id);
}

bool EnvironmentSet(int port)
{
    const char* value = std::getenv(ComPortVariable(port).c_str());
    // An unset variable and a variable set to an empty string both count as not set.
    return value != nullptr && *value != '\0';
}

QTableWidget* MakeTable(int columns, const QStringList& headers, const QString& name,
                        QWidget* parent)
{
    auto* t = new QTableWidget(0, columns, parent);
    t->setHorizontalHeaderLabels(headers);
    t->setAccessibleName(name);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the next control; the arrow keys move within it.
    t->setTabKeyNavigation(false);
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setWordWrap(false);
    return t;
}

QTableWidgetItem* Cell(const QString& text, const QString& tip = {})
{
    auto* item = new QTableWidgetItem(text);
    // Without an explicit tip the cell's own text becomes its tip, so a text cut off by a narrow
    // column can still be read.
    item->setToolTip(tip.isEmpty() ? text : tip);
    return item;
}

}  // namespace

CPortsDlg::CPortsDlg(CPortDiscovery& discovery, QWidget* parent)
    : QDialog(parent), m_discovery(discovery)
{
    setWindowTitle(QStringLiteral("Ports"));
    const CDialogUnits du(font());
    // The size is given in dialog units, so it scales with the dialog's font.
    resize(du.Size(460, 290));

    auto* layout = new QVBoxLayout(this);

    auto* devicesCaption = new QLabel(QStringLiteral("&Serial devices on this computer:"), this);
    layout->addWidget(devicesCaption);
    m_devices = MakeTable(DEVICE_COLUMNS,
                          {QStringLiteral("Device"), QStringLiteral("COM port"),
                           QStringLiteral("Name"), QStringLiteral("Description"),
                           QStringLiteral("Manufacturer"), QStringLiteral("Serial number"),
                           QStringLiteral("USB ID")},
                          QStringLiteral("Serial devices on this computer"), this);
    devicesCaption->setBuddy(m_devices);
    layout->addWidget(m_devices, 3);

    auto* assignRow = new QHBoxLayout;
    auto* choiceCaption = new QLabel(QStringLiteral("Assign the device to &COM port:"), this);
    m_choice = new QComboBox(this);
    // Items are added in port order with the port number as data, so a port's combo index is its
    // number minus COM_PORT_FIRST; OnDeviceChosen depends on this.
    for (int port = COM_PORT_FIRST; port <= COM_PORT_LAST; ++port) {
        m_choice->addItem(QStringLiteral("COM %1").arg(port), port);
    }
    m_choice->setAccessibleName(QStringLiteral("COM port to assign the device to"));
    choiceCaption->setBuddy(m_choice);
    m_assign = new QPushButton(QStringLiteral("&Assign"), this);
    m_assign->setAccessibleName(QStringLiteral("Assign"));
    // Not auto-default, so the button does not become the default just by having focus.
    m_assign->setAutoDefault(false);
    assignRow->addWidget(choiceCaption);
    assignRow->addWidget(m_choice);
    assignRow->addWidget(m_assign);
    assignRow->addStretch(1);
    layout->addLayout(assignRow);

    auto* portsCaption = new QLabel(QStringLiteral("COM &ports:"), this);
    layout->addWidget(portsCaption);
    m_ports = MakeTable(PORT_COLUMNS,
                        {QStringLiteral("COM port"), QStringLiteral("Present"),
                         QStringLiteral("Set by"), QStringLiteral("Device")},
                        QStringLiteral("COM ports"), this);
    portsCaption->setBuddy(m_ports);
    // The port table always has one row per COM port, whatever is present, so a selected row index
    // stays valid across refreshes.
    m_ports->setRowCount(COM_PORT_LAST);
    layout->addWidget(m_ports, 3);

    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setAccessibleName(QStringLiteral("Status"));
    layout->addWidget(m_status);

    auto* buttons = new QDialogButtonBox(this);
    m_unassign = buttons->addButton(QStringLiteral("&Unassign"), QDialogButtonBox::ActionRole);
    m_unassign->setAccessibleName(QStringLiteral("Unassign"));
    m_refresh = buttons->addButton(QStringLiteral("&Refresh"), QDialogButtonBox::ActionRole);
    m_refresh->setAccessibleName(QStringLiteral("Refresh"));
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setAccessibleName(QStringLiteral("Close"));
    for (QPushButton* b : {m_unassign, m_refresh}) {
        b->setAutoDefault(false);
    }
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_assign, &QPushButton::clicked, this, [this] {
        Assign(SelectedDevice(), m_choice->currentData().toInt());
    });
    // The port row is turned into a COM number; with no selection this gives 0, which Unassign
    // rejects.
    connect(m_unassign, &QPushButton::clicked, this, [this] { Unassign(SelectedPort() + 1); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(m_devices, &QTableWidget::itemSelectionChanged, this, [this] { OnDeviceChosen(); });
    connect(m_ports, &QTableWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // A double click on a device assigns it to the port chosen.
    connect(m_devices, &QTableWidget::cellActivated, this,
            [this](int row, int) { Assign(row, m_choice->currentData().toInt()); });

    setTabOrder(m_devices, m_choice);
    setTabOrder(m_choice, m_assign);
    setTabOrder(m_assign, m_ports);
    setTabOrder(m_ports, m_unassign);
    setTabOrder(m_unassign, m_refresh);
    setTabOrder(m_refresh, close);

    Refresh();
}

void CPortsDlg::Refresh()
{
    m_found = m_discovery.ListPorts();
    FillPorts();  // the device list shows which ports reach each device
    FillDevices();
    // The status line gives the number of devices found, or a separate text when there are none.
    m_status->setText(m_found.empty()
                          ? LoadQString(IDS_PORT_NONE_FOUND)
                          : LoadQString(IDS_PORT_FOUND).arg(static_cast<int>(m_found.size())));
}

void CPortsDlg::FillPorts()
{
    // The selection is read before the table is refilled so that the same row can be selected
    // again afterwards.
    const int selected = SelectedPort();
    m_mappings.clear();
    for (int port = COM_PORT_FIRST; port <= COM_PORT_LAST; ++port) {
        m_mappings.push_back(ResolveComPortWithProfile(port));
    }
    for (int row = 0; row < COM_PORT_LAST; ++row) {
        const ComPortMapping& m = m_mappings[static_cast<size_t>(row)];
        QString source = QString::fromStdString(DescribeComPortSource(m));
        QString sourceTip = source;
        // When the environment variable overrides a profile entry, the tip also names the profile
        // entry and its key, so the operator can see the entry that is being ignored.
        if (m.source == ComPortSource::Environment && !m.profileEntry.empty()) {
            sourceTip += QLatin1Char('\n') + LoadQString(IDS_PORT_DETAIL_LINE)
                                                 .arg(m.port)
                                                 .arg(PathText(m.profileEntry),
                                                      LoadQString(IDS_PORT_FROM_PROFILE)
                                                          .arg(QString::fromStdString(
                                                              ComPortProfileKey(m.port))));
        }
        const QString description = ComPortDescription(m);
        // A mapping with a problem is shown as refused; otherwise the port is present only when
        // its path resolves to an existing device.
        const QString present = !m.problem.empty() ? LoadQString(IDS_PORT_REFUSED)
                                : ResolveDevicePath(m.path).empty()
                                    ? LoadQString(IDS_PORT_NOT_PRESENT)
                                    : LoadQString(IDS_PORT_PRESENT);
        m_ports->setItem(row, COL_PORT, Cell(QStringLiteral("COM %1").arg(m.port), description));
        m_ports->setItem(row, COL_PATH, Cell(PathText(m.path), description));
        m_ports->setItem(row, COL_SOURCE, Cell(source, sourceTip));
        m_ports->setItem(row, COL_PRESENT, Cell(present, description));
    }
    if (selected >= 0) {
        m_ports->selectRow(selected);
    }
    m_ports->resizeColumnsToContents();
    UpdateButtons();
}

void CPortsDlg::FillDevices()
{
    const int selected = SelectedDevice();
    m_devices->setRowCount(static_cast<int>(m_found.size()));
    for (int row = 0; row < static_cast<int>(m_found.size()); ++row) {
        const SerialPortEntry& e = m_found[static_cast<size_t>(row)];
        QStringList coms;
        // Each port that reaches this device is listed; ports set by the environment also name
        // their source, because the profile cannot change them.
        for (int port : ComPortsOf(e, m_mappings)) {
            const ComPortMapping& m = m_mappings[static_cast<size_t>(port - 1)];
            coms << (m.source == ComPortSource::Environment
                         ? QStringLiteral("COM %1 (%2)")
                               .arg(port)
                               .arg(QString::fromStdString(DescribeComPortSource(m)))
                         : QStringLiteral("COM %1").arg(port));
        }
        // When the device has a by-id link, the tip shows the link, an arrow and the device it
        // points to.
        const QString tip = e.byId.empty() ? PathText(e.device)
                                           : PathText(e.byId) + QStringLiteral(" \u2192 ") +
                                                 PathText(e.device);
        m_devices->setItem(row, COL_DEVICE, Cell(PathText(e.PreferredPath()), tip));
        m_devices->setItem(row, COL_NAME, Cell(PathText(ShortDeviceName(e.device)), tip));
        m_devices->setItem(row, COL_DESCRIPTION, Cell(Shown(e.description)));
        m_devices->setItem(row, COL_MANUFACTURER, Cell(Shown(e.manufacturer)));
        m_devices->setItem(row, COL_SERIAL, Cell(Shown(e.serialNumber)));
        m_devices->setItem(row, COL_USB_ID, Cell(UsbId(e)));
        m_devices->setItem(row, COL_COM, Cell(coms.join(QStringLiteral(", "))));
    }
    // The device list can get shorter between refreshes, so the old selection is restored only if
    // that row still exists.
    if (selected >= 0 && selected < m_devices->rowCount()) {
        m_devices->selectRow(selected);
    }
    m_devices->resizeColumnsToContents();
    UpdateButtons();
}

int CPortsDlg::SelectedDevice() const
{
    const QList<QTableWidgetSelectionRange> r = m_devices->selectedRanges();
    // The tables allow only single selection, so the first range's top row is the selected row, or
    // -1 when nothing is selected.
    return r.isEmpty() ? -1 : r.first().topRow();
}

int CPortsDlg::SelectedPort() const
{
    const QList<QTableWidgetSelectionRange> r = m_ports->selectedRanges();
    return r.isEmpty() ? -1 : r.first().topRow();
}

void CPortsDlg::OnDeviceChosen()
{
    // A device that has a port already offers that port, ready to be moved elsewhere.
    const int row = SelectedDevice();
    if (row >= 0) {
        // Only the first port that reaches the device is offered in the combo box.
        const std::vector<int> ports = ComPortsOf(m_found[static_cast<size_t>(row)], m_mappings);
        if (!ports.empty()) {
            m_choice->setCurrentIndex(ports.front() - COM_PORT_FIRST);
        }
    }
    UpdateButtons();
}

void CPortsDlg::UpdateButtons()
{
    m_assign->setEnabled(SelectedDevice() >= 0);
    const int port = SelectedPort();
    // Unassign is enabled only when the port has a profile entry; a port set by the environment or
    // left on its default has nothing in the profile to remove.
    m_unassign->setEnabled(port >= 0 && port < static_cast<int>(m_mappings.size()) &&
                           !m_mappings[static_cast<size_t>(port)].profileEntry.empty());
}

bool CPortsDlg::Assign(int deviceRow, int port)
{
    if (deviceRow < 0 || deviceRow >= static_cast<int>(m_found.size()) || port < COM_PORT_FIRST ||
        port > COM_PORT_LAST) {
        return false;
    }
    const SerialPortEntry& e = m_found[static_cast<size_t>(deviceRow)];
    const std::string path = e.PreferredPath();
    // An empty result means the path is acceptable; otherwise the reason is shown and nothing is
    // written.
    if (const std::string problem = CheckProfileDevicePath(path); !problem.empty()) {
        ShowMessageBox(this, QString::fromStdString(problem), windowTitle(),
                       CUserInterface::Icon::Stop, CUserInterface::Buttons::Ok);
        return false;
    }
    // The device moves: no other port keeps it through the profile.
    std::map<int, std::string> entries = {{port, path}};
    QStringList freed;
    for (const ComPortMapping& m : m_mappings) {
        // The target port itself is skipped. For example, if COM 2 holds the device through the
        // profile and it is assigned to COM 5, the entries become {2: "", 5: path} and the message
        // lists 2 as freed.
        if (m.port != port && !m.profileEntry.empty() && MapsToDevice(m.profileEntry, e)) {
            entries[m.port] = std::string();
            freed << QString::number(m.port);
        }
    }
    QString done = freed.isEmpty() ? LoadQString(IDS_PORT_ASSIGNED).arg(port).arg(PathText(path))
                                   : LoadQString(IDS_PORT_MOVED)
                                         .arg(port)
                                         .arg(PathText(path), freed.join(QStringLiteral(", ")));
    return Write(entries, done);
}

bool CPortsDlg::Unassign(int port)
{
    if (port < COM_PORT_FIRST || port > COM_PORT_LAST ||
        m_mappings[static_cast<size_t>(port - 1)].profileEntry.empty()) {
        return false;
    }
    // The message names the default device path the port falls back to.
    return Write({{port, std::string()}}, LoadQString(IDS_PORT_UNASSIGNED)
                                              .arg(port)
                                              .arg(PathText(DefaultComPortPath(port))));
}

bool CPortsDlg::Write(const std::map<int, std::string>& entries, const QString& done)
{
    QString error;
    const bool written = WriteComPortEntries(entries, error);
    // Both tables are refilled whether or not the write succeeded, so they show the profile as it
    // now stands; this also refreshes m_mappings for the checks below.
    FillPorts();
    FillDevices();
    if (!written) {
        // The error is shown both in the status line and in a message box.
        m_status->setText(error);
        ShowMessageBox(this, error, windowTitle(), CUserInterface::Icon::Stop,
                       CUserInterface::Buttons::Ok);
        return false;
    }
    QString status = done;
    for (const auto& [port, path] : entries) {
        // For each written port whose environment variable is set, including ports that were just
        // cleared, a note is added that the variable still wins. It names the path the port
        // resolves to now, read from the refreshed mappings.
        if (EnvironmentSet(port)) {
            const ComPortMapping& m = m_mappings[static_cast<size_t>(port - 1)];
            status += QLatin1Char(' ') +
                      LoadQString(IDS_PORT_ENV_WINS)
                          .arg(QString::fromStdString(ComPortVariable(port)))
                          .arg(port)
                          .arg(PathText(m.path));
        }
    }
    m_status->setText(status);
    return true;
}
