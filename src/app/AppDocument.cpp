/*
 * Wraps the core document CTalvoDoc with the desktop's file commands, views and tool windows. Each
 * command that replaces or saves the document first passes SaveModified, then asks for a path
 * through PromptForFile or the test hook, turns it into a local byte path and hands it to the
 * core, which reports its own failures to the operator. m_foreignFile, set when the core opens a
 * file as Mismatch, makes Save ask for a name and keeps that file out of the recent list. Views
 * hear of changes through the update loops, and each tool window lives in a QPointer slot that
 * ShowToolWindow raises or rebuilds.
 */
#include "app/AppDocument.h"

#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>

#include "app/CompareDlg.h"
#include "app/RecentFileList.h"
#include "app/SerialPortDlg.h"
#include "app/Strings.h"
#include "app/View.h"
#include "link/UserInterface.h"
#include "model/SettingsText.h"
#include "resources/StringTable.h"

namespace {

std::string LocalPath(const QString& path)
{
    // QFile::encodeName gives the local 8-bit file-name encoding, so names outside ASCII reach the
    // core as the file system stores them; GetPathName and GetTitle decode the same way.
    return QFile::encodeName(path).toStdString();
}

// The file-dialog filter of the document template's string: its fourth field.
QString DocumentFilter()
{
    // section(newline, 3, 3) takes the fourth newline-separated field; a string with fewer fields
    // gives an empty filter.
    return LoadQString(IDR_MAINFRAME).section(QLatin1Char('\n'), 3, 3);
}

}  // namespace

CAppDocument::CAppDocument(CCameraData& data, CRecentFileList& recentFiles)
    : m_doc(data), m_recentFiles(recentFiles)
{
}

CAppDocument::~CAppDocument()
{
    // data() is null for a tool whose window has already been destroyed, and deleting null does
    // nothing, so only live tool windows are deleted.
    for (QPointer<QWidget>* tool : {&m_commandMenu, &m_adjust, &m_whiteSpot}) {
        delete tool->data();
    }
}

QString CAppDocument::GetPathName() const
{
    return QFile::decodeName(QByteArray::fromStdString(m_doc.GetPathName()));
}

QString CAppDocument::GetTitle() const
{
    return QFile::decodeName(QByteArray::fromStdString(m_doc.GetTitle()));
}

// ---- Views ---------------------------------------------------------------------------

void CAppDocument::AddView(CView* view)
{
    m_views.push_back(view);
}

void CAppDocument::RemoveView(CView* view)
{
    // Erase-remove drops every occurrence of the view; a view not in the list leaves it unchanged.
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CAppDocument::UpdateAllViews()
{
    for (CView* view : m_views) {
        // Views without their first update are skipped here; InitialUpdateAllViews gives every
        // view that update after a new or opened document.
        if (view->HadInitialUpdate()) {
            view->OnUpdate();
        }
    }
}

void CAppDocument::InitialUpdateAllViews()
{
    for (CView* view : m_views) {
        view->InitialUpdate();
    }
}

// ---- File commands -------------------------------------------------------------------

bool CAppDocument::OnFileNew()
{
    // A cancelled or failed save returns false before anything about the document changes.
    if (!SaveModified()) {
        return false;
    }
    m_doc.OnNewDocument();
    // A new document has no file, so the guard against writing over a foreign file no longer
    // applies.
    m_foreignFile = false;
    InitialUpdateAllViews();
    return true;
}

void CAppDocument::OnFileOpen()
{
    const QString path = PromptForFile(false, QString());
    if (!path.isEmpty()) {
        OpenDocumentFile(path);
    }
}

CAppDocument::OpenResult CAppDocument::OpenDocumentFile(const QString& path)
{
    if (!SaveModified()) {
        return OpenResult::Cancelled;
    }
    // The absolute path goes both to the core and to the recent list, so neither depends on the
    // working directory.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The core tells the operator what was wrong with a file it does not take.
    const CTalvoDoc::OpenResult r = m_doc.OpenDocument(LocalPath(absolute));
    if (r == CTalvoDoc::OpenResult::Failed || r == CTalvoDoc::OpenResult::Unreadable) {
        return OpenResult::Failed;
    }
    // Mismatch still opens the file as the document; only Failed and Unreadable are reported as
    // failure here.
    m_foreignFile = r == CTalvoDoc::OpenResult::Mismatch;
    if (!m_foreignFile) {
        m_recentFiles.Add(absolute);
    }
    InitialUpdateAllViews();
    return OpenResult::Opened;
}

bool CAppDocument::OnFileSave()
{
    const QString path = GetPathName();
    // An empty path or a foreign file makes DoSave ask for a name; an untitled document therefore
    // always prompts.
    return DoSave(path.isEmpty() || m_foreignFile ? QString() : path);
}

bool CAppDocument::OnFileSaveAs()
{
    return DoSave(QString());
}

bool CAppDocument::DoSave(const QString& path)
{
    QString target = path;
    if (target.isEmpty()) {
        // Offer the document's file, unless it is one this program could not read: that is
        // someone else's file, and only a deliberate choice may write over it.
        const QString current = GetPathName();
        // For a foreign file only its folder is offered, so PromptForFile opens the dialog there
        // with no file preselected.
        const QString proposed = m_foreignFile ? QFileInfo(current).absolutePath() : current;
        target = PromptForFile(true, proposed);
        if (target.isEmpty()) {
            return false;
        }
    }
    const QString absolute = QFileInfo(target).absoluteFilePath();
    if (!m_doc.SaveDocument(LocalPath(absolute))) {
        return false;  // the operator has been told; the document stays modified
    }
    // Once saved, the file is one this program wrote, so a later Save writes to it directly.
    m_foreignFile = false;
    m_recentFiles.Add(absolute);
    return true;
}

bool CAppDocument::SaveModified()
{
    if (!m_doc.IsModified()) {
        return true;
    }
    const std::string prompt = FormatString(LoadString(IDS_SAVE_CHANGES), {m_doc.GetTitle()});
    switch (TheUserInterface().MessageBox(prompt, AppTitle(), CUserInterface::Icon::Question,
                                          CUserInterface::Buttons::YesNoCancel)) {
        case CUserInterface::IDYES:
            // Yes chains to OnFileSave, so a cancelled save dialog or a failed write also stops
            // the caller.
            return OnFileSave();
        case CUserInterface::IDNO:
            return true;
        // Cancel, and any other answer such as closing the box, keeps the document as it is.
        default:
            return false;
    }
}

QString CAppDocument::PromptForFile(bool save, const QString& proposed, FileKind kind)
{
    // The test hook replaces the dialog entirely; the file kind is not passed to it.
    if (m_prompt) {
        return m_prompt(save, proposed);
    }
    const bool text = kind == FileKind::SettingsText;
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a new name; opening accepts only an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters({text ? LoadQString(IDS_SETTINGS_TEXT_FILTER) : DocumentFilter(),
                           QStringLiteral("All Files (*)")});
    // The suffix is added when the operator types a name without one.
    dialog.setDefaultSuffix(text ? QStringLiteral("json") : QStringLiteral("qx"));
    if (!proposed.isEmpty()) {
        if (QFileInfo(proposed).isDir()) {
            dialog.setDirectory(proposed);
        } else {
            dialog.selectFile(proposed);
        }
    }
    // An empty string is the callers' sign that the operator cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

// ---- Settings as text --------------------------------------------------------------------

SettingsValues CAppDocument::FileValues()
{
    SettingsValues values{};
    for (int i = 0; i < PARAM_COUNT; ++i) {
        values[static_cast<size_t>(i)] = m_doc.Data().GetValue(i, 1);
    }
    return values;
}

void CAppDocument::OnExportAsText()
{
    // Beside the document's file, under its name, where there is one.
    const QString current = m_foreignFile ? QString() : GetPathName();
    QString proposed;
    if (!current.isEmpty()) {
        const QFileInfo info(current);
        // completeBaseName drops only the last suffix: cam.v2.qx becomes cam.v2.json.
        proposed = info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".json"));
    }
    const QString target = PromptForFile(true, proposed, FileKind::SettingsText);
    if (target.isEmpty()) {
        return;
    }
    const QString absolute = QFileInfo(target).absoluteFilePath();
    const std::string text = SettingsToJson(FileValues());
    std::string error;
    if (!WriteFileSafely(LocalPath(absolute), std::vector<uint8_t>(text.begin(), text.end()),
                         error)) {
        // The write error text is shown as it is and the status note is skipped.
        TheUserInterface().MessageBox(error, AppTitle(), CUserInterface::Icon::Exclamation,
                                      CUserInterface::Buttons::Ok);
        return;
    }
    TheUserInterface().SetStatusNote(
        FormatString(LoadString(IDS_EXPORT_TEXT_DONE), {FileNamePart(LocalPath(absolute))}));
}

void CAppDocument::OnCompareWithFile()
{
    const QString current = GetPathName();
    // Only the current file's folder is proposed, since comparing it with itself is unlikely to be
    // wanted.
    const QString path =
        PromptForFile(false, current.isEmpty() ? QString() : QFileInfo(current).absolutePath());
    if (path.isEmpty()) {
        return;
    }
    const std::string local = LocalPath(QFileInfo(path).absoluteFilePath());
    std::vector<uint8_t> bytes;
    std::string error;
    FileReadFailure failure;
    const auto tell = [](const std::string& text) {
        TheUserInterface().MessageBox(text, AppTitle(), CUserInterface::Icon::Exclamation,
                                      CUserInterface::Buttons::Ok);
    };
    if (ReadFileBytes(local, bytes, error, &failure) != FileReadStatus::Ok) {
        // A file that cannot be read gets the same message the core gives when opening it fails.
        tell(CTalvoDoc::OpenFailureText(local, failure));
        return;
    }
    const DecodedSettings decoded = DecodeSettings(bytes.data(), bytes.size());
    if (decoded.status != DecodedSettings::Ok) {
        // A file the decoder refuses gets the core's refusal text, the same one opening it would
        // give.
        tell(CTalvoDoc::RefusalText(decoded.status, local));
        return;
    }
    CCompareDlg dialog(QFileInfo(path).fileName(), FileValues(), decoded.values, m_parent);
    dialog.exec();
}

// ---- Interface and Special menu commands -----------------------------------------------

void CAppDocument::OnReadFromCamera()
{
    m_doc.OnReadFromCamera();
}

void CAppDocument::OnWriteToCamera()
{
    m_doc.OnWriteToCamera();
}

void CAppDocument::OnSerialPort()
{
    CSerialPortDlg dialog(m_parent);
    // The dialog starts from the current port and speed.
    dialog.m_port = Data().GetPortNumber();
    dialog.m_speed = Data().GetSpeed();
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The core gets the outcome even when the dialog was cancelled, together with the dialog's
    // fields, and decides what to do.
    m_doc.OnSerialPort(accepted, dialog.m_port, dialog.m_speed);
}

void CAppDocument::OnManualCommand()
{
    if (!m_makeManualCommand) {
        return;
    }
    // A factory returning null skips the dialog, but the camera is still read below.
    if (std::unique_ptr<QDialog> dialog = m_makeManualCommand(*this, m_parent)) {
        dialog->exec();
    }
    // Whatever was sent by hand, the panel shows the camera's state afterwards.
    m_doc.OnReadFromCamera();
}

void CAppDocument::OnCommandMenu()
{
    ShowToolWindow(m_commandMenu, m_makeCommandMenu);
}

void CAppDocument::OnAdjust()
{
    ShowToolWindow(m_adjust, m_makeAdjust);
}

void CAppDocument::ShowWhiteSpotDialog()
{
    ShowToolWindow(m_whiteSpot, m_makeWhiteSpot);
}

void CAppDocument::ShowToolWindow(QPointer<QWidget>& slot, const ToolFactory& make)
{
    // QPointer turns null when its window is destroyed, so a destroyed tool is simply built again.
    if (slot) {
        if (slot->isVisible()) {
            slot->raise();
            slot->activateWindow();
            slot->setFocus();
            return;
        }
        // Closing a tool only hides it; the next use builds it anew, so its opening steps
        // (such as releasing the write protection) run again.
        delete slot.data();
    }
    if (!make) {
        return;
    }
    // A factory may return null; the slot then stays empty and nothing is shown.
    slot = make(*this, m_parent);
    if (slot) {
        slot->show();
    }
}
