#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

class CProgressWnd;
class QWidget;

// The desktop program's state while the camera link works. The work runs on the interface
// thread as it always has; while the link waits for the camera, pending events are processed,
// so windows repaint and timers run, but input reaches only the progress window (and a message
// box the work itself puts up): the operator cannot start a second exchange. Work that lasts
// longer than SHOW_AFTER_MS shows the progress window, with Cancel.
class CBusyState : public QObject {
public:
    CBusyState();
    ~CBusyState() override;
    CBusyState(const CBusyState&) = delete;
    CBusyState& operator=(const CBusyState&) = delete;

    // Camera work begins and ends; jobs enclose their exchanges, so calls nest.
    void Enter();
    void Leave();
    bool IsBusy() const { return m_depth > 0; }

    // What the window shows. A job sets a heading and steps; single exchanges show the status
    // text set before them.
    void SetJobHeading(const QString& text);
    void SetStep(int step, int total, const QString& text);
    void SetStatusText(const QString& text);
    void SetNotice(const QString& text);

    // While the link waits: shows the window once it is due and processes pending events.
    void OnIdle();

    // Cancel: the link ends retries after the attempt in progress, jobs stop between steps.
    void RequestStop();
    bool StopRequested() const { return m_stop; }

    // The window while it is shown (tests).
    CProgressWnd* Window() const;

    // A control that keeps taking input while the camera works, because all it does is stop
    // or end work under way (a measurement cycle's start button, a tool's CLOSE): its handler
    // must never start an exchange itself.
    static void AcceptInputWhileBusy(QWidget* widget);

    static constexpr int SHOW_AFTER_MS = 300;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowWindowIfDue();
    bool AcceptsInput(QObject* watched, QEvent::Type type) const;

    int m_depth = 0;
    bool m_shown = false;
    bool m_stop = false;
    QElapsedTimer m_since;
    QString m_heading;
    QString m_activity;
    QString m_status;
    QString m_notice;
    int m_step = 0;
    int m_total = 0;
    QPointer<CProgressWnd> m_window;
};
