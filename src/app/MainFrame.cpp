#include "app/MainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <initializer_list>

#include "app/AppDocument.h"
#include "app/GuiUserInterface.h"
#include "app/LineMonitor.h"
#include "app/RecentFileList.h"
#include "app/Resources.h"
#include "app/Strings.h"
#include "app/TalvoApp.h"
#include "app/View.h"
#include "link/CommError.h"
#include "model/Connection.h"
#include "resources/StringTable.h"

namespace {

// The status-bar prompt of a command: its string up to the first "\n".
QString Prompt(int id)
{
    return LoadQString(static_cast<unsigned>(id)).section(QLatin1Char('\n'), 0, 0);
}

bool IsRecentFileCommand(int id)
{
    return id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + RECENT_FILE_COUNT;
}

QString FormatQString(unsigned id, const QString& arg)
{
    return QString::fromStdString(FormatString(LoadString(id), {arg.toStdString()}));
}

// A pane's text in the warning colour, or in the status bar's own again.
void ShowAsWarning(QLabel* pane, bool warning)
{
    if (warning) {
        QPalette palette;
        palette.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
        pane->setPalette(palette);
    } else {
        pane->setPalette(QPalette());  // nothing of its own: the status bar's colours
    }
}

// At least as wide as the widest of the texts, so the bar does not shift when they change.
void FitWidth(QLabel* pane, std::initializer_list<QString> texts)
{
    int widest = 0;
    for (const QString& text : texts) {
        widest = std::max(widest, pane->fontMetrics().horizontalAdvance(text));
    }
    const int margins = 2 * (pane->frameWidth() + pane->fontMetrics().averageCharWidth());
    pane->setMinimumWidth(widest + margins);
}

// The error code of a camera that did not answer in time ("Communication time out detected.").
constexpr int TIME_OUT_ERROR = 5;

}  // namespace

CMainFrame::CMainFrame(CTalvoApp& app, CAppDocument& document, bool serviceConfiguration)
    : m_app(app), m_document(document)
{
    CreateMenu();
    CreateAccelerators();
    CreateStatusBar();
    // The title is the program's name alone, whatever file is open.
    setWindowTitle(LoadQString(IDR_MAINFRAME).section(QLatin1Char('\n'), 0, 0));
    resize(960, 630);

    if (!serviceConfiguration) {
        RemoveServiceCommands();
    }
    m_document.SetParentWindow(this);
    OnUpdateValuesIndicator();
}

CMainFrame::~CMainFrame()
{
    if (m_view != nullptr) {
        m_document.RemoveView(m_view);
    }
    m_document.SetParentWindow(nullptr);
}

// ---- Creation --------------------------------------------------------------------------

void CMainFrame::CreateMenu()
{
    QMenu* menu = nullptr;
    for (const MenuLine& line : MainMenuResource()) {
        switch (line.kind) {
            case MenuLine::Popup:
                menu = menuBar()->addMenu(QString::fromLatin1(line.text));
                connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
                break;
            case MenuLine::Item: {
                QAction* item = menu->addAction(QString::fromLatin1(line.text));
                const int id = line.id;
                item->setData(id);
                item->setStatusTip(Prompt(id));
                connect(item, &QAction::triggered, this, [this, id] { OnCommand(id); });
                m_menuItems[id] = item;
                if (id == ID_FILE_MRU_FILE1) {
                    m_recentFilePlaceholder = item;
                    m_recentFilePlaceholderText = item->text();
                }
                break;
            }
            case MenuLine::Separator:
                menu->addSeparator();
                break;
            case MenuLine::EndPopup:
                menu = nullptr;
                break;
        }
    }
}

void CMainFrame::CreateAccelerators()
{
    for (const AccelEntry& entry : AcceleratorResource()) {
        auto* key = new QAction(this);
        key->setShortcut(QKeySequence(QString::fromLatin1(entry.key), QKeySequence::PortableText));
        key->setShortcutContext(Qt::WindowShortcut);
        const int id = entry.id;
        connect(key, &QAction::triggered, this, [this, id] { OnCommand(id); });
        addAction(key);
    }
}

void CMainFrame::CreateStatusBar()
{
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QString::number(AFX_IDW_STATUS_BAR));
    setStatusBar(bar);

    m_messagePane = new QLabel(LoadQString(IDS_READY), bar);
    m_messagePane->setObjectName(QString::number(ID_SEPARATOR));
    m_messagePane->setTextFormat(Qt::PlainText);
    m_messagePane->setAccessibleName(QStringLiteral("Status"));
    bar->addWidget(m_messagePane, 1);

    m_comPane = new QLabel(QStringLiteral(" ?"), bar);
    m_comPane->setObjectName(QString::number(ID_INDICATOR_COM));
    m_comPane->setTextFormat(Qt::PlainText);
    m_comPane->setAlignment(Qt::AlignCenter);
    m_comPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_comPane->setAccessibleName(QStringLiteral("COM port"));
    // As wide as "COM8"; a longer text such as "COM10" widens it rather than being cut.
    FitWidth(m_comPane, {LoadQString(IDS_INDICATOR_COM)});
    bar->addPermanentWidget(m_comPane);

    // Whether the values shown are the camera's. Its text says so as well as its colour.
    m_valuesPane = new QLabel(LoadQString(IDS_VALUES_NOT_READ), bar);
    m_valuesPane->setObjectName(QStringLiteral("values"));
    m_valuesPane->setTextFormat(Qt::PlainText);
    m_valuesPane->setAlignment(Qt::AlignCenter);
    m_valuesPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_valuesPane->setAccessibleName(LoadQString(IDS_VALUES_PANE_NAME));
    FitWidth(m_valuesPane, {LoadQString(IDS_VALUES_NOT_READ), LoadQString(IDS_VALUES_FROM_CAMERA)});
    bar->addPermanentWidget(m_valuesPane);
}

// The operators' menu: File, Interface with only the read and write commands, and Help.
void CMainFrame::RemoveServiceCommands()
{
    DeleteCommand(ID_MANUAL_COMMAND);
    DeleteCommand(ID_SERIAL_PORT);
    DeleteCommand(ID_COMMAND_MENU);
    // Position 2 of the second menu is now the separator that stood above the serial port.
    const QList<QAction*> menus = menuBar()->actions();
    if (menus.size() > 1 && menus[1]->menu() != nullptr) {
        QMenu* interfaceMenu = menus[1]->menu();
        if (interfaceMenu->actions().size() > 2) {
            QAction* separator = interfaceMenu->actions().at(2);
            interfaceMenu->removeAction(separator);
            delete separator;
        }
    }
    DeleteCommand(ID_ADJUST);
    if (menuBar()->actions().size() > 2) {
        QAction* special = menuBar()->actions().at(2);
        menuBar()->removeAction(special);
        delete special->menu();
    }
}

void CMainFrame::DeleteCommand(int id)
{
    const auto it = m_menuItems.find(id);
    if (it == m_menuItems.end()) {
        return;
    }
    delete it->second;  // leaves every menu it was in
    m_menuItems.erase(it);
}

// ---- Status bar --------------------------------------------------------------------------

void CMainFrame::SetStatusText(const QString& text)
{
    m_messagePane->setText(text);
    statusBar()->repaint();
}

void CMainFrame::SetStatusNote(const QString& text)
{
    m_statusNote = text;
    if (!text.isEmpty()) {
        SetStatusText(text);
    }
}

QString CMainFrame::GetStatusText() const
{
    return m_messagePane->text();
}

QString CMainFrame::GetComPaneText() const
{
    return m_comPane->text();
}

void CMainFrame::OnUpdateComIndicator()
{
    const CCameraData& camera = m_document.Data();
    const QString port = QString::fromStdString(ComIndicatorText(camera));
    // After a failed exchange the pane says so until one works again; the error text is in
    // its tooltip, since the error box that told it is gone by then.
    const int error = m_app.UserInterface().LastExchangeError();
    QString text = port;
    QString tip;
    if (error != 0) {
        text = FormatQString(error == TIME_OUT_ERROR ? IDS_COM_NO_ANSWER : IDS_COM_FAILED, port);
        tip = FormatQString(IDS_COM_FAILED_TIP,
                            QString::fromStdString(CCommError::ErrorMessage(error)));
    }
    if (m_comPane->text() != text) {
        m_comPane->setText(text);
        m_comPane->setToolTip(tip);
        m_comPane->setAccessibleDescription(tip);
        ShowAsWarning(m_comPane, error != 0);
    }
    m_comPane->setEnabled(true);
}

void CMainFrame::OnUpdateValuesIndicator()
{
    const bool fromCamera = m_document.Core().HoldsCameraValues();
    if (fromCamera == m_showsCameraValues && !m_valuesPane->toolTip().isEmpty()) {
        return;
    }
    m_showsCameraValues = fromCamera;
    m_valuesPane->setText(LoadQString(fromCamera ? IDS_VALUES_FROM_CAMERA : IDS_VALUES_NOT_READ));
    const QString tip =
        LoadQString(fromCamera ? IDS_VALUES_FROM_CAMERA_TIP : IDS_VALUES_NOT_READ_TIP);
    m_valuesPane->setToolTip(tip);
    m_valuesPane->setAccessibleDescription(tip);
    ShowAsWarning(m_valuesPane, !fromCamera);
    ApplyTitle();
}

void CMainFrame::ApplyTitle()
{
    const QString title =
        m_showsCameraValues ? m_baseTitle : FormatQString(IDS_TITLE_NOT_READ, m_baseTitle);
    if (windowTitle() != title) {
        m_settingTitle = true;
        setWindowTitle(title);
        m_settingTitle = false;
    }
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The panel names the window when it is first shown; the marker goes onto whatever name
    // the window is given.
    if (event->type() == QEvent::WindowTitleChange && !m_settingTitle) {
        m_baseTitle = windowTitle();
        ApplyTitle();
    }
}

bool CMainFrame::event(QEvent* event)
{
    // Menu prompts go to the message pane, like every other status text.
    if (event->type() == QEvent::StatusTip) {
        m_messagePane->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

// ---- View --------------------------------------------------------------------------------

void CMainFrame::SetView(CView* view)
{
    if (m_view != nullptr) {
        m_document.RemoveView(m_view);
    }
    m_view = view;
    setCentralWidget(view);
    if (view != nullptr) {
        m_document.AddView(view);
    }
}

// ---- Commands ------------------------------------------------------------------------------

bool CMainFrame::IsCommandEnabled(int id) const
{
    if (IsRecentFileCommand(id)) {
        return id - ID_FILE_MRU_FILE1 < m_app.RecentFiles().Files().size();
    }
    switch (id) {
        case ID_FILE_NEW:
        case ID_FILE_OPEN:
        case ID_FILE_SAVE:
        case ID_FILE_SAVE_AS:
        case ID_FILE_EXPORT_TEXT:
        case ID_FILE_COMPARE:
        case ID_APP_EXIT:
        case ID_APP_ABOUT:
        case ID_VIEW_LINE_MONITOR:
        case ID_SERIAL_PORT:
        case ID_SERIAL_PORT_KEY:
        case ID_READ_FROM_CAMERA:
        case ID_READ_FROM_CAMERA_KEY:
        case ID_WRITE_TO_CAMERA:
        case ID_WRITE_TO_CAMERA_KEY:
            return true;
        case ID_MANUAL_COMMAND:
            return m_document.HasManualCommand();
        case ID_COMMAND_MENU:
        case ID_COMMAND_MENU_KEY:
            return m_document.HasCommandMenu();
        case ID_ADJUST:
            return m_document.HasAdjust();
        default:
            return false;  // no handler: copy, cut, paste, undo and the pane keys
    }
}

bool CMainFrame::OnCommand(int id)
{
    // Camera work under way: input is held off, but assistive technology presses directly.
    if (!IsCommandEnabled(id) || m_document.Data().IsBusy()) {
        return false;
    }
    if (IsRecentFileCommand(id)) {
        m_app.OpenRecentFile(id - ID_FILE_MRU_FILE1);
        return true;
    }
    switch (id) {
        case ID_FILE_NEW:
            m_app.OnFileNew();
            break;
        case ID_FILE_OPEN:
            m_app.OnFileOpen();
            break;
        case ID_FILE_SAVE:
            m_document.OnFileSave();
            break;
        case ID_FILE_SAVE_AS:
            m_document.OnFileSaveAs();
            break;
        case ID_FILE_EXPORT_TEXT:
            m_document.OnExportAsText();
            break;
        case ID_FILE_COMPARE:
            m_document.OnCompareWithFile();
            break;
        case ID_APP_EXIT:
            close();
            break;
        case ID_APP_ABOUT:
            m_app.OnAppAbout();
            break;
        case ID_VIEW_LINE_MONITOR:
            OnViewLineMonitor();
            break;
        case ID_SERIAL_PORT:
        case ID_SERIAL_PORT_KEY:
            m_document.OnSerialPort();
            break;
        case ID_READ_FROM_CAMERA:
        case ID_READ_FROM_CAMERA_KEY:
            m_document.OnReadFromCamera();
            break;
        case ID_WRITE_TO_CAMERA:
        case ID_WRITE_TO_CAMERA_KEY:
            m_document.OnWriteToCamera();
            break;
        case ID_MANUAL_COMMAND:
            m_document.OnManualCommand();
            break;
        case ID_COMMAND_MENU:
        case ID_COMMAND_MENU_KEY:
            m_document.OnCommandMenu();
            break;
        case ID_ADJUST:
            m_document.OnAdjust();
            break;
        default:
            return false;
    }
    return true;
}

QAction* CMainFrame::FindMenuItem(int id) const
{
    const auto it = m_menuItems.find(id);
    return it != m_menuItems.end() ? it->second : nullptr;
}

void CMainFrame::UpdateMenus()
{
    for (QAction* top : menuBar()->actions()) {
        if (top->menu() != nullptr) {
            UpdateMenu(top->menu());
        }
    }
}

void CMainFrame::UpdateMenu(QMenu* menu)
{
    if (m_recentFilePlaceholder != nullptr && menu->actions().contains(m_recentFilePlaceholder)) {
        UpdateRecentFileItems(menu);
    }
    for (QAction* item : menu->actions()) {
        if (!item->isSeparator() && item->menu() == nullptr) {
            item->setEnabled(IsCommandEnabled(item->data().toInt()));
        }
        if (item->data().toInt() == ID_VIEW_LINE_MONITOR) {
            item->setCheckable(true);
            item->setChecked(m_lineMonitor != nullptr && m_lineMonitor->IsOpen());
        }
    }
}

// The first entry takes the place of "Recent File"; the others follow it. With no entries the
// item is shown greyed.
void CMainFrame::UpdateRecentFileItems(QMenu* fileMenu)
{
    for (int id = ID_FILE_MRU_FILE1 + 1; id < ID_FILE_MRU_FILE1 + RECENT_FILE_COUNT; ++id) {
        DeleteCommand(id);
    }
    const CRecentFileList& recent = m_app.RecentFiles();
    if (recent.IsEmpty()) {
        m_recentFilePlaceholder->setText(m_recentFilePlaceholderText);
        return;
    }
    m_recentFilePlaceholder->setText(recent.MenuText(0));
    QAction* before = nullptr;
    const QList<QAction*> items = fileMenu->actions();
    const qsizetype at = items.indexOf(m_recentFilePlaceholder);
    if (at + 1 < items.size()) {
        before = items[at + 1];
    }
    for (int i = 1; i < recent.Files().size(); ++i) {
        const int id = ID_FILE_MRU_FILE1 + i;
        auto* item = new QAction(recent.MenuText(i), fileMenu);
        item->setData(id);
        item->setStatusTip(Prompt(id));
        connect(item, &QAction::triggered, this, [this, id] { OnCommand(id); });
        fileMenu->insertAction(before, item);
        m_menuItems[id] = item;
    }
}

// Opens the monitor at the foot of the window, or closes it.
void CMainFrame::OnViewLineMonitor()
{
    if (m_lineMonitor == nullptr) {
        m_lineMonitor = new CLineMonitor(m_document.Data(), this);
        addDockWidget(Qt::BottomDockWidgetArea, m_lineMonitor);
    }
    if (m_lineMonitor->IsOpen()) {
        m_lineMonitor->close();
    } else {
        m_lineMonitor->Open();
        m_lineMonitor->setFocus();
    }
}

// ---- Window events -------------------------------------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (!m_document.SaveModified()) {
        event->ignore();
        return;
    }
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
    }
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        event->acceptProposedAction();
        // One settings set at a time: the first file is opened, after the drop has finished,
        // since opening may ask questions and talk to the camera.
        const QString path = url.toLocalFile();
        QTimer::singleShot(0, this, [this, path] {
            activateWindow();
            m_app.OpenDocumentFile(path);
        });
        return;
    }
}
