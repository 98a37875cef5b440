#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress window of long camera work: what is being done, how far it got, a notice when
// the camera does not answer, and Cancel (Esc too). It never closes itself on Cancel: the
// work stops at its next safe point and then takes the window away.
class CProgressWnd : public QDialog {
public:
    explicit CProgressWnd(QWidget* parent = nullptr);

    // Back to the start for the next piece of work: Cancel usable, no notice.
    void Reset();
    void SetHeading(const QString& text);
    void SetActivity(const QString& text);
    // step of total; a total of 0 shows a busy bar without a count.
    void SetStep(int step, int total);
    void SetNotice(const QString& text);
    // Cancel was pressed: the button stays down and the notice says what happens now.
    void ShowStopping(const QString& text);

    QString Heading() const;
    QString Activity() const;
    QString Notice() const;
    QProgressBar* Bar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }

    // Called when the operator asks to stop (Cancel, Esc, the close box).
    void SetOnCancel(std::function<void()> onCancel) { m_onCancel = std::move(onCancel); }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_heading;
    QLabel* m_activity;
    QLabel* m_notice;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    std::function<void()> m_onCancel;
};
