/*
 * Builds the dialog that lists the parameters whose values differ between the panel and a settings
 * file. The constructor asks DifferingRows for the differing parameter indexes. It fills one
 * read-only table row per index with the index, the row name, and both values as SettingsValueText
 * renders them. A summary line sits above the table. With no differences the table is hidden and
 * the window is made smaller.
 */
#include "app/CompareDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Strings.h"
#include "model/SettingsText.h"

CCompareDlg::CCompareDlg(const QString& fileName, const SettingsValues& panel,
                         const SettingsValues& file, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(LoadQString(IDS_COMPARE_TITLE).arg(fileName));
    // Each entry is a parameter index into both panel and file.
    const std::vector<int> rows = DifferingRows(panel, file);

    m_summary = new QLabel(
        rows.empty()
            ? LoadQString(IDS_COMPARE_NONE)
            : LoadQString(IDS_COMPARE_SOME).arg(fileName).arg(static_cast<int>(rows.size())),
        this);
    m_summary->setObjectName(QStringLiteral("summary"));
    // The summary contains the file name, so plain text keeps any markup characters in that name
    // literal.
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);

    m_list = new QTableWidget(static_cast<int>(rows.size()), COLUMNS, this);
    m_list->setObjectName(QStringLiteral("differences"));
    m_list->setAccessibleName(LoadQString(IDS_COMPARE_LIST_NAME));
    m_list->setHorizontalHeaderLabels({LoadQString(IDS_COMPARE_COL_INDEX),
                                       LoadQString(IDS_COMPARE_COL_NAME),
                                       LoadQString(IDS_COMPARE_COL_PANEL), fileName});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->verticalHeader()->hide();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        // r is the table row and i the parameter index. For example, with rows {3, 17}, table row
        // 1 shows parameter 17.
        const int i = rows[static_cast<size_t>(r)];
        const QString texts[COLUMNS] = {
            QString::number(i), QString::fromStdString(SettingsRowName(i)),
            QString::fromStdString(SettingsValueText(i, panel[static_cast<size_t>(i)])),
            QString::fromStdString(SettingsValueText(i, file[static_cast<size_t>(i)]))};
        for (int c = 0; c < COLUMNS; ++c) {
            m_list->setItem(r, c, new QTableWidgetItem(texts[c]));
        }
    }
    m_list->resizeColumnsToContents();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setVisible(!rows.empty());
    // Makes the summary label the list's buddy, so a mnemonic in the summary moves focus to the
    // list.
    m_summary->setBuddy(m_list);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close is the box's only button and emits rejected, so closing ends the dialog with reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    // The small size fits the one-line "none" summary. The larger size leaves room for the table.
    resize(rows.empty() ? QSize(320, 100) : QSize(560, 360));
}
