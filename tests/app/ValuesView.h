#pragma once

#include "app/View.h"

class QTableWidget;

// A plain view of the settings object: one row per camera parameter with its name and stored
// value. It stands in the main frame until the control panel takes its place.
class CValuesView : public CView {
public:
    explicit CValuesView(CAppDocument& document, QWidget* parent = nullptr);

    void OnUpdate() override;

    QTableWidget* Table() const { return m_table; }

private:
    QTableWidget* m_table = nullptr;
};
