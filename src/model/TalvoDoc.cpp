#include "model/TalvoDoc.h"

#include <vector>

#include "link/UserInterface.h"
#include "resources/StringTable.h"

int CTalvoDoc::SendParam(int index, int value)
{
    const int r = m_data.SendParam(index, value);
    if (r > 0) {
        SetModifiedFlag();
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
    return r;
}

int CTalvoDoc::SendAll()
{
    return m_data.SendAll();
}

void CTalvoDoc::OnReadFromCamera()
{
    if (UploadAll() > 0) {
        TheUserInterface().UpdateAllViews();
    }
}

void CTalvoDoc::OnWriteToCamera()
{
    SendAll();
}

void CTalvoDoc::OnSerialPort(bool accepted, int port, int speed)
{
    if (!accepted) {
        return;
    }
    if (m_data.OpenComPort(port, speed) >= 0) {
        OnReadFromCamera();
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
    const FileReadStatus read = ReadFileBytes(path, bytes, error);
    if (read != FileReadStatus::Ok) {
        Tell(error);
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
            break;
        case DecodedSettings::Ok: {
            for (int i = 0; i < PARAM_COUNT; ++i) {
                if (g_paramTable[i].flags & PF_BULK) {
                    m_data.SetValue(i, decoded.values[i], 1);
                }
            }
            const int r = m_data.SendAll();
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
