#pragma once

#include <string>

#include "link/UserJob.h"
#include "model/CameraData.h"
#include "model/FileAccess.h"
#include "model/SettingsFile.h"

// The settings document: one set of camera settings that can be saved to and loaded from a
// settings file, with the modified flag, and the camera commands of the Interface menu.
// It keeps no values of its own; they live in the settings object. The desktop program puts
// its windows around this; the command-line tool uses it as it is.
class CTalvoDoc {
public:
    explicit CTalvoDoc(CCameraData& data = theCameraData) : m_data(data) {}

    // Wrappers that keep the modified flag: a change of a stored value, and every successful
    // read-all, mark the document modified. The bulk transfers also decide whether the values
    // are the camera's (HoldsCameraValues).
    int SendParam(int index, int value);
    int UploadParam(int index);
    int UploadAll();
    int SendAll();
    int GetParam(int index) const { return m_data.GetValue(index, 0); }

    // Interface menu commands. Each runs as a job the operator follows and may stop between
    // two parameters: what was done stays done, nothing is an error, and the status bar says
    // how far it got. Opening a file writes its values as such a job too.
    void OnReadFromCamera();
    void OnWriteToCamera();
    // The serial-port command, given how the operator left the dialog.
    void OnSerialPort(bool accepted, int port, int speed);

    // A new, empty document: no file, not modified. No value changes.
    void OnNewDocument();

    enum class OpenResult {
        Opened,      // values taken from the file and sent to the camera
        Mismatch,    // not a settings file of this program: told so, nothing changed
        Failed,      // ends early or is too large: told so, nothing changed, not opened
        Unreadable,  // could not be read at all: told so, nothing changed, not opened
    };
    // Opens a settings file as the document. On Opened and Mismatch the file becomes the
    // document (as the program has always done); sendResult receives the write-all result.
    OpenResult OpenDocument(const std::string& path, int* sendResult = nullptr);

    // Stores the settings object's values in a settings file; false (operator told) on failure.
    bool SaveDocument(const std::string& path);

    // Whether the stored values are what the camera holds, so the window may show them as the
    // camera's. It becomes true when every setting was read from the camera or written to it
    // (write-all, or opening a settings file) to the end, and false when such a transfer
    // failed or was stopped (the camera may hold a mix), when a file was refused as not a
    // settings file (the document then stands for values that were never taken), when a
    // FACTORY SETTING request made the camera reset itself, and when the port changed and
    // did not open. Single writes and reads leave it as it is, as do a new document and a file
    // that could not be opened at all. False until the first such transfer.
    bool HoldsCameraValues() const { return m_cameraValues; }
    // For the start-up read, which runs before the document exists.
    void SetHoldsCameraValues(bool fromCamera) { m_cameraValues = fromCamera; }

    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    const std::string& GetPathName() const { return m_path; }
    // The file's name as the title bar and the save prompt show it.
    std::string GetTitle() const;

    CCameraData& Data() { return m_data; }

    // What the operator is told about a settings file that is not taken.
    static std::string RefusalText(DecodedSettings::Status status, const std::string& path);
    // What the operator is told about a file that could not be read at all: its name and the
    // reason in plain words.
    static std::string OpenFailureText(const std::string& path, const FileReadFailure& failure);

private:
    void Tell(const std::string& text);
    void TellStopped(unsigned textId, const CUserJob& job);

    CCameraData& m_data;
    bool m_modified = false;
    bool m_cameraValues = false;
    std::string m_path;
};
