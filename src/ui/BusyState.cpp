#include "ui/BusyState.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "resources/StringTable.h"
#include "ui/ProgressWnd.h"

namespace {

// What an operator does to a window; everything else (paint, timers, resizing) goes on.
bool IsInput(QEvent::Type type)
{
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:  // a slider held down would go on moving and writing
        case QEvent::TabletMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

constexpr const char* kAcceptsInputWhileBusy = "acceptsInputWhileBusy";

}  // namespace

CBusyState::CBusyState() = default;

void CBusyState::AcceptInputWhileBusy(QWidget* widget)
{
    widget->setProperty(kAcceptsInputWhileBusy, true);
}

CBusyState::~CBusyState()
{
    if (m_depth > 0) {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
    delete m_window;
}

CProgressWnd* CBusyState::Window() const
{
    return m_shown ? m_window.data() : nullptr;
}

void CBusyState::Enter()
{
    if (m_depth++ > 0) {
        return;
    }
    m_since.start();
    m_stop = false;
    m_heading.clear();
    m_notice.clear();
    m_step = 0;
    m_total = 0;
    m_activity = m_status;
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void CBusyState::Leave()
{
    if (m_depth == 0 || --m_depth > 0) {
        return;
    }
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    if (m_window) {
        m_window->hide();
    }
    m_shown = false;
    m_stop = false;
    // A slider whose button was let go while input was held off would stay down: let it go
    // once the work is over, so its release (and the write of its final position) happens.
    QTimer::singleShot(0, qApp, [] {
        if (QApplication::mouseButtons() != Qt::NoButton) {
            return;
        }
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* slider = qobject_cast<QAbstractSlider*>(w);
                slider && slider->isSliderDown()) {
                slider->setSliderDown(false);
            }
        }
    });
}

void CBusyState::SetJobHeading(const QString& text)
{
    m_heading = text;
    if (m_window) {
        m_window->SetHeading(text);
    }
}

void CBusyState::SetStep(int step, int total, const QString& text)
{
    m_step = step;
    m_total = total;
    m_activity = text;
    m_notice.clear();  // a new step: an earlier notice is over
    if (m_window) {
        m_window->SetStep(step, total);
        m_window->SetActivity(text);
        if (!m_stop) {
            m_window->SetNotice(QString());
        }
    }
    ShowWindowIfDue();
}

void CBusyState::SetStatusText(const QString& text)
{
    m_status = text;
    // Single exchanges are named by the status text set just before them.
    if (m_depth > 0 && m_total == 0) {
        m_activity = text;
        if (m_window) {
            m_window->SetActivity(text);
        }
    }
}

void CBusyState::SetNotice(const QString& text)
{
    if (m_stop) {
        return;  // "stopping" stays up until the work is over
    }
    m_notice = text;
    if (m_window) {
        m_window->SetNotice(text);
    }
}

void CBusyState::OnIdle()
{
    if (m_depth == 0) {
        return;
    }
    ShowWindowIfDue();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CBusyState::RequestStop()
{
    if (m_depth == 0 || m_stop) {
        return;
    }
    m_stop = true;
    if (m_window) {
        m_window->ShowStopping(QString::fromUtf8(LoadString(IDS_STOPPING)));
    }
}

void CBusyState::ShowWindowIfDue()
{
    if (m_depth == 0 || m_shown || m_since.elapsed() < SHOW_AFTER_MS) {
        return;
    }
    // Made once and kept: building it costs the interface thread more than a wait's slice.
    // It has no parent, so it can stand over whichever window the operator worked in.
    if (!m_window) {
        m_window = new CProgressWnd;
        m_window->SetOnCancel([this] { RequestStop(); });
    }
    m_window->Reset();
    m_window->SetHeading(m_heading);
    m_window->SetActivity(m_activity);
    m_window->SetStep(m_step, m_total);
    m_window->SetNotice(m_notice);
    if (m_stop) {
        m_window->ShowStopping(QString::fromUtf8(LoadString(IDS_STOPPING)));
    }
    if (QWidget* over = QApplication::activeWindow(); over != nullptr && over != m_window) {
        m_window->adjustSize();
        m_window->move(over->frameGeometry().center() - m_window->rect().center());
    }
    m_shown = true;
    m_window->show();
    // Shown again, a window keeps its old place in the stacking order where no window manager
    // raises it: under every window made since.
    m_window->raise();
}

bool CBusyState::AcceptsInput(QObject* watched, QEvent::Type type) const
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) {
        // The window-system objects pass events on to their widgets, where they are judged;
        // a key sequence, though, goes straight to its action (Ctrl+R would start a second
        // read), and the progress window has none.
        return type != QEvent::Shortcut;
    }
    if (widget->property(kAcceptsInputWhileBusy).toBool()) {
        return true;
    }
    QWidget* window = widget->window();
    // The progress window, and a message box the work puts up (an error), take input.
    return (m_shown && m_window && window == m_window) ||
           qobject_cast<QMessageBox*>(window) != nullptr;
}

bool CBusyState::eventFilter(QObject* watched, QEvent* event)
{
    if (!IsInput(event->type()) || AcceptsInput(watched, event->type())) {
        return false;
    }
    // Only the operator's close box is held off; the program may still close its windows.
    if (event->type() == QEvent::Close && !event->spontaneous()) {
        return false;
    }
    // Swallowed, not postponed: a click made while the camera was busy must not act later.
    event->ignore();
    return true;
}
