#pragma once

#include <QMetaObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "app/AppOptions.h"
#include "app/RecentFileList.h"

class CAppDocument;
class CCommSelectDlg;
class CGuiUserInterface;
class CMainFrame;
class CView;
class QWidget;

// The application: asks how to reach the camera, opens that path, reads every setting, then
// shows the main window with the settings document and its view. Puts "Ready" in the status
// bar whenever the program is idle, and stores the last COM port in the profile at exit.
// One exists at a time, reachable as theApp; the settings object is theCameraData.
class CTalvoApp {
public:
    // programName: how the program was started (argv[0]); its file name chooses the service
    // configuration.
    explicit CTalvoApp(const QString& programName);
    ~CTalvoApp();
    CTalvoApp(const CTalvoApp&) = delete;
    CTalvoApp& operator=(const CTalvoApp&) = delete;

    // The start-up sequence. False ends the program with GetExitCode().
    bool InitInstance(const AppOptions& options);
    int GetExitCode() const { return m_exitCode; }
    // The profile write at exit. Runs once, however the program ends.
    void ExitInstance();

    void OnIdle();
    void OnAppAbout();
    void OnFileNew();
    void OnFileOpen();
    void OpenDocumentFile(const QString& path);
    // Opens an entry of the recent-file list; an entry whose file cannot be read is dropped.
    void OpenRecentFile(int index);

    CMainFrame* GetMainWnd() const { return m_frame.get(); }
    const CGuiUserInterface& UserInterface() const { return *m_ui; }
    CAppDocument* GetDocument() const { return m_document.get(); }
    CRecentFileList& RecentFiles() { return m_recentFiles; }
    bool IsServiceConfiguration() const { return m_serviceConfiguration; }

    // What fills the main frame: the settings document's view. The program's own view unless
    // replaced before InitInstance.
    using ViewFactory = std::function<CView*(CAppDocument&, QWidget* parent)>;
    void SetViewFactory(ViewFactory make) { m_makeView = std::move(make); }

    // Called with the connection dialog before it runs (tests drive it from here).
    void SetConnectionDialogHook(std::function<void(CCommSelectDlg&)> hook)
    {
        m_connectionHook = std::move(hook);
    }

private:
    // cameraValues: whether the start-up read got every setting from the camera.
    bool ProcessShellCommand(const std::string& file, bool cameraValues);

    bool m_serviceConfiguration = false;
    std::unique_ptr<CGuiUserInterface> m_ui;
    CRecentFileList m_recentFiles;
    std::unique_ptr<CAppDocument> m_document;
    std::unique_ptr<CMainFrame> m_frame;
    ViewFactory m_makeView;
    std::function<void(CCommSelectDlg&)> m_connectionHook;
    QMetaObject::Connection m_idleConnection;
    int m_exitCode = 0;
    bool m_exited = false;
};

// The running application, while one exists.
extern CTalvoApp* theApp;

// Whether a program started under this name runs in the service configuration: its file name
// without folder and extension is "velancam-service", in any letter case.
bool IsServiceProgramName(const QString& programName);
