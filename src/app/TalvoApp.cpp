#include "app/TalvoApp.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include "app/AboutDlg.h"
#include "app/AppDocument.h"
#include "app/CommSelectDlg.h"
#include "app/GuiUserInterface.h"
#include "app/HostedView.h"
#include "app/MainFrame.h"
#include "app/Profile.h"
#include "app/Resources.h"
#include "app/Strings.h"
#include "link/UserJob.h"
#include "model/CameraData.h"
#include "model/Connection.h"
#include "panel/TalvoView.h"
#include "tools/CommandMenuDlg.h"
#include "tools/ManualCommandDlg.h"
#include "tools/AdjustDlg.h"
#include "tools/WhiteSpotDlg.h"

CTalvoApp* theApp = nullptr;

bool IsServiceProgramName(const QString& programName)
{
    // completeBaseName drops the folder and the last extension ("velancam-service.exe").
    return QFileInfo(programName)
               .completeBaseName()
               .compare(QLatin1String("velancam-service"), Qt::CaseInsensitive) == 0;
}

CTalvoApp::CTalvoApp(const QString& programName)
    : m_serviceConfiguration(IsServiceProgramName(programName)),
      m_ui(std::make_unique<CGuiUserInterface>(*this)),
      m_recentFiles(RECENT_FILE_COUNT)
{
    theApp = this;
    SetUserInterface(m_ui.get());
    // Idle time is when the event loop is about to wait for the next event.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        m_idleConnection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                            [this] { OnIdle(); });
    }
}

CTalvoApp::~CTalvoApp()
{
    QObject::disconnect(m_idleConnection);
    ExitInstance();
    // The frame and its view go before the document they show.
    m_frame.reset();
    m_document.reset();
    SetUserInterface(nullptr);
    if (theApp == this) {
        theApp = nullptr;
    }
}

bool CTalvoApp::InitInstance(const AppOptions& options)
{
    // The profile: port paths, the recent-file list; "COM Port" is written at exit.
    UseProfileForComPorts(true);
    m_recentFiles.ReadList();

    // How to reach the camera. No window exists yet, so the dialog has no owner.
    bool cameraLink = false;
    {
        CCommSelectDlg dialog;
        const QString answer = qEnvironmentVariable(CONNECTION_ANSWER_VARIABLE);
        if (!answer.isEmpty() && !dialog.AnswerByItself(answer)) {
            qWarning("%s: unknown answer '%s'; waiting for the operator",
                     CONNECTION_ANSWER_VARIABLE, qPrintable(answer));
        }
        if (m_connectionHook) {
            m_connectionHook(dialog);
        }
        dialog.exec();
        if (!dialog.IsOpened()) {
            m_exitCode = EXIT_CONNECTION_CANCELLED;
            return false;
        }
        // A path that does not open has been reported; the program goes on without it.
        cameraLink = dialog.GetKind() == CCommSelectDlg::KIND_CAMERA_LINK;
        if (cameraLink) {
            theCameraData.OpenCameraLink(CameraLinkLibraryFor(
                dialog.GetRadioIndex(), QFile::encodeName(dialog.GetLibraryName()).toStdString()));
        } else {
            theCameraData.OpenComPort(dialog.GetRadioIndex() + 1, START_SPEED);
        }
    }

    std::string startNote;
    // Until every setting has come from the camera, the window says its values did not.
    bool cameraValues = false;
    // Every setting from the camera. A file named on the command line will replace them
    // anyway, so a COM camera is not read then; the Camera Link path is read either way.
    if (ReadsAtStart(cameraLink ? ConnectionKind::CameraLink : ConnectionKind::Com,
                     !options.file.empty(), theCameraData.IsComOpen())) {
        // Shown as it goes (after a moment), and the operator may stop it: the panel then
        // starts with what was read so far.
        CUserJob job(theCameraData, std::string(LoadString(IDS_JOB_READ_ALL)), IDS_JOB_READING);
        const int r = theCameraData.UploadAll();
        cameraValues = r > 0;
        if (r == JOB_CANCELLED) {
            // Told once the main window is there: the panel shows what was read so far.
            startNote = FormatString(LoadString(IDS_READ_STOPPED),
                                     {std::to_string(job.Step()), std::to_string(job.Total())});
        }
    }

    if (!ProcessShellCommand(options.file, cameraValues)) {
        theCameraData.ClosePort();
        m_exitCode = EXIT_START_FAILED;
        return false;
    }

    m_frame->OnUpdateValuesIndicator();
    m_frame->show();
    m_frame->setAcceptDrops(true);
    if (!startNote.empty()) {
        m_frame->SetStatusNote(QString::fromStdString(startNote));
    }
    return true;
}

namespace {

// The program's one view: the control panel, scrolled when the window is smaller than the form.
CView* MakePanelView(CAppDocument& document, QWidget* parent, bool serviceConfiguration)
{
    auto* panel = new CTalvoView(document.Core());
    // CHECK and the white-spot group are the service technicians' tools.
    panel->SetServiceConfiguration(serviceConfiguration);
    panel->BindCommand(ID_WHITE_SPOT_DETECT, [&document] { document.ShowWhiteSpotDialog(); });
    return new CHostedView(
        document, panel, [panel] { panel->OnInitialUpdate(); }, [panel] { panel->OnUpdate(); },
        parent);
}

}  // namespace

bool CTalvoApp::ProcessShellCommand(const std::string& file, bool cameraValues)
{
    m_document = std::make_unique<CAppDocument>(theCameraData, m_recentFiles);
    // A file opened below decides anew: its values are written to the camera.
    m_document->Core().SetHoldsCameraValues(cameraValues);
    m_document->SetManualCommandDialog([](CAppDocument& doc, QWidget* parent) {
        return MakeManualCommandDlg(doc.Data(), parent);
    });
    m_document->SetCommandMenuWindow(
        [](CAppDocument& doc, QWidget* parent) { return MakeCommandMenuDlg(doc.Data(), parent); });
    m_document->SetWhiteSpotWindow(
        [](CAppDocument& doc, QWidget* parent) { return MakeWhiteSpotDlg(doc.Data(), parent); });
    m_document->SetAdjustWindow(
        [](CAppDocument& doc, QWidget* parent) { return MakeAdjustDlg(doc.Data(), parent); });
    m_frame = std::make_unique<CMainFrame>(*this, *m_document, m_serviceConfiguration);
    CView* view = m_makeView ? m_makeView(*m_document, m_frame.get())
                             : MakePanelView(*m_document, m_frame.get(), m_serviceConfiguration);
    m_frame->SetView(view);

    bool ok = true;
    if (file.empty()) {
        ok = m_document->OnFileNew();
    } else {
        ok = m_document->OpenDocumentFile(QFile::decodeName(QByteArray::fromStdString(file))) ==
             CAppDocument::OpenResult::Opened;
    }
    if (!ok) {
        m_frame.reset();
        m_document.reset();
    }
    return ok;
}

void CTalvoApp::ExitInstance()
{
    if (m_exited) {
        return;
    }
    m_exited = true;
    // The last port opened or tried, 0 when none was: a record, never used at start-up.
    WriteProfileInt(QString::fromLatin1(PROFILE_SETTINGS), QString::fromLatin1(PROFILE_COM_PORT),
                    theCameraData.GetPortNumber());
    UseProfileForComPorts(false);
}

void CTalvoApp::OnIdle()
{
    if (!m_frame) {
        return;
    }
    // Menus and modal windows run event loops of their own; the idle text waits for them,
    // so a menu prompt stays while its item is highlighted.
    if (QApplication::activePopupWidget() != nullptr ||
        QApplication::activeModalWidget() != nullptr) {
        return;
    }
    const QString note = m_frame->GetStatusNote();
    const QString text = note.isEmpty() ? LoadQString(IDS_READY) : note;
    if (m_frame->GetStatusText() != text) {
        m_frame->SetStatusText(text);
    }
    m_frame->OnUpdateComIndicator();
    m_frame->OnUpdateValuesIndicator();
}

void CTalvoApp::OnAppAbout()
{
    CAboutDlg about(m_frame.get());
    about.exec();
}

void CTalvoApp::OnFileNew()
{
    if (m_document) {
        m_document->OnFileNew();
    }
}

void CTalvoApp::OnFileOpen()
{
    if (m_document) {
        m_document->OnFileOpen();
    }
}

void CTalvoApp::OpenDocumentFile(const QString& path)
{
    if (m_document) {
        m_document->OpenDocumentFile(path);
    }
}

void CTalvoApp::OpenRecentFile(int index)
{
    if (!m_document || index < 0 || index >= m_recentFiles.Files().size()) {
        return;
    }
    if (m_document->OpenDocumentFile(m_recentFiles.Files()[index]) ==
        CAppDocument::OpenResult::Failed) {
        m_recentFiles.Remove(index);
    }
}
