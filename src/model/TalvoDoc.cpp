#include "model/TalvoDoc.h"

#include <cstring>
#include <vector>

#include "link/UserInterface.h"
#include "link/UserJob.h"
#include "resources/StringTable.h"

namespace {

// FACTORY SETTING: writing 1 makes the camera return every setting to its factory value.
constexpr int kFactorySettingParam = 45;

}  // namespace

int CTalvoDoc::SendParam(int index, int value)
{
    const int r = m_data.SendParam(index, value);
    if (r > 0) {
        SetModifiedFlag();
    }
    if (r >= 0 && index == kFactorySettingParam && value == 1) {
        // The camera now changes every setting by itself; only reading them back shows them.
        m_cameraValues = false;
    }
    return r;
}

int CTalvoDoc::UploadParam(int index)
{
    const int r = m_data.UploadParam(index);
    if (r > 0) {
        SetModifiedFlag();
    }
    return r;
}

int CTalvoDoc::UploadAll()
{
    const int r = m_data.UploadAll();
    if (r > 0) {
        SetModifiedFlag();
    }
    // A read that stopped part way leaves some values from the camera and some from before.
    m_cameraValues = r > 0;
    return r;
}

int CTalvoDoc::SendAll()
{
    const int r = m_data.SendAll();
    // Written to the end, the camera holds every value the panel shows; a write that stopped
    // part way leaves the camera with a mix of old and new ones.
    m_cameraValues = r == 0;
    return r;
}

void CTalvoDoc::OnReadFromCamera()
{
    CUserJob job(m_data, std::string(LoadString(IDS_JOB_READ_ALL)), IDS_JOB_READING);
    const int r = UploadAll();
    if (r > 0) {
        TheUserInterface().UpdateAllViews();
    } else if (r == JOB_CANCELLED) {
        // What was read is kept and shown; the document is not marked modified for it.
        TheUserInterface().UpdateAllViews();
        TellStopped(IDS_READ_STOPPED, job);
    }
}

void CTalvoDoc::OnWriteToCamera()
{
    CUserJob job(m_data, std::string(LoadString(IDS_JOB_WRITE_ALL)), IDS_JOB_WRITING);
    if (SendAll() == JOB_CANCELLED) {
        TellStopped(IDS_WRITE_STOPPED, job);
    }
}

void CTalvoDoc::TellStopped(unsigned textId, const CUserJob& job)
{
    TheUserInterface().SetStatusNote(FormatString(
        LoadString(textId), {std::to_string(job.Step()), std::to_string(job.Total())}));
}

void CTalvoDoc::OnSerialPort(bool accepted, int port, int speed)
{
    if (!accepted) {
        return;
    }
    if (m_data.OpenComPort(port, speed) >= 0) {
        OnReadFromCamera();
    } else {
        // The values came from a camera that is no longer connected.
        m_cameraValues = false;
    }
}

void CTalvoDoc::OnNewDocument()
{
    m_path.clear();
    m_modified = false;
}

std::string CTalvoDoc::GetTitle() const
{
    return m_path.empty() ? std::string("Untitled") : FileNamePart(m_path);
}

void CTalvoDoc::Tell(const std::string& text)
{
    TheUserInterface().MessageBox(text, AppTitle(), CUserInterface::Icon::Exclamation,
                                  CUserInterface::Buttons::Ok);
}

CTalvoDoc::OpenResult CTalvoDoc::OpenDocument(const std::string& path, int* sendResult)
{
    std::vector<uint8_t> bytes;
    std::string error;
    FileReadFailure failure;
    const FileReadStatus read = ReadFileBytes(path, bytes, error, &failure);
    if (read != FileReadStatus::Ok) {
        Tell(OpenFailureText(path, failure));
        // A file too large to be ours is refused like one of another kind; the rest could not
        // be read at all.
        return read == FileReadStatus::TooLarge ? OpenResult::Failed : OpenResult::Unreadable;
    }
    // The whole file is checked before any value is replaced, so a file that ends early
    // leaves the settings as they were.
    const DecodedSettings decoded = DecodeSettings(bytes.data(), bytes.size());
    switch (decoded.status) {
        case DecodedSettings::Truncated:
            Tell(RefusalText(decoded.status, path));
            return OpenResult::Failed;
        case DecodedSettings::HeaderMismatch:
            Tell(RefusalText(decoded.status, path));
            // The file becomes the document, but none of its values were taken or sent.
            m_cameraValues = false;
            break;
        case DecodedSettings::Ok: {
            for (int i = 0; i < PARAM_COUNT; ++i) {
                if (g_paramTable[i].flags & PF_BULK) {
                    m_data.SetValue(i, decoded.values[i], 1);
                }
            }
            // What was sent is sent when the operator stops the writing; the values shown are
            // the file's, and the status bar says how far the camera got.
            CUserJob job(m_data, FormatString(LoadString(IDS_JOB_OPEN), {FileNamePart(path)}),
                         IDS_JOB_WRITING);
            const int r = SendAll();
            if (r == JOB_CANCELLED) {
                TellStopped(IDS_WRITE_STOPPED, job);
            }
            if (sendResult != nullptr) {
                *sendResult = r;
            }
            break;
        }
    }
    m_path = path;
    m_modified = false;
    TheUserInterface().UpdateAllViews();
    return decoded.status == DecodedSettings::Ok ? OpenResult::Opened : OpenResult::Mismatch;
}

std::string CTalvoDoc::RefusalText(DecodedSettings::Status status, const std::string& path)
{
    if (status == DecodedSettings::HeaderMismatch) {
        return FormatString(LoadString(IDS_FILE_TYPE_MISMATCH), {FileNamePart(path), AppTitle()});
    }
    return std::string(LoadString(IDS_UNEXPECTED_FILE_FORMAT));
}

std::string CTalvoDoc::OpenFailureText(const std::string& path, const FileReadFailure& failure)
{
    std::string reason;
    switch (failure.problem) {
        case FileReadProblem::NotFound:
            reason = LoadString(IDS_FILE_NOT_FOUND);
            break;
        case FileReadProblem::PathNotFolder:
            reason = LoadString(IDS_FILE_PATH_NOT_FOLDER);
            break;
        case FileReadProblem::NoPermission:
            reason = LoadString(IDS_FILE_NO_PERMISSION);
            break;
        case FileReadProblem::Folder:
            reason = LoadString(IDS_FILE_IS_FOLDER);
            break;
        case FileReadProblem::NotRegular:
            reason = LoadString(IDS_FILE_NOT_REGULAR);
            break;
        case FileReadProblem::TooLarge:
            reason =
                FormatString(LoadString(IDS_FILE_TOO_LARGE), {std::to_string(SETTINGS_FILE_SIZE)});
            break;
        case FileReadProblem::LinkLoop:
            reason = LoadString(IDS_FILE_LINK_LOOP);
            break;
        case FileReadProblem::NameTooLong:
            reason = LoadString(IDS_FILE_NAME_TOO_LONG);
            break;
        case FileReadProblem::None:
        case FileReadProblem::Other:
            if (failure.systemError != 0 || !failure.systemText.empty()) {
                // Rare enough to have no words of our own: the system's, rather than none.
                reason = FormatString(
                    LoadString(IDS_FILE_OTHER_ERROR),
                    {failure.systemText.empty() ? std::string(std::strerror(failure.systemError))
                                                : failure.systemText});
                break;
            }
            [[fallthrough]];
        case FileReadProblem::ReadError:
            reason = LoadString(IDS_FILE_READ_ERROR);
            break;
    }
    return FormatString(LoadString(IDS_CANNOT_OPEN_FILE), {path, reason});
}

bool CTalvoDoc::SaveDocument(const std::string& path)
{
    SettingsValues values{};
    for (int i = 0; i < PARAM_COUNT; ++i) {
        values[i] = m_data.GetValue(i, 1);
    }
    std::string error;
    if (!WriteFileSafely(path, EncodeSettings(values), error)) {
        Tell(error);
        return false;
    }
    m_path = path;
    m_modified = false;
    return true;
}
