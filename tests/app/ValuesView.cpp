/*
 * Builds a read-only table with one row per parameter, holding its index, name and value, and
 * fills the view edge to edge with it. Names are read once at construction. OnUpdate refills only
 * the value column, using the value items the constructor created for every row.
 */
#include "app/ValuesView.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/AppDocument.h"

CValuesView::CValuesView(CAppDocument& document, QWidget* parent) : CView(document, parent)
{
    // Columns are index, name and value, with PARAM_COUNT rows created up front.
    m_table = new QTableWidget(PARAM_COUNT, 3, this);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("No."), QStringLiteral("Parameter"), QStringLiteral("Value")});
    m_table->setAccessibleName(QStringLiteral("Camera parameters"));
    m_table->verticalHeader()->setVisible(false);
    // Each row is the view's text height plus 6 pixels.
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only the name column stretches, so the index and value columns keep their own widths.
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int i = 0; i < PARAM_COUNT; ++i) {
        auto* index = new QTableWidgetItem(QString::number(i));
        index->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_table->setItem(i, 0, index);
        m_table->setItem(
            i, 1, new QTableWidgetItem(QString::fromStdString(document.Data().GetParamName(i))));
        auto* value = new QTableWidgetItem;
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_table->setItem(i, 2, value);
    }
    m_table->resizeColumnToContents(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
}

void CValuesView::OnUpdate()
{
    for (int i = 0; i < PARAM_COUNT; ++i) {
        // item(i, 2) cannot be null here because the constructor filled every row's value cell.
        m_table->item(i, 2)->setText(QString::number(GetDocument().Data().GetValue(i, 0)));
    }
}
