#pragma once

#include <QDialog>

#include "model/SettingsFile.h"

class QLabel;
class QTableWidget;

// File > Compare with File...: the parameters whose values differ between the panel and a
// settings file, by name with both values as numbers and as the panel shows them; "No
// differences" when there are none.
class CCompareDlg : public QDialog {
public:
    // Columns of the list.
    enum { COL_INDEX, COL_NAME, COL_PANEL, COL_FILE, COLUMNS };

    CCompareDlg(const QString& fileName, const SettingsValues& panel, const SettingsValues& file,
                QWidget* parent = nullptr);

    QLabel* Summary() const { return m_summary; }
    QTableWidget* Differences() const { return m_list; }

private:
    QLabel* m_summary = nullptr;
    QTableWidget* m_list = nullptr;
};
