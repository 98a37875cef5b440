#pragma once

#include <QDialog>
#include <QString>
#include <string>

#include "tools/FactoryCheck.h"

class QLabel;
class QPushButton;

// The verdict of CHECK: "OK" or "NG" in very large coloured letters, titled "Check" or with
// the differing parameters. Modal; CLOSE, Enter, Escape and the close box end it.
class CCheckResultDlg : public QDialog {
public:
    // Static 1166: the verdict text.
    static constexpr int ID_RESULT = 1166;

    // The window is centred on `parent` (the main window) when it has one.
    explicit CCheckResultDlg(QWidget* parent = nullptr);

    // Text, title, the text's font height (a positive height is the characters' cell height
    // in pixels, a negative one their em height) and its colour.
    void SetResult(const std::string& text, const std::string& caption, int fontHeight, int red,
                   int green, int blue);
    void SetResult(const CheckVerdict& verdict);

    QLabel* ResultLabel() const { return m_result; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Layout();
    void ApplyResult();

    QString m_text;
    QString m_caption;
    int m_fontHeight = -13;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    QLabel* m_result = nullptr;
    QPushButton* m_close = nullptr;
};

// Shows the verdict modally over a window.
class CCheckResultWindow : public CCheckVerdictWindow {
public:
    explicit CCheckResultWindow(QWidget* parent) : m_parent(parent) {}
    void ShowVerdict(const CheckVerdict& verdict) override;

private:
    QWidget* m_parent;
};
