#pragma once

#include <QDialog>
#include <map>
#include <memory>

#include "tools/CommandMenu.h"

class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Command Menu": the register editor's window. Mode, area and page radios, 32 rows of address,
// data, W and R, and the two all-data buttons; what they do is CCommandMenu's. Modeless;
// Enter, Esc and the close box hide it, and the document builds a new one next time.
class CCommandMenuDlg : public QDialog, private CCommandMenuWindow {
public:
    CCommandMenuDlg(CCommandMenuCamera& camera, QWidget* parent = nullptr);

    // Sends the release message and starts from TG, page 00-1F, FPGA.
    void Open() { m_editor.Open(); }

    QWidget* GetDlgItem(int id) const;
    CCommandMenu& Editor() { return m_editor; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::string GetEditText(int id) override;
    void SetEditText(int id, const std::string& text) override;
    bool IsChecked(int radioId) override;
    void CheckRadio(int radioId) override;
    void ShowMessage(const std::string& text) override;

    QAbstractButton* AddRadio(QGroupBox* box, QButtonGroup* group, int id, const QString& caption,
                              const QString& name);
    QPushButton* AddButton(QWidget* parent, int id, const QString& caption, const QString& name);
    void Layout();

    CCommandMenu m_editor;
    std::map<int, QWidget*> m_controls;  // by control id
    QGroupBox* m_modeBox = nullptr;
    QGroupBox* m_areaBox = nullptr;
    QGroupBox* m_pageBox = nullptr;
    QGroupBox* m_allBox = nullptr;
    QLabel* m_columnLabels[4] = {};
};

// The window over the settings object's link, owning its adapter, opened (release message
// sent) and ready to show.
QDialog* MakeCommandMenuDlg(CCameraData& data, QWidget* parent);
