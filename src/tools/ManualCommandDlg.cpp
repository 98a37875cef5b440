/*
 * Shows the manual command tool as a Qt dialog that privately implements CManualCommandWindow and
 * hands the typed text to CManualCommand. Widgets are placed from rectangles in dialog units, and
 * they are placed again whenever the font changes. Return or Enter in the message edit is caught
 * by an event filter and runs Read. After every exchange the drop-down is rebuilt from the logic's
 * history while the typed text is kept. MakeManualCommandDlg wraps the dialog in COwningToolDlg,
 * so the adapter over CCameraData is built before the dialog and destroyed after it.
 */
#include "tools/ManualCommandDlg.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTime>

#include "panel/DialogUnits.h"
#include "tools/OwningToolDlg.h"
#include "ui/TextEdits.h"

namespace {

// The window in dialog units.
constexpr DluRect kWindow = {0, 0, 262, 176};
// Each rectangle is left, top, width and height in dialog units; Send ends at 57 and Read starts
// at 61, leaving a gap of 4.
constexpr DluRect kTransmissionLabel = {7, 7, 120, 8};
constexpr DluRect kTransmission = {7, 17, 248, 14};
constexpr DluRect kReceivedLabel = {7, 36, 120, 8};
constexpr DluRect kReceived = {7, 46, 248, 14};
constexpr DluRect kSend = {7, 66, 50, 14};
constexpr DluRect kRead = {61, 66, 50, 14};
constexpr DluRect kExit = {205, 66, 50, 14};
constexpr DluRect kLogLabel = {7, 88, 120, 8};
constexpr DluRect kLog = {7, 98, 248, 71};

// The log pane keeps this many lines, the oldest going first.
constexpr int kLogLines = 500;

}  // namespace

CManualCommandDlg::CManualCommandDlg(CManualCommandCamera& camera, QWidget* parent)
    : QDialog(parent), m_logic(*this, camera, [] {
          // Gives the local time as hours, minutes and seconds for each log line, for example
          // 14:03:27.
          return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString();
      })
{
    setWindowTitle(QStringLiteral("Manual Command"));

    m_transmissionLabel = new QLabel(QStringLiteral("Transmission Message"), this);
    m_transmission = new QComboBox(this);
    m_transmission->setEditable(true);
    // The combo box would otherwise add typed text to its own list; OfferHistory rebuilds the list
    // from the logic's history instead.
    m_transmission->setInsertPolicy(QComboBox::NoInsert);  // the logic keeps the history
    m_transmission->setMaxVisibleItems(15);
    // Each object name is the control's id written as a number, the same id that GetDlgItem maps.
    m_transmission->setObjectName(QString::number(IDC_TRANSMISSION));
    m_transmission->setAccessibleName(QStringLiteral("Transmission Message"));
    m_transmission->setToolTip(
        QStringLiteral("The message to send as it stands; Up and Down bring back earlier ones"));
    m_transmissionLabel->setBuddy(m_transmission);
    KeepTypedLettersCapital(m_transmission->lineEdit());

    m_receivedLabel = new QLabel(QStringLiteral("Received Message"), this);
    m_received = new QLineEdit(this);
    m_received->setReadOnly(true);
    m_received->setObjectName(QString::number(IDC_RECEIVED));
    m_received->setAccessibleName(QStringLiteral("Received Message"));
    m_receivedLabel->setBuddy(m_received);

    m_send = new QPushButton(QStringLiteral("Send"), this);
    m_read = new QPushButton(QStringLiteral("Read"), this);
    m_exit = new QPushButton(QStringLiteral("Exit"), this);
    m_send->setToolTip(QStringLiteral("Send the message; only its acknowledgement is awaited"));
    m_read->setToolTip(QStringLiteral("Send the message and show the camera's reply (Enter)"));
    // Enter is Read, handled by the message edit itself, so no button may take it as well.
    for (QPushButton* b : {m_send, m_read, m_exit}) {
        // Turning off both the default and auto-default behaviour keeps a focused button from also
        // reacting to Enter.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(m_send, &QPushButton::clicked, this, [this] { OnSend(); });
    connect(m_read, &QPushButton::clicked, this, [this] { OnRead(); });
    connect(m_exit, &QPushButton::clicked, this, [this] { accept(); });
    // The editable list hands the key to its edit more than once; taken here, it reads once.
    m_transmission->lineEdit()->installEventFilter(this);

    m_logLabel = new QLabel(QStringLiteral("Exchanges"), this);
    m_log = new QPlainTextEdit(this);
    m_log->setReadOnly(true);
    // Each AddLogLine call appends one block, so the pane holds 500 lines; the 501st line drops
    // the oldest.
    m_log->setMaximumBlockCount(kLogLines);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_log->setAccessibleName(QStringLiteral("Exchanges"));
    m_logLabel->setBuddy(m_log);

    // Tab goes from the message to Read before Send, the same action that Enter runs.
    setTabOrder(m_transmission, m_read);
    setTabOrder(m_read, m_send);
    setTabOrder(m_send, m_exit);
    setTabOrder(m_exit, m_received);
    setTabOrder(m_received, m_log);
    Layout();
}

void CManualCommandDlg::Layout()
{
    const CDialogUnits units(font());
    // The size is fixed but recomputed from the font, so a larger font gives a larger window.
    setFixedSize(units.Rect(kWindow).size());
    m_transmissionLabel->setGeometry(units.Rect(kTransmissionLabel));
    m_transmission->setGeometry(units.Rect(kTransmission));
    m_receivedLabel->setGeometry(units.Rect(kReceivedLabel));
    m_received->setGeometry(units.Rect(kReceived));
    m_send->setGeometry(units.Rect(kSend));
    m_read->setGeometry(units.Rect(kRead));
    m_exit->setGeometry(units.Rect(kExit));
    m_logLabel->setGeometry(units.Rect(kLogLabel));
    m_log->setGeometry(units.Rect(kLog));
}

bool CManualCommandDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return key and the keypad Enter key run Read. Returning true stops the key
        // here, so neither the edit nor the dialog handles it again.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnRead();
            return true;
        }
    }
    // Every other event is handled as the dialog normally would.
    return QDialog::eventFilter(watched, event);
}

void CManualCommandDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Dialog units depend on the font, so a font change moves and resizes every widget.
        Layout();
    }
}

QWidget* CManualCommandDlg::GetDlgItem(int id) const
{
    // Only the five controls with ids are mapped; the labels and the log pane give nullptr, as
    // does any unknown id.
    switch (id) {
        case IDC_TRANSMISSION:
            return m_transmission;
        case IDC_RECEIVED:
            return m_received;
        case IDC_SEND:
            return m_send;
        case IDC_READ:
            return m_read;
        case IDC_EXIT:
            return m_exit;
        default:
            return nullptr;
    }
}

QString CManualCommandDlg::TransmissionText() const
{
    return m_transmission->currentText();
}

QString CManualCommandDlg::ReceivedText() const
{
    return m_received->text();
}

QStringList CManualCommandDlg::LogLines() const
{
    // SkipEmptyParts makes an empty log give an empty list rather than one empty string.
    return m_log->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void CManualCommandDlg::OnSend()
{
    // The text goes out as it stands: no trimming, no checking.
    m_logic.OnSend(TransmissionText().toStdString());
    // After the exchange the message just sent appears at the top of the drop-down.
    OfferHistory();
}

void CManualCommandDlg::OnRead()
{
    m_logic.OnRead(TransmissionText().toStdString());
    OfferHistory();
}

void CManualCommandDlg::OfferHistory()
{
    // The typed text is saved because clear() also empties the edit.
    const QString current = TransmissionText();
    m_transmission->clear();
    for (const std::string& m : m_logic.History()) {
        m_transmission->addItem(QString::fromStdString(m));
    }
    // Adding items to the empty box makes the first item current, so the selection is cleared and
    // the typed text is put back.
    m_transmission->setCurrentIndex(-1);
    m_transmission->setEditText(current);
}

void CManualCommandDlg::SetReceived(const std::string& text)
{
    m_received->setText(QString::fromStdString(text));
    // repaint paints at once because the exchange that follows runs before control returns to the
    // event loop.
    m_received->repaint();  // an exchange follows: show the emptied reply before it
}

void CManualCommandDlg::AddLogLine(const std::string& line)
{
    // appendPlainText starts a new paragraph, so each log line is one block for the line limit.
    m_log->appendPlainText(QString::fromStdString(line));
}

std::unique_ptr<QDialog> MakeManualCommandDlg(CCameraData& data, QWidget* parent)
{
    // COwningToolDlg builds CCameraDataManualCamera from the settings object first and then the
    // dialog over it; the returned pointer holds both.
    return std::make_unique<COwningToolDlg<CManualCommandDlg, CCameraDataManualCamera>>(data,
                                                                                        parent);
}
