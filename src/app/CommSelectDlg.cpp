#include "app/CommSelectDlg.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/ComPortLabels.h"
#include "model/Connection.h"
#include "panel/DialogUnits.h"

namespace {

// A radio button that looks like a push button and stays down while chosen.
QPushButton* MakePushRadio(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setCheckable(true);
    // Enter must reach OPEN, not the radio that has the focus.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

CCommSelectDlg::CCommSelectDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Communication System"));
    const CDialogUnits du(font());
    // Wider than the classic form by kLabels: each COM button has the device it reaches beside
    // it. Everything right of the COM buttons moves over by that much.
    constexpr int kLabels = 102;
    constexpr int kLabelWidth = 50;
    setFixedSize(du.Size(192 + kLabels, 132));

    auto remember = [this](int id, QWidget* w) {
        m_controls[id] = w;
        w->setObjectName(QString::number(id));
    };
    // Group boxes carry their captions to assistive technology too.
    auto group = [](const QString& caption, QWidget* inside) {
        auto* g = new QGroupBox(caption, inside);
        g->setAccessibleName(caption);
        return g;
    };

    // Left half: the COM ports.
    auto* rs232c = group(QStringLiteral("RS-232C Setting"), this);
    remember(IDC_RS232C_GROUP, rs232c);
    du.Place(this, rs232c, 7, 4, 88 + kLabels, 104);
    auto* openPort = group(QStringLiteral("Open Port"), rs232c);
    remember(IDC_OPEN_PORT_GROUP, openPort);
    du.Place(this, openPort, 13, 16, 76 + kLabels, 86);

    // All thirteen buttons are one group: exactly one is down, and its position is the index.
    m_radios = new QButtonGroup(this);
    m_radios->setExclusive(true);
    m_portLabels = new CComPortLabels(this);
    for (int i = 0; i < 10; ++i) {
        const QString text = i < 9 ? QStringLiteral("COM %1").arg(i + 1) : QStringLiteral("COM10");
        QPushButton* b = MakePushRadio(text, openPort);
        remember(IDC_COM1 + i, b);
        const int x = i < 5 ? 19 : 19 + 32 + kLabelWidth + 4;
        const int y = 29 + (i % 5) * 14;
        du.Place(this, b, x, y, 30, 13);
        du.Place(this, m_portLabels->Add(i + 1, b, openPort), x + 32, y + 2, kLabelWidth, 9);
        m_radios->addButton(b, i);
        connect(b, &QPushButton::clicked, this, [this] { OnComPort(); });
    }

    // Right half: the Camera Link boards.
    auto* board = group(QStringLiteral("CameraLink Board"), this);
    du.Place(this, board, 99 + kLabels, 4, 86, 104);
    auto* maker = group(QStringLiteral("Select Board Maker"), board);
    remember(IDC_BOARD_MAKER_GROUP, maker);
    du.Place(this, maker, 105 + kLabels, 16, 74, 50);

    struct MakerButton {
        int id;
        int index;
        const char* text;
    };
    constexpr MakerButton kMakers[] = {
        {IDC_EURESYS, INDEX_EURESYS, "Euresys"},
        {IDC_MATROX, INDEX_MATROX, "Matrox"},
        {IDC_OTHER_FACTORY, INDEX_OTHER_FACTORY, "Other Factory"},
    };
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = MakePushRadio(QString::fromLatin1(kMakers[i].text), maker);
        remember(kMakers[i].id, b);
        du.Place(this, b, 111 + kLabels, 28 + i * 12, 62, 11);
        m_radios->addButton(b, kMakers[i].index);
        if (kMakers[i].id == IDC_OTHER_FACTORY) {
            connect(b, &QPushButton::clicked, this, [this] { OnOtherFactory(); });
        } else {
            connect(b, &QPushButton::clicked, this, [this] { OnBoardMaker(); });
        }
    }

    m_libraryEdit = new QLineEdit(board);
    remember(IDC_LIBRARY_NAME, m_libraryEdit);
    m_libraryEdit->setAccessibleName(QStringLiteral("Serial library"));
    du.Place(this, m_libraryEdit, 105 + kLabels, 70, 50, 13);
    auto* suffix = new QLabel(QString::fromLatin1(LIBRARY_SUFFIX), board);
    remember(IDC_LIBRARY_SUFFIX, suffix);
    du.Place(this, suffix, 158 + kLabels, 72, 20, 9);
    auto* browse = new QPushButton(QStringLiteral("Browse"), board);
    remember(IDC_BROWSE, browse);
    du.Place(this, browse, 105 + kLabels, 88, 50, 13);
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });

    // Under the COM ports: the window that maps them to the devices of this machine.
    auto* ports = new QPushButton(QStringLiteral("&Ports..."), this);
    remember(IDC_PORTS, ports);
    ports->setAccessibleName(QStringLiteral("Ports"));
    ports->setAutoDefault(false);
    du.Place(this, ports, 13, 113, 54, 14);
    connect(ports, &QPushButton::clicked, this, [this] { m_portLabels->ShowPortsWindow(); });

    auto* open = new QPushButton(QStringLiteral("OPEN"), this);
    remember(IDC_OPEN, open);
    du.Place(this, open, 63 + kLabels, 113, 54, 14);
    open->setDefault(true);
    connect(open, &QPushButton::clicked, this, [this] { OnOpen(); });
    auto* cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    remember(IDC_CANCEL, cancel);
    du.Place(this, cancel, 131 + kLabels, 113, 54, 14);
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });

    // Keyboard order: the COM ports, their mapping window, the boards, then OPEN and CANCEL.
    setTabOrder(GetDlgItem(IDC_COM1 + 9), ports);
    setTabOrder(ports, GetDlgItem(IDC_EURESYS));

    // The library field, its label and Browse only serve "Other Factory".
    EnableLibraryName(false);

    DoDataExchange(false);
    m_portLabels->Refresh();
}

QWidget* CCommSelectDlg::GetDlgItem(int id) const
{
    const auto it = m_controls.find(id);
    return it != m_controls.end() ? it->second : nullptr;
}

QLabel* CCommSelectDlg::GetPortLabel(int port) const
{
    return m_portLabels->Label(port);
}

void CCommSelectDlg::SetPortDiscovery(CPortDiscovery* discovery)
{
    m_portLabels->SetDiscovery(discovery);
}

void CCommSelectDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_radioIndex = m_radios->checkedId();  // -1 when no button is down
        m_libraryName = m_libraryEdit->text();
        return;
    }
    if (QAbstractButton* b = m_radios->button(m_radioIndex)) {
        b->setChecked(true);
    } else if (QAbstractButton* down = m_radios->checkedButton()) {
        m_radios->setExclusive(false);
        down->setChecked(false);
        m_radios->setExclusive(true);
    }
    m_libraryEdit->setText(m_libraryName);
}

void CCommSelectDlg::EnableLibraryName(bool enable)
{
    for (int id : {IDC_LIBRARY_NAME, IDC_LIBRARY_SUFFIX, IDC_BROWSE}) {
        GetDlgItem(id)->setEnabled(enable);
    }
}

void CCommSelectDlg::OnComPort()
{
    EnableLibraryName(false);
    m_kind = KIND_COM;
}

void CCommSelectDlg::OnBoardMaker()
{
    EnableLibraryName(false);
    m_kind = KIND_CAMERA_LINK;
}

void CCommSelectDlg::OnOtherFactory()
{
    EnableLibraryName(true);
    m_kind = KIND_CAMERA_LINK;
}

void CCommSelectDlg::OnBrowse()
{
    if (m_browsing) {
        return;
    }
    m_browsing = 1;
    // Take the buttons and the typed name first: the transfer back below must neither press
    // another button than the one the operator sees down, nor wipe a name typed before a
    // file dialog that was then cancelled.
    DoDataExchange(true);
    const QString chosen =
        m_chooseFile ? m_chooseFile(*this) : ChooseLibraryFile(this, m_libraryName);
    if (!chosen.isEmpty()) {
        m_libraryName = chosen;
    }
    m_browsing = 0;
    DoDataExchange(false);
}

QString CCommSelectDlg::ChooseLibraryFile(QWidget* parent, const QString& start)
{
    QFileDialog dialog(parent, QStringLiteral("OPEN DLL FILE"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);  // the path and the file must exist
    dialog.setNameFilters(
        {QString::fromLatin1(LIBRARY_FILE_FILTER), QStringLiteral("all file (*.*)")});
    dialog.setDefaultSuffix(QString::fromLatin1(LIBRARY_DEFAULT_SUFFIX));
    if (!start.isEmpty()) {
        dialog.selectFile(start);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

void CCommSelectDlg::OnOpen()
{
    m_opened = 1;
    DoDataExchange(true);
    accept();
}

void CCommSelectDlg::OnCancel()
{
    m_opened = 0;
    reject();
}

bool CCommSelectDlg::AnswerByItself(const QString& answer)
{
    int button = 0;
    if (answer == QLatin1String("open")) {
        button = IDC_OPEN;
    } else if (answer == QLatin1String("cancel")) {
        button = IDC_CANCEL;
    } else {
        return false;
    }
    QTimer::singleShot(0, this,
                       [this, button] { static_cast<QPushButton*>(GetDlgItem(button))->click(); });
    return true;
}
