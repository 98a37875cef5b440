#pragma once

#include <QDialog>
#include <QString>

#include "tools/AwcWait.h"

class QLabel;
class QPushButton;
class QTimer;

// The "AWC SETUP" window: blinks "WAIT." while an automatic white balance runs in the camera,
// shows "OK" when the camera is done and closes itself three seconds later. Modeless; the
// panel owns one for its whole life and uses it for every run.
class CAwcWaitDlg : public QDialog, private CAwcWaitWindow {
public:
    // Static 1153: the comment the wait puts up.
    static constexpr int ID_COMMENT = 1153;

    explicit CAwcWaitDlg(CAwcCamera& camera, QWidget* parent = nullptr);

    // Puts "WAIT." up and starts the blinking, without showing the window or polling.
    void Reset() { m_wait.StartBlinking(); }
    // A run has been started in the camera: show the window and poll until it is over.
    void Start() { m_wait.Start(); }

    QString CommentText() const;
    CAwcWait::State GetState() const { return m_wait.GetState(); }
    bool IsTimerActive(int id) const;

    // CLOSE, Escape and the close box hide the window; a run goes on behind it.
    void accept() override { m_wait.OnCloseRequest(); }
    void reject() override { m_wait.OnCloseRequest(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void StartTimer(int id, int periodMs) override;
    void StopTimer(int id) override;
    void SetComment(const std::string& text) override;
    void ShowWindow() override;
    void HideWindow() override;

    QTimer* Timer(int id) const;
    void Layout();

    CAwcWait m_wait;
    QLabel* m_title = nullptr;
    QLabel* m_comment = nullptr;
    QPushButton* m_close = nullptr;
    QTimer* m_pollTimer = nullptr;
    QTimer* m_closeTimer = nullptr;
    QTimer* m_blinkTimer = nullptr;
};
