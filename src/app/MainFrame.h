#pragma once

#include <QMainWindow>
#include <map>

class CAppDocument;
class CLineMonitor;
class CTalvoApp;
class CView;
class QLabel;
class QMenu;

// The main window: the menu bar, the accelerators, the view of the document, and the status
// bar with its message pane and COM indicator. In the operators' configuration the service
// commands are taken out of the menu; their keys still work.
class CMainFrame : public QMainWindow {
public:
    CMainFrame(CTalvoApp& app, CAppDocument& document, bool serviceConfiguration);
    ~CMainFrame() override;

    // Puts a text into the message pane and repaints the status bar at once: the camera
    // exchange that usually follows keeps the event loop from painting for a while.
    void SetStatusText(const QString& text);
    QString GetStatusText() const;
    // A text that stays in the message pane until camera work begins again, instead of the
    // idle text (how far a stopped job got); empty to end it.
    void SetStatusNote(const QString& text);
    QString GetStatusNote() const { return m_statusNote; }
    // Text of the COM indicator, and its update, which the application runs when idle and
    // after every exchange: the port, and whether the last exchange failed.
    QString GetComPaneText() const;
    void OnUpdateComIndicator();
    // Whether the panel shows the camera's values: the indicator pane and the window title,
    // updated when idle.
    void OnUpdateValuesIndicator();
    bool ShowsCameraValues() const { return m_showsCameraValues; }

    void SetView(CView* view);
    CView* GetActiveView() const { return m_view; }

    // Command routing, by the command ids of the menu and the accelerator table.
    bool OnCommand(int id);
    bool IsCommandEnabled(int id) const;
    // The menu item with this command id, if the menu has one.
    QAction* FindMenuItem(int id) const;
    // Brings the menus' enabled states and the recent-file entries up to date, as happens
    // whenever a menu is opened.
    void UpdateMenus();

    QLabel* MessagePane() const { return m_messagePane; }
    QLabel* ComPane() const { return m_comPane; }
    QLabel* ValuesPane() const { return m_valuesPane; }
    // The line monitor, once it has been opened.
    CLineMonitor* LineMonitor() const { return m_lineMonitor; }

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenu();
    void CreateAccelerators();
    void CreateStatusBar();
    void RemoveServiceCommands();
    void DeleteCommand(int id);
    void UpdateMenu(QMenu* menu);
    void UpdateRecentFileItems(QMenu* fileMenu);
    void ApplyTitle();
    void OnViewLineMonitor();

    CTalvoApp& m_app;
    CAppDocument& m_document;
    CView* m_view = nullptr;
    QLabel* m_messagePane = nullptr;
    QLabel* m_comPane = nullptr;
    QLabel* m_valuesPane = nullptr;
    // The title as the program names the window; a marker is added while the values shown
    // are not the camera's.
    QString m_baseTitle;
    bool m_settingTitle = false;
    bool m_showsCameraValues = false;
    std::map<int, QAction*> m_menuItems;  // by command id
    QAction* m_recentFilePlaceholder = nullptr;
    QString m_recentFilePlaceholderText;
    QString m_statusNote;
    CLineMonitor* m_lineMonitor = nullptr;
};
