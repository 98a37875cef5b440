/*
 * Builds the Serial Port Selection dialog in code and places every control in dialog units, so the
 * layout scales with the font. Each control is stored in m_controls under its id, which GetDlgItem
 * and DoDataExchange look up. The presets in m_port and m_speed reach the radio buttons on the
 * first show, and accept reads the buttons back into them. CComPortLabels supplies the device text
 * beside each port and opens the Ports window.
 */
#include "app/SerialPortDlg.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "app/ComPortLabels.h"
#include "panel/DialogUnits.h"

CSerialPortDlg::CSerialPortDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Serial Port Selection"));
    // Dialog units are taken from the dialog's own font; the dialog is 187 + 29 = 216 by 93 units.
    const CDialogUnits du(font());
    // Wider than the classic form by kLabels: each port has the device it reaches beside it.
    constexpr int kLabels = 29;
    setFixedSize(du.Size(187 + kLabels, 93));

    // The object name is the id as text, so COM1's button is also named "1100".
    auto remember = [this](int id, QWidget* w) {
        m_controls[id] = w;
        w->setObjectName(QString::number(id));
    };
    auto group = [](const QString& caption, QWidget* inside) {
        auto* g = new QGroupBox(caption, inside);
        g->setAccessibleName(caption);
        return g;
    };

    auto* port = group(QStringLiteral("Port"), this);
    du.Place(this, port, 7, 7, 80 + kLabels, 52);
    auto* portGroup = new QButtonGroup(this);
    m_portLabels = new CComPortLabels(this);
    const struct {
        int id;
        const char* text;
        int y;
    } kPorts[] = {{IDC_COM1, "COM1", 22}, {IDC_COM2, "COM2", 38}};
    for (int i = 0; i < 2; ++i) {
        const auto& p = kPorts[i];
        auto* b = new QRadioButton(QString::fromLatin1(p.text), port);
        remember(p.id, b);
        du.Place(this, b, 17, p.y, 36, 10);
        // i + 1 is the port number, 1 or 2. The label starts at x 55 and sits one unit lower than
        // its button.
        du.Place(this, m_portLabels->Add(i + 1, b, port), 55, p.y + 1, 56, 9);
        portGroup->addButton(b);
    }

    auto* baud = group(QStringLiteral("Baud Rate"), this);
    du.Place(this, baud, 97 + kLabels, 7, 83, 52);
    auto* baudGroup = new QButtonGroup(this);
    const struct {
        int id;
        const char* text;
        int y;
    } kSpeeds[] = {{IDC_19200, "19200", 22}, {IDC_9600, "9600", 38}};
    for (const auto& sp : kSpeeds) {
        auto* b = new QRadioButton(QString::fromLatin1(sp.text), baud);
        remember(sp.id, b);
        du.Place(this, b, 107 + kLabels, sp.y, 60, 10);
        // The operator cannot change these buttons, so the checked one stays as
        // DoDataExchange(false) set it from m_speed.
        b->setEnabled(false);  // the camera runs at 9600 baud only
        baudGroup->addButton(b);
    }

    // Under the ports: the window that maps them to the devices of this machine.
    auto* ports = new QPushButton(QStringLiteral("&Ports..."), this);
    remember(IDC_PORTS, ports);
    ports->setAccessibleName(QStringLiteral("Ports"));
    // With autoDefault off, Enter does not press Ports when it has focus; OK stays the default
    // button.
    ports->setAutoDefault(false);
    du.Place(this, ports, 7, 70, 54, 14);
    connect(ports, &QPushButton::clicked, this, [this] { m_portLabels->ShowPortsWindow(); });

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    remember(IDOK, ok);
    // x = 37 + 29 + 37 = 103; Cancel sits at 100 + 29 + 30 = 159 and ends at 209, inside the
    // 216-unit width.
    du.Place(this, ok, 37 + kLabels + 37, 70, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CSerialPortDlg::accept);
    auto* cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    remember(IDCANCEL, cancel);
    du.Place(this, cancel, 100 + kLabels + 30, 70, 50, 14);
    connect(cancel, &QPushButton::clicked, this, &CSerialPortDlg::reject);

    // The labels are filled now so they already show their text when the dialog opens.
    m_portLabels->Refresh();
}

QLabel* CSerialPortDlg::GetPortLabel(int port) const
{
    return m_portLabels->Label(port);
}

void CSerialPortDlg::SetPortDiscovery(CPortDiscovery* discovery)
{
    m_portLabels->SetDiscovery(discovery);
}

QWidget* CSerialPortDlg::GetDlgItem(int id) const
{
    const auto it = m_controls.find(id);
    return it != m_controls.end() ? it->second : nullptr;
}

void CSerialPortDlg::DoDataExchange(bool saveAndValidate)
{
    // The casts rely on these ids having been registered as QRadioButton in the constructor.
    auto* com2 = static_cast<QRadioButton*>(GetDlgItem(IDC_COM2));
    auto* fast = static_cast<QRadioButton*>(GetDlgItem(IDC_19200));
    if (saveAndValidate) {
        // Any state other than COM2 checked gives 1. Because the speed buttons are disabled, a
        // preset of 9600 returns 9600 and a preset of 19200 returns 19200.
        m_port = com2->isChecked() ? 2 : 1;
        m_speed = fast->isChecked() ? 19200 : 9600;
        return;
    }
    // Only COM1 and COM2 can be chosen here: any other port shows as COM1.
    static_cast<QRadioButton*>(GetDlgItem(m_port == 2 ? IDC_COM2 : IDC_COM1))->setChecked(true);
    static_cast<QRadioButton*>(GetDlgItem(m_speed == 19200 ? IDC_19200 : IDC_9600))
        ->setChecked(true);
}

void CSerialPortDlg::showEvent(QShowEvent* event)
{
    // The presets reach the buttons when the dialog first appears.
    if (!m_initialised) {
        // The flag makes the presets load on the first show only, so hiding and showing the dialog
        // again keeps what the operator picked.
        m_initialised = true;
        DoDataExchange(false);
    }
    QDialog::showEvent(event);
}

void CSerialPortDlg::accept()
{
    // The buttons are read before the dialog closes; Cancel goes through reject and leaves m_port
    // and m_speed as they were preset.
    DoDataExchange(true);
    QDialog::accept();
}
