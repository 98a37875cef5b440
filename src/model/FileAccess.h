#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reading and saving whole settings files, behind one platform seam: POSIX calls, or the Win32
// file calls on Windows.

// A settings file is a few hundred bytes; anything above this is refused unread.
inline constexpr size_t SETTINGS_READ_LIMIT = size_t{16} << 20;

enum class FileReadStatus {
    Ok,
    Unreadable,  // missing, not permitted, not a regular file, or failing to read
    TooLarge,    // larger than SETTINGS_READ_LIMIT: refused like any file that is not ours
};

// Why a file could not be read, so that each user can tell it in its own words.
enum class FileReadProblem {
    None,
    NotFound,       // nothing of that name
    PathNotFolder,  // a part of the path before the name is not a folder
    NoPermission,
    Folder,
    NotRegular,  // a device, FIFO or socket
    TooLarge,
    LinkLoop,  // symbolic links that lead round in a circle, or too many of them
    NameTooLong,
    ReadError,  // the disk or the network failed while reading
    Other,      // see systemError
};

struct FileReadFailure {
    FileReadProblem problem = FileReadProblem::None;
    int systemError = 0;     // the system's error number (errno), where there is one
    std::string systemText;  // the system's words for an error without an errno (Windows)
};

// Reads a regular file whole; anything else (a FIFO, a device, a folder) is refused without
// waiting on it. On failure `error` says why, naming the file, and `failure` (if given) holds
// the reason.
FileReadStatus ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes,
                             std::string& error, FileReadFailure* failure = nullptr);

// Saves `bytes` as the file at `path`, so that a failed save never costs the previous file:
// written to a new file of a unique name in the same folder, synced, then renamed over the old
// one, which keeps its mode and group. A link is saved through into the file it names. Where a
// replacement would do harm (the file has other hard links or another owner) or cannot be made
// (the folder is not writable), the file is overwritten in place instead. Anything but a regular
// file is refused; on Windows a link (any reparse point) is refused too rather than followed.
// False, with `error` naming the file, whenever the bytes did not all reach it.
bool WriteFileSafely(const std::string& path, const std::vector<uint8_t>& bytes,
                     std::string& error);

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>

#include <cerrno>

// A descriptor that is closed on every way out (POSIX).
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    // Closes now: 0 or the error, which on some file systems is the first word of a failed write.
    int Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};
#endif
