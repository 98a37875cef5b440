/*
 * Builds the modeless wait window and lends it to the CAwcWait it owns as that wait's window. The
 * wait drives it through StartTimer, StopTimer, SetComment, ShowWindow and HideWindow. Each of the
 * three QTimers reports its timeout back through m_wait.OnTimer with its own id. Layout is in
 * dialog units, so it is redone whenever the font changes.
 */
#include "tools/AwcWaitDlg.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "panel/DialogUnits.h"

namespace {

// The window in dialog units.
constexpr DluRect kWindow = {0, 0, 120, 70};
constexpr DluRect kTitle = {10, 8, 100, 10};
constexpr DluRect kComment = {10, 22, 100, 16};
constexpr DluRect kClose = {35, 48, 50, 14};

}  // namespace

CAwcWaitDlg::CAwcWaitDlg(CAwcCamera& camera, QWidget* parent)
    : QDialog(parent), m_wait(*this, camera)
{
    setWindowTitle(QStringLiteral("AWC SETUP"));
    setModal(false);

    m_title = new QLabel(QStringLiteral("AUTO WHITE"), this);
    m_title->setAlignment(Qt::AlignCenter);

    m_comment = new QLabel(QStringLiteral("COMMENT"), this);
    // Naming the label by its control number lets it be found by that number.
    m_comment->setObjectName(QString::number(ID_COMMENT));
    m_comment->setTextFormat(Qt::PlainText);
    m_comment->setAlignment(Qt::AlignCenter);

    m_close = new QPushButton(QStringLiteral("CLOSE"), this);
    m_close->setDefault(true);
    m_close->setAutoDefault(true);
    // Goes through the overridden accept, so the wait, not QDialog, decides what a click does.
    connect(m_close, &QPushButton::clicked, this, [this] { accept(); });

    m_pollTimer = new QTimer(this);
    m_closeTimer = new QTimer(this);
    // Only the close timer fires once; the poll and blink timers repeat until stopped.
    m_closeTimer->setSingleShot(true);
    m_blinkTimer = new QTimer(this);
    connect(m_pollTimer, &QTimer::timeout, this, [this] { m_wait.OnTimer(AWC_TIMER_POLL); });
    connect(m_closeTimer, &QTimer::timeout, this, [this] { m_wait.OnTimer(AWC_TIMER_CLOSE); });
    connect(m_blinkTimer, &QTimer::timeout, this, [this] { m_wait.OnTimer(AWC_TIMER_BLINK); });

    Layout();
}

void CAwcWaitDlg::Layout()
{
    const CDialogUnits units(font());
    setFixedSize(units.Rect(kWindow).size());
    m_title->setGeometry(units.Rect(kTitle));
    m_comment->setGeometry(units.Rect(kComment));
    m_close->setGeometry(units.Rect(kClose));
}

void CAwcWaitDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Dialog units follow the font, so a new font means new sizes for the window and every
    // control.
    if (event->type() == QEvent::FontChange) {
        Layout();
    }
}

QString CAwcWaitDlg::CommentText() const
{
    return m_comment->text();
}

// Maps the wait's timer ids to the three timers. An unknown id gives nullptr, which StartTimer and
// StopTimer ignore and IsTimerActive reports as inactive.
QTimer* CAwcWaitDlg::Timer(int id) const
{
    switch (id) {
        case AWC_TIMER_POLL:
            return m_pollTimer;
        case AWC_TIMER_CLOSE:
            return m_closeTimer;
        case AWC_TIMER_BLINK:
            return m_blinkTimer;
        default:
            return nullptr;
    }
}

bool CAwcWaitDlg::IsTimerActive(int id) const
{
    const QTimer* timer = Timer(id);
    return timer != nullptr && timer->isActive();
}

void CAwcWaitDlg::StartTimer(int id, int periodMs)
{
    if (QTimer* timer = Timer(id)) {
        timer->start(periodMs);
    }
}

void CAwcWaitDlg::StopTimer(int id)
{
    if (QTimer* timer = Timer(id)) {
        timer->stop();
    }
}

void CAwcWaitDlg::SetComment(const std::string& text)
{
    m_comment->setText(QString::fromStdString(text));
}

void CAwcWaitDlg::ShowWindow()
{
    // Raising and activating bring an already shown window back to the front.
    show();
    raise();
    activateWindow();
}

void CAwcWaitDlg::HideWindow()
{
    // Only hides: the dialog and its timers live on, so a running poll carries on.
    hide();
}
