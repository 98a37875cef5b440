/*
 * Shows the camera link's traffic in a dock window. While open, the window is the port's trace
 * callback: each traced byte run goes, with a time since construction, into a decoder that hands
 * back one LineEntry per line. New lines go to the table model, or into a held queue while paused,
 * and that queue is replayed in order on resume. The model keeps a bounded log plus the ascending
 * sequence numbers that pass the Show filter, and the table shows only those. A timer polls the
 * decoder so that timeouts appear while the line is quiet, and the copy, save and status texts
 * read the selected or shown rows.
 */
#include "app/LineMonitor.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <vector>

#include "app/Strings.h"
#include "link/CommPort.h"
#include "link/UserInterface.h"
#include "link/platform/Clock.h"
#include "model/CameraData.h"
#include "model/FileAccess.h"
#include "model/ParamTable.h"
#include "resources/StringTable.h"

namespace {

constexpr int kColumns = 4;
// Captions are in column order. data() maps columns 0 to 2 to time, direction and bytes, and any
// later column to the decoded meaning.
constexpr unsigned kColumnTitles[kColumns] = {IDS_LM_COL_TIME, IDS_LM_COL_DIRECTION,
                                              IDS_LM_COL_BYTES, IDS_LM_COL_MEANING};
// Waits that ran out are reported this often while the link is quiet.
constexpr int kPollMs = 250;

QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

// The Show list's parameter entries: one per register, named by its first row.
std::vector<int> FilterRows()
{
    std::vector<int> rows;
    for (int i = 0; i < PARAM_COUNT; ++i) {
        // Rows sharing a register all map to the same first row, so keeping only rows that are
        // their own first row lists each register once.
        if (LineFirstParamRow(i) == i) {
            rows.push_back(i);
        }
    }
    return rows;
}

}  // namespace

// The log as a table: the lines the filter lets through, oldest first.
class CLineMonitorModel : public QAbstractTableModel {
public:
    // The open time is kept only to turn a line's atMs into the wall-clock time shown in the first
    // column's tooltip.
    CLineMonitorModel(const QDateTime& openedAt, QObject* parent)
        : QAbstractTableModel(parent), m_openedAt(openedAt)
    {
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // The table is flat: no index has child rows.
        return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
    }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : kColumns;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < kColumns) {
            return LoadQString(kColumnTitles[section]);
        }
        return {};
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Guards against rows that vanished between a view's request and this call, since Line()
        // indexes m_shown unchecked.
        if (!index.isValid() || index.row() >= rowCount({})) {
            return {};
        }
        const LineEntry& e = Line(index.row());
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                switch (index.column()) {
                    case 0:
                        return Text(FormatLineTime(e.atMs)).trimmed();
                    case 1:
                        return e.sent ? QStringLiteral("host>") : QStringLiteral("cam>");
                    case 2:
                        return e.bytes.empty() ? QStringLiteral("(nothing)") : Text(e.bytes);
                    default:
                        return Text(FormatLineDecoded(e));
                }
            case Qt::ToolTipRole:
                if (index.column() == 0) {
                    // atMs counts from the monitor's construction, as does m_openedAt. A line at
                    // atMs 1500 from a monitor built at 10:00:00.000 therefore shows 10:00:01.500.
                    const QDateTime at = m_openedAt.addMSecs(static_cast<qint64>(e.atMs));
                    return Text(FormatString(
                        LoadString(IDS_LM_WALL_CLOCK),
                        {std::to_string(e.atMs),
                         at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toStdString()}));
                }
                // The meaning column can be cut off in its stretched cell, so its tooltip carries
                // the full decoded text.
                return index.column() == 3 ? Text(FormatLineDecoded(e)) : QVariant();
            case Qt::BackgroundRole:
                // Error lines get a light red background and dark red text. The icon below gives
                // them a sign that is not colour.
                return e.error ? QVariant(QColor(0xFF, 0xDD, 0xDD)) : QVariant();
            case Qt::ForegroundRole:
                return e.error ? QVariant(QColor(0x90, 0x00, 0x00)) : QVariant();
            case Qt::DecorationRole:
                // Beside the "error:" text, so an error does not rest on colour alone.
                if (e.error && index.column() == 3) {
                    return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
                }
                return {};
            default:
                return {};
        }
    }

    // Maps a table row to its log entry through m_shown. The row must be below rowCount, since
    // there is no bounds check.
    const LineEntry& Line(int row) const { return m_log.BySeq(m_shown[static_cast<size_t>(row)]); }
    size_t Total() const { return m_log.Size(); }

    void Append(const LineEntry& line)
    {
        std::vector<uint64_t> named;
        // Adding may push the oldest lines out of the bounded log. Add also fills named with the
        // sequence numbers of earlier lines it has just tied to a parameter.
        m_log.Add(line, &named);
        // Lines that fell out of the log leave the table.
        const auto kept = std::lower_bound(m_shown.begin(), m_shown.end(), m_log.FirstSeq());
        if (kept != m_shown.begin()) {
            beginRemoveRows({}, 0, static_cast<int>(kept - m_shown.begin()) - 1);
            m_shown.erase(m_shown.begin(), kept);
            endRemoveRows();
        }
        // Earlier lines of the exchange that now name its parameter may pass the filter now.
        for (const uint64_t seq : named) {
            const auto at = std::lower_bound(m_shown.begin(), m_shown.end(), seq);
            // Skips a line already in the table, which would otherwise appear twice, and a line
            // that still fails the filter.
            if ((at != m_shown.end() && *at == seq) || !m_filter.Matches(m_log.BySeq(seq))) {
                continue;
            }
            // The lower_bound position keeps m_shown ascending, so a line that newly passes lands
            // among the shown rows in time order.
            const int row = static_cast<int>(at - m_shown.begin());
            beginInsertRows({}, row, row);
            m_shown.insert(at, seq);
            endInsertRows();
        }
        // The line just added is the log's newest, numbered EndSeq - 1. When it passes the filter,
        // it always goes at the end of the table.
        const uint64_t seq = m_log.EndSeq() - 1;
        if (m_filter.Matches(m_log.BySeq(seq))) {
            const int row = static_cast<int>(m_shown.size());
            beginInsertRows({}, row, row);
            m_shown.push_back(seq);
            endInsertRows();
        }
    }

    void SetFilter(const LineFilter& filter)
    {
        // The whole shown list is rebuilt from every line still in the log, so views get a reset
        // rather than row-by-row signals.
        beginResetModel();
        m_filter = filter;
        m_shown.clear();
        for (uint64_t seq = m_log.FirstSeq(); seq < m_log.EndSeq(); ++seq) {
            if (m_filter.Matches(m_log.BySeq(seq))) {
                m_shown.push_back(seq);
            }
        }
        endResetModel();
    }

    void Clear()
    {
        beginResetModel();
        // The log is emptied as well, so the status total drops to zero along with the shown rows.
        m_log.Clear();
        m_shown.clear();
        endResetModel();
    }

private:
    QDateTime m_openedAt;
    CLineLog m_log;
    LineFilter m_filter;
    std::vector<uint64_t> m_shown;  // sequence numbers, ascending
};

CLineMonitor::CLineMonitor(CCommPort& port, QWidget* parent)
    : QDockWidget(LoadQString(IDS_LINE_MONITOR_TITLE), parent),
      m_port(port),
      m_decoder([this](const LineEntry& line) {
          // While paused, lines queue instead of reaching the table. The queue is capped at the
          // log's capacity by dropping the oldest, so it never holds more than the log could keep
          // after resume.
          if (m_paused) {
              m_held.push_back(line);
              if (m_held.size() > CLineLog::CAPACITY) {
                  m_held.pop_front();
              }
              UpdateStatus();
          } else {
              AddLine(line);
          }
      }),
      m_start(port.GetLineClock().NowMs()),
      m_openedAt(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("lineMonitor"));
    setAccessibleName(windowTitle());
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    auto* row = new QHBoxLayout;
    column->addLayout(row);

    // Builds one toolbar button. Its accessible name drops the mnemonic "&" and any "...", and
    // autoDefault is off so Enter in the dock does not press it.
    auto button = [&](unsigned text, unsigned tip) {
        auto* b = new QPushButton(LoadQString(text), body);
        const QString name =
            LoadQString(text).remove(QLatin1Char('&')).remove(QStringLiteral("..."));
        b->setAccessibleName(name);
        b->setToolTip(LoadQString(tip));
        b->setAccessibleDescription(LoadQString(tip));
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    m_pause = button(IDS_LM_PAUSE, IDS_LM_PAUSE_TIP);
    m_pause->setCheckable(true);
    connect(m_pause, &QPushButton::toggled, this, [this](bool on) { SetPaused(on); });
    QPushButton* clear = button(IDS_LM_CLEAR, IDS_LM_CLEAR_TIP);
    connect(clear, &QPushButton::clicked, this, [this] { Clear(); });
    QPushButton* copy = button(IDS_LM_COPY, IDS_LM_COPY_TIP);
    connect(copy, &QPushButton::clicked, this, [this] { CopySelection(); });
    QPushButton* save = button(IDS_LM_SAVE, IDS_LM_SAVE_TIP);
    connect(save, &QPushButton::clicked, this, [this] { OnSaveAsText(); });

    auto* showLabel = new QLabel(LoadQString(IDS_LM_SHOW), body);
    m_show = new QComboBox(body);
    showLabel->setBuddy(m_show);
    m_show->setAccessibleName(
        LoadQString(IDS_LM_SHOW).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
    m_show->setToolTip(LoadQString(IDS_LM_SHOW_TIP));
    m_show->setAccessibleDescription(LoadQString(IDS_LM_SHOW_TIP));
    // The first two entries carry -1 as data. Parameter entries carry their parameter-table row,
    // which SetFilterIndex and FilterIndexOfParam read back.
    m_show->addItem(LoadQString(IDS_LM_SHOW_ALL), -1);
    m_show->addItem(LoadQString(IDS_LM_SHOW_ERRORS), -1);
    for (const int r : FilterRows()) {
        const ParamDef& p = g_paramTable[r];
        // Named with the register, since some names stand for more than one.
        const std::string where =
            LineAreaName(p.writeCode) + " " +
            QStringLiteral("%1").arg(p.address, 2, 16, QLatin1Char('0')).toUpper().toStdString();
        m_show->addItem(
            Text(FormatString(LoadString(IDS_LM_SHOW_PARAM), {LoadString(p.nameId), where})), r);
    }
    connect(m_show, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetFilterIndex(index); });
    row->addStretch(1);
    row->addWidget(showLabel);
    row->addWidget(m_show);

    m_model = new CLineMonitorModel(m_openedAt, this);
    m_table = new QTableView(body);
    m_table->setModel(m_model);
    m_table->setAccessibleName(LoadQString(IDS_LM_TABLE_NAME));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setTabKeyNavigation(false);  // Tab leaves the table, as everywhere else
    m_table->verticalHeader()->hide();
    // Fixed row heights and column widths: sizing to contents would read all 10 000 lines.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is the font's height plus 4 pixels of padding.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    const QFontMetrics metrics = m_table->fontMetrics();
    // Wide enough for the longest entry and for the column's own caption.
    const auto width = [&](int section, const QString& longest, int margin) {
        const QString caption = m_model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        const QFontMetrics header = m_table->horizontalHeader()->fontMetrics();
        m_table->setColumnWidth(section, std::max(metrics.horizontalAdvance(longest),
                                                  header.horizontalAdvance(caption)) +
                                             margin);
    };
    width(0, QStringLiteral("99999.999"), 16);
    width(1, QStringLiteral("host>"), 16);
    width(2, QStringLiteral("STX 01FF0108640000 ETX 1A"), 24);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Lets eventFilter catch the Copy key in the table before the main window's shortcut does.
    m_table->installEventFilter(this);
    column->addWidget(m_table, 1);

    m_status = new QLabel(body);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAccessibleName(LoadQString(IDS_LM_STATUS_NAME));
    column->addWidget(m_status);

    setWidget(body);
    // The main frame calls setFocus on the dock, and the proxy sends that focus to the table.
    setFocusProxy(m_table);

    // Keep the newest line in view while the view is at its end.
    auto follow = std::make_shared<bool>(true);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this, follow] {
        const QScrollBar* bar = m_table->verticalScrollBar();
        *follow = bar->value() == bar->maximum();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this, follow] {
        if (*follow) {
            m_table->scrollToBottom();
        }
        UpdateStatus();
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateStatus(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { UpdateStatus(); });

    // The timer runs only while open: Open starts it and closeEvent stops it.
    m_poll = new QTimer(this);
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, [this] { Poll(); });
    UpdateStatus();
}

CLineMonitor::~CLineMonitor()
{
    // The trace callback captures this, so it is removed when the monitor is destroyed while still
    // listening.
    if (m_open) {
        m_port.SetTrace(nullptr);
    }
}

uint64_t CLineMonitor::Now()
{
    const uint64_t now = m_port.GetLineClock().NowMs();
    // A clock reading at or before the start gives 0, so the unsigned subtraction cannot wrap.
    return now > m_start ? now - m_start : 0;
}

void CLineMonitor::Open()
{
    if (!m_open) {
        m_open = true;
        m_decoder.Reset();  // what it saw before it was closed is no part of what comes now
        // The callback stays installed until closeEvent or the destructor clears it.
        m_port.SetTrace(
            [this](bool sent, const uint8_t* bytes, int count) { OnTrace(sent, bytes, count); });
        m_poll->start();
    }
    // Showing and raising happen on every call, so calling Open while already open just brings the
    // window forward.
    show();
    raise();
}

void CLineMonitor::closeEvent(QCloseEvent* event)
{
    if (m_open) {
        m_port.SetTrace(nullptr);
        m_open = false;
        m_poll->stop();
        // Tells the decoder the line ended now, so it can close off what it was in the middle of.
        // Any line it emits goes through the usual callback, into the table or the held queue.
        m_decoder.Finish(Now());
    }
    QDockWidget::closeEvent(event);
}

void CLineMonitor::OnTrace(bool sent, const uint8_t* bytes, int count)
{
    // Runs with a zero or negative count are dropped before the count is cast to size_t.
    if (count > 0) {
        m_decoder.Feed(Now(), sent, bytes, static_cast<size_t>(count));
    }
}

void CLineMonitor::Poll()
{
    // Passes the current time so the decoder can report waits that ran out although no bytes came.
    m_decoder.Poll(Now());
}

void CLineMonitor::AddLine(const LineEntry& line)
{
    m_model->Append(line);
}

void CLineMonitor::SetPaused(bool paused)
{
    // A direct call first sets the button, and toggled then re-enters with matching states. This
    // keeps the button and m_paused in step whichever way the change started.
    if (m_pause->isChecked() != paused) {
        m_pause->setChecked(paused);  // comes back here through toggled
        return;
    }
    m_paused = paused;
    if (!paused) {
        // Held lines are moved out before replay, so the queue is already empty while they go to
        // the table oldest first.
        std::deque<LineEntry> held;
        held.swap(m_held);
        for (const LineEntry& line : held) {
            AddLine(line);
        }
    }
    UpdateStatus();
}

void CLineMonitor::Clear()
{
    // The held queue is cleared too, so resuming after Clear brings back no lines from before it.
    m_held.clear();
    m_model->Clear();
}

void CLineMonitor::SetFilterIndex(int index)
{
    if (m_show->currentIndex() != index) {
        // As in SetPaused, the combo box is set first and its signal re-enters, so the shown entry
        // and the filter agree.
        m_show->setCurrentIndex(index);  // comes back here through currentIndexChanged
        return;
    }
    LineFilter filter;
    // Index 0 keeps the default-constructed filter.
    if (index == 1) {
        filter.kind = LineFilter::Kind::Errors;
    } else if (index > 1) {
        filter.kind = LineFilter::Kind::Param;
        // The parameter row comes back from the entry's item data set in the constructor.
        filter.param = m_show->itemData(index).toInt();
    }
    m_model->SetFilter(filter);
}

int CLineMonitor::FilterIndexOfParam(int row) const
{
    // Entries store a register's first row, so the row is mapped to that first. A negative result
    // gives -1, as does findData when no entry matches.
    const int first = LineFirstParamRow(row);
    return first < 0 ? -1 : m_show->findData(first);
}

QString CLineMonitor::SelectedText() const
{
    // selectedRows() follows the order of selection. Sorting by row puts the copied text in time
    // order.
    QList<QModelIndex> rows = m_table->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QString text;
    for (const QModelIndex& r : rows) {
        text += Text(FormatLineEntry(m_model->Line(r.row()))) + QLatin1Char('\n');
    }
    return text;
}

QString CLineMonitor::ShownText() const
{
    QString text;
    for (int r = 0; r < m_model->rowCount({}); ++r) {
        text += Text(FormatLineEntry(m_model->Line(r))) + QLatin1Char('\n');
    }
    return text;
}

void CLineMonitor::CopySelection()
{
    const QString text = SelectedText();
    if (!text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
}

bool CLineMonitor::SaveText(const QString& path, QString& error) const
{
    // The shown lines are written as UTF-8. The path is converted with the file system's encoding,
    // and on failure the writer's reason is passed to the caller.
    const QByteArray text = ShownText().toUtf8();
    std::string why;
    if (!WriteFileSafely(QFile::encodeName(path).toStdString(),
                         std::vector<uint8_t>(text.begin(), text.end()), why)) {
        error = Text(why);
        return false;
    }
    return true;
}

void CLineMonitor::OnSaveAsText()
{
    const QString path = QFileDialog::getSaveFileName(this, LoadQString(IDS_LM_SAVE_TITLE),
                                                      QStringLiteral("line-monitor.txt"),
                                                      LoadQString(IDS_LM_SAVE_FILTER));
    // An empty path means the dialog was cancelled, so nothing is written.
    if (path.isEmpty()) {
        return;
    }
    QString error;
    if (!SaveText(path, error)) {
        // A failed save is reported through the core's message box, with the writer's reason
        // filled into the text.
        TheUserInterface().MessageBox(
            FormatString(LoadString(IDS_LM_SAVE_FAILED), {error.toStdString()}), AppTitle(),
            CUserInterface::Icon::Exclamation, CUserInterface::Buttons::Ok);
    }
}

bool CLineMonitor::eventFilter(QObject* watched, QEvent* event)
{
    // Copy in the table copies lines; the main window's own Copy key would take it otherwise.
    if (watched == m_table &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        // The ShortcutOverride is accepted so the window's Copy shortcut stays idle. The copy runs
        // only on the KeyPress that follows, so one key press copies once.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                CopySelection();
            }
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

void CLineMonitor::UpdateStatus()
{
    QString text;
    // While paused, the status shows the number of held lines. Otherwise it shows the rows shown
    // and the log's total.
    if (m_paused) {
        text = Text(FormatString(LoadString(IDS_LM_HELD), {std::to_string(m_held.size())}));
    } else {
        text = Text(FormatString(LoadString(IDS_LM_COUNT), {std::to_string(m_model->rowCount({})),
                                                            std::to_string(m_model->Total())}));
    }
    // The label is set only when the text differs, so repeated calls with the same counts leave it
    // untouched.
    if (m_status->text() != text) {
        m_status->setText(text);
    }
}
