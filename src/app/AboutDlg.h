#pragma once

#include <QDialog>

// The About box: the program's icon, name and version, and an OK button.
class CAboutDlg : public QDialog {
public:
    enum { IDD = 100 };

    explicit CAboutDlg(QWidget* parent = nullptr);
};
