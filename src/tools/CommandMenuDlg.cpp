/*
 * Builds the register editor's window from fixed dialog-unit coordinates and hands every user
 * action to the CCommandMenu editor it owns. The window in turn serves that editor through the
 * CCommandMenuWindow calls, which read and set edits and radios by control id. The constructor
 * creates every control, records each in m_controls under its id, chains the keyboard order and
 * then runs Layout. Layout turns the dialog-unit rectangles into pixels for the current font and
 * runs again whenever the font changes. MakeCommandMenuDlg wraps the window with its camera
 * adapter and opens the editor before handing it back.
 */
#include "tools/CommandMenuDlg.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "link/UserInterface.h"
#include "model/CameraData.h"
#include "panel/DialogUnits.h"
#include "tools/OwningToolDlg.h"
#include "ui/TextEdits.h"

namespace {

// The window and its groups in dialog units.
constexpr DluRect kWindow = {0, 0, 286, 326};
// Rectangles are x, y, width and height, as Layout reads them, in dialog units that CDialogUnits
// scales by the window's font.
constexpr DluRect kModeBox = {14, 7, 47, 36};
constexpr DluRect kAreaBox = {13, 46, 49, 96};
constexpr DluRect kPageBox = {13, 157, 48, 109};
constexpr DluRect kAllBox = {13, 268, 48, 51};

// Pairs a control id with the rectangle Layout gives it.
struct Place {
    int id;
    DluRect rect;
};

constexpr Place kModeRadios[] = {{IDC_CM_MODE_FPGA, {18, 16, 29, 14}},
                                 {IDC_CM_MODE_EEPROM, {18, 28, 41, 14}}};
constexpr Place kAreaRadios[] = {
    {IDC_CM_AREA_COMMON, {19, 54, 29, 14}}, {IDC_CM_AREA_DSP, {19, 66, 27, 14}},
    {IDC_CM_AREA_TG, {19, 77, 25, 14}},     {IDC_CM_AREA_AFE, {19, 89, 32, 14}},
    {IDC_CM_AREA_IF, {19, 100, 29, 14}},    {IDC_CM_AREA_INFO, {19, 112, 29, 14}},
    {IDC_CM_AREA_LR, {19, 124, 42, 14}},
};
// Layout takes each page radio's height from the gap to the next top, so these tops must rise in
// order.
constexpr int kPageTop[CM_PAGES] = {169, 181, 192, 204, 215, 227, 239, 251};
constexpr DluRect kReadAll = {19, 278, 35, 12};
constexpr DluRect kWriteAll = {19, 296, 35, 12};

// Rows 0-15 on the left, 16-31 on the right: address, data, W and R.
constexpr int kRowsPerColumn = 16;
// Index [side][column]: address, data, W, R for the left side, then the right side; each
// right-side x is its left-side x plus 95.
constexpr int kColumnX[2][4] = {{79, 103, 129, 147}, {174, 198, 224, 242}};
constexpr int kRowTop = 22;
// Rows are 17 units apart and 12 high, leaving 5 units between rows.
constexpr int kRowStep = 17;
constexpr int kEditWidth = 21;
constexpr int kButtonWidth = 16;
constexpr int kRowHeight = 12;
constexpr int kColumnLabelTop = 12;

// The row picks the side and the vertical slot, and the column picks x and width. For example, row
// 20 gives side 1 and y = 22 + 4 * 17 = 90, so column 2 gives {224, 90, 16, 12}. The row must be
// below 32 and the column below 4, or kColumnX is read out of range.
DluRect RowRect(int row, int column)
{
    const int side = row / kRowsPerColumn;
    const int y = kRowTop + (row % kRowsPerColumn) * kRowStep;
    const int width = column < 2 ? kEditWidth : kButtonWidth;
    return {kColumnX[side][column], y, width, kRowHeight};
}

}  // namespace

// The editor is given the window before any control exists; until then the window calls find no
// ids and return empty text or false, or do nothing.
CCommandMenuDlg::CCommandMenuDlg(CCommandMenuCamera& camera, QWidget* parent)
    : QDialog(parent), m_editor(*this, camera)
{
    setWindowTitle(QStringLiteral("Command Menu"));
    setModal(false);

    m_modeBox = new QGroupBox(QStringLiteral("ﾓｰﾄﾞ"), this);
    m_areaBox = new QGroupBox(QStringLiteral("ｴﾘｱ"), this);
    m_pageBox = new QGroupBox(QStringLiteral("ｱﾄﾞﾚｽ"), this);
    m_allBox = new QGroupBox(QStringLiteral("全ﾃﾞｰﾀ"), this);
    // English names beside the Japanese captions, for screen readers and for technicians who
    // do not read Japanese.
    const std::pair<QGroupBox*, const char*> boxes[] = {{m_modeBox, "Mode"},
                                                        {m_areaBox, "Area"},
                                                        {m_pageBox, "Address page"},
                                                        {m_allBox, "All data"}};
    for (const auto& [box, name] : boxes) {
        box->setAccessibleName(QString::fromLatin1(name));
        box->setToolTip(QString::fromLatin1(name));
    }

    // Each group makes its radios exclusive, and a radio's group id is its control id.
    auto* modes = new QButtonGroup(this);
    for (const CommandMenuMode& m : g_commandMenuModes) {
        AddRadio(m_modeBox, modes, m.radioId, QString::fromUtf8(m.caption),
                 QStringLiteral("Mode: %1").arg(QString::fromUtf8(m.caption)));
    }
    auto* areas = new QButtonGroup(this);
    for (const CommandMenuArea& a : g_commandMenuAreas) {
        AddRadio(m_areaBox, areas, a.radioId, QString::fromUtf8(a.caption),
                 QStringLiteral("Area: %1").arg(QString::fromLatin1(a.name)));
    }
    auto* pages = new QButtonGroup(this);
    for (int k = 0; k < CM_PAGES; ++k) {
        const QString caption = QString::fromStdString(CommandMenuPageCaption(k));
        AddRadio(m_pageBox, pages, IDC_CM_PAGE_FIRST + k, caption,
                 QStringLiteral("Page %1").arg(caption));
    }
    AddButton(m_allBox, IDC_CM_READ_ALL, QStringLiteral("読み出し"),
              QStringLiteral("Read all rows"));
    AddButton(m_allBox, IDC_CM_WRITE_ALL, QStringLiteral("書き込み"),
              QStringLiteral("Write all rows"));

    const QString labels[4] = {QStringLiteral("ｱﾄﾞﾚｽ"), QStringLiteral("ﾃﾞｰﾀ"),
                               QStringLiteral("ｱﾄﾞﾚｽ"), QStringLiteral("ﾃﾞｰﾀ")};
    for (int i = 0; i < 4; ++i) {
        m_columnLabels[i] = new QLabel(labels[i], this);
        m_columnLabels[i]->setAlignment(Qt::AlignCenter);
    }
    // Each row gets an address edit, a data edit, and W and R buttons, with ids at FIRST + row in
    // four ranges. The ranges must not overlap, because m_controls keeps only the last widget
    // stored under an id.
    for (int r = 0; r < CM_ROWS; ++r) {
        const QString row = QString::number(r);
        for (int kind = 0; kind < 2; ++kind) {
            auto* edit = new QLineEdit(this);
            edit->setAlignment(Qt::AlignCenter);
            KeepTypedLettersCapital(edit);
            const int id = (kind == 0 ? IDC_CM_ADDRESS_FIRST : IDC_CM_DATA_FIRST) + r;
            edit->setObjectName(QString::number(id));
            const QString name =
                (kind == 0 ? QStringLiteral("Address of row %1") : QStringLiteral("Data of row %1"))
                    .arg(row);
            edit->setAccessibleName(name);
            edit->setToolTip(name + QStringLiteral(", hexadecimal"));
            m_controls[id] = edit;
        }
        AddButton(this, IDC_CM_WRITE_FIRST + r, QStringLiteral("W"),
                  QStringLiteral("Write row %1").arg(row));
        AddButton(this, IDC_CM_READ_FIRST + r, QStringLiteral("R"),
                  QStringLiteral("Read row %1").arg(row));
    }
    // The keyboard goes down the left column, then the right, each row address, data, W, R.
    QWidget* previous = nullptr;
    // Walking rows 0-31 in order gives the left column, then the right, because rows 0-15 are laid
    // out on the left. The radios and the all-data buttons are not linked into this chain.
    for (int r = 0; r < CM_ROWS; ++r) {
        for (int id : {IDC_CM_ADDRESS_FIRST + r, IDC_CM_DATA_FIRST + r, IDC_CM_WRITE_FIRST + r,
                       IDC_CM_READ_FIRST + r}) {
            if (previous != nullptr) {
                setTabOrder(previous, m_controls[id]);
            }
            previous = m_controls[id];
        }
    }
    // Runs only after every control is stored, because Layout uses m_controls.at, which throws for
    // an id that is missing.
    Layout();
}

// Creates the radio inside its group box, adds it to the exclusive group under the same id, and
// stores it in m_controls.
QAbstractButton* CCommandMenuDlg::AddRadio(QGroupBox* box, QButtonGroup* group, int id,
                                           const QString& caption, const QString& name)
{
    auto* radio = new QRadioButton(caption, box);
    radio->setObjectName(QString::number(id));
    radio->setAccessibleName(name);
    radio->setToolTip(name);
    group->addButton(radio, id);
    // Every click, by mouse, key or assistive technology, reaches the editor once.
    connect(radio, &QRadioButton::clicked, this, [this, id] { m_editor.OnCommand(id); });
    m_controls[id] = radio;
    return radio;
}

// The parent is either a group box (for the all-data buttons) or the dialog itself (for the W and
// R buttons of each row).
QPushButton* CCommandMenuDlg::AddButton(QWidget* parent, int id, const QString& caption,
                                        const QString& name)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::number(id));
    button->setAccessibleName(name);
    button->setToolTip(name);
    // Enter closes the window, as it always has; it must never press a W button.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, id] { m_editor.OnCommand(id); });
    m_controls[id] = button;
    return button;
}

// Builds a fresh CDialogUnits from the current font on each call, so every size follows that font.
// The window is fixed to kWindow and cannot be resized.
void CCommandMenuDlg::Layout()
{
    const CDialogUnits units(font());
    setFixedSize(units.Rect(kWindow).size());
    m_modeBox->setGeometry(units.Rect(kModeBox));
    m_areaBox->setGeometry(units.Rect(kAreaBox));
    m_pageBox->setGeometry(units.Rect(kPageBox));
    m_allBox->setGeometry(units.Rect(kAllBox));
    const auto place = [&](int id, const DluRect& r) {
        units.Place(this, m_controls.at(id), r.x, r.y, r.width, r.height);
    };
    for (const Place& p : kModeRadios) {
        place(p.id, p.rect);
    }
    for (const Place& p : kAreaRadios) {
        place(p.id, p.rect);
    }
    for (int k = 0; k < CM_PAGES; ++k) {
        // Each page radio reaches down to the next one's top; the last one is 11 units high. For
        // example, page 0 gets 181 - 169 = 12 and page 1 gets 192 - 181 = 11.
        const int height = k + 1 < CM_PAGES ? kPageTop[k + 1] - kPageTop[k] : 11;
        place(IDC_CM_PAGE_FIRST + k, {19, kPageTop[k], 35, height});
    }
    place(IDC_CM_READ_ALL, kReadAll);
    place(IDC_CM_WRITE_ALL, kWriteAll);
    // Label i sits over side i / 2 and column i % 2, widened by 4 units on each side of the edit.
    // For example, label 3 gets x = 198 - 4 = 194 and width 29.
    for (int i = 0; i < 4; ++i) {
        const int side = i / 2;
        const int column = i % 2;
        units.Place(this, m_columnLabels[i], kColumnX[side][column] - 4, kColumnLabelTop,
                    kEditWidth + 8, 8);
    }
    for (int r = 0; r < CM_ROWS; ++r) {
        place(IDC_CM_ADDRESS_FIRST + r, RowRect(r, 0));
        place(IDC_CM_DATA_FIRST + r, RowRect(r, 1));
        place(IDC_CM_WRITE_FIRST + r, RowRect(r, 2));
        place(IDC_CM_READ_FIRST + r, RowRect(r, 3));
    }
}

void CCommandMenuDlg::changeEvent(QEvent* event)
{
    // The base class handles the change first; a font change then moves and resizes every control.
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        Layout();
    }
}

void CCommandMenuDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter ends the window as Esc does: it is hidden, and the next use builds a new one.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // accept() hides the dialog. Esc and every other key go to QDialog's own handling below.
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Uses find rather than operator[], so an unknown id gives nullptr and inserts nothing.
QWidget* CCommandMenuDlg::GetDlgItem(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// Returns empty text when the id is unknown or is not a line edit.
std::string CCommandMenuDlg::GetEditText(int id)
{
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id));
    return edit != nullptr ? edit->text().toStdString() : std::string();
}

void CCommandMenuDlg::SetEditText(int id, const std::string& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id))) {
        edit->setText(QString::fromStdString(text));
    }
}

// False for an unknown id or for a widget that is not a button.
bool CCommandMenuDlg::IsChecked(int radioId)
{
    auto* radio = qobject_cast<QAbstractButton*>(GetDlgItem(radioId));
    return radio != nullptr && radio->isChecked();
}

void CCommandMenuDlg::CheckRadio(int radioId)
{
    if (auto* radio = qobject_cast<QAbstractButton*>(GetDlgItem(radioId))) {
        radio->setChecked(true);  // its group switches the others off
    }
}

// Every editor message uses the application title, an exclamation icon and a single OK button.
void CCommandMenuDlg::ShowMessage(const std::string& text)
{
    TheUserInterface().MessageBox(text, AppTitle(), CUserInterface::Icon::Exclamation,
                                  CUserInterface::Buttons::Ok);
}

// Open runs before the dialog is returned, so the editor has sent its release message and set its
// starting state before the caller shows the window.
QDialog* MakeCommandMenuDlg(CCameraData& data, QWidget* parent)
{
    auto* dlg = new COwningToolDlg<CCommandMenuDlg, CCameraDataCommandMenuCamera>(data, parent);
    dlg->Open();
    return dlg;
}
