#include "model/FileAccess.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#elif defined(_WIN32)
#include "link/platform/win32/Win32Text.h"

#include "link/platform/win32/WindowsApi.h"

#include <algorithm>
#endif

namespace {

std::string CannotOpen(const std::string& path, const std::string& why)
{
    return "cannot open " + path + ": " + why;
}

std::string CannotRead(const std::string& path, const std::string& why)
{
    return "cannot read " + path + ": " + why;
}

std::string CannotWrite(const std::string& path, const std::string& why)
{
    return "cannot write " + path + ": " + why;
}

std::string NotRegular(const std::string& path)
{
    return path + " is not a regular file";
}

std::string TooLarge(const std::string& path)
{
    return path + " is too large to be a settings file";
}

constexpr const char* kNotRegularToSave = "it is not a regular file";

// Records why a read failed, for a caller that asked.
void Record(FileReadFailure* failure, FileReadProblem problem, int err = 0)
{
    if (failure != nullptr) {
        failure->problem = problem;
        failure->systemError = err;
        failure->systemText.clear();
    }
}

// Temporary names are tried this many times before the save gives up.
constexpr int kTemporaryNameAttempts = 100;

// A hidden name in the target's folder, `.camera.qx.k3Xq9ZbA`. Only its uniqueness matters,
// the exclusive creation keeps it safe; the random part keeps concurrent saves and names
// planted in advance from colliding.
std::filesystem::path TemporaryName(const std::filesystem::path& folder,
                                    const std::string& fileName)
{
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    // Cut long names so the temporary name still fits a folder entry.
    std::string name = "." + fileName.substr(0, 200) + ".";
    for (int i = 0; i < 8; ++i) {
        name.push_back(kChars[pick(generator)]);
    }
    return folder / name;
}

}  // namespace

#if defined(__unix__) || defined(__APPLE__)

namespace {

FileReadProblem ProblemOf(int err)
{
    switch (err) {
        case ENOENT:
            return FileReadProblem::NotFound;
        case ENOTDIR:
            return FileReadProblem::PathNotFolder;
        case EACCES:
        case EPERM:
            return FileReadProblem::NoPermission;
        case EISDIR:
            return FileReadProblem::Folder;
        case ELOOP:
            return FileReadProblem::LinkLoop;
        case ENAMETOOLONG:
            return FileReadProblem::NameTooLong;
        case EIO:
            return FileReadProblem::ReadError;
        case EFBIG:
        case EOVERFLOW:
            return FileReadProblem::TooLarge;
        default:
            return FileReadProblem::Other;
    }
}

void RecordErrno(FileReadFailure* failure, int err)
{
    Record(failure, ProblemOf(err), err);
}

std::string SystemText(int err)
{
    return std::strerror(err);
}

int OpenFile(const std::string& path, int flags, mode_t mode = 0)
{
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// 0 when every byte went out, else the error.
int WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
    const uint8_t* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return EIO;  // no progress and no reason: nothing more will be taken
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

int SyncFile(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// Writes the bytes (cutting what an old, longer content left behind), puts them on disk and
// closes: 0, or the first error, since a failed close can be the first word of a failed write.
int WriteSyncClose(FileDescriptor& fd, const std::vector<uint8_t>& bytes, bool truncate)
{
    int err = WriteAll(fd.Get(), bytes);
    if (err == 0 && truncate && ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0) {
        err = errno;
    }
    if (err == 0) {
        err = SyncFile(fd.Get());
    }
    const int closeErr = fd.Close();
    return err != 0 ? err : closeErr;
}

// The folder's entry for the renamed file on disk too, so a crash right after the save does not
// bring back the old file. A folder that cannot be opened or synced by its file system leaves it
// to that file system.
int SyncFolder(const std::string& folder)
{
    FileDescriptor fd(OpenFile(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0) {
        return 0;
    }
    const int err = SyncFile(fd.Get());
    return err == EINVAL || err == ENOTSUP ? 0 : err;
}

// Removes the temporary file unless the save got as far as renaming it.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : m_path(std::move(path)) {}
    ~TemporaryFile()
    {
        if (!m_path.empty()) {
            ::unlink(m_path.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return m_path; }
    void Keep() { m_path.clear(); }

private:
    std::string m_path;
};

struct SaveTarget {
    std::string path;  // the file to write, links followed
    bool exists = false;
    struct stat status {};
};

// A link another user put into a shared folder (world-writable and sticky, like /tmp) is not
// followed: it could point a save at any file of ours. The rule the kernel applies to such links
// with protected_symlinks, applied here whatever the system's setting.
bool MayFollow(const std::filesystem::path& link, const struct stat& linkStatus)
{
    if (linkStatus.st_uid == ::geteuid()) {
        return true;
    }
    const std::filesystem::path folder = link.has_parent_path() ? link.parent_path() : ".";
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0) {
        return false;
    }
    const bool shared = (folderStatus.st_mode & S_ISVTX) && (folderStatus.st_mode & S_IWOTH);
    return !shared || linkStatus.st_uid == folderStatus.st_uid;
}

bool ReadLink(const std::filesystem::path& link, std::filesystem::path& text)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (n < 0) {
            return false;
        }
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            text = buffer;
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Follows links from `path` to the file a save writes, which need not exist yet.
bool ResolveTarget(const std::string& path, SaveTarget& target, std::string& error)
{
    namespace fs = std::filesystem;
    fs::path current(path);
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                error = CannotWrite(path, SystemText(errno));
                return false;
            }
            target.path = current.string();
            target.exists = false;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target.path = current.string();
            target.exists = true;
            target.status = st;
            return true;
        }
        if (!MayFollow(current, st)) {
            error = CannotWrite(path, "it is a link another user placed in a shared folder");
            return false;
        }
        fs::path next;
        if (!ReadLink(current, next)) {
            error = CannotWrite(path, SystemText(errno));
            return false;
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    error = CannotWrite(path, SystemText(ELOOP));
    return false;
}

std::string FolderOf(const std::string& file)
{
    const std::filesystem::path p(file);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// A replacement is a new file: it would split the file from its other hard links and take it
// from another owner, and it cannot be created in a folder we may not write. The file itself is
// written then.
bool MustWriteInPlace(const SaveTarget& target)
{
    return target.status.st_nlink > 1 || target.status.st_uid != ::geteuid() ||
           ::faccessat(AT_FDCWD, FolderOf(target.path).c_str(), W_OK | X_OK, AT_EACCESS) != 0;
}

// Overwrites the existing file itself. Owner, group, mode and links stay; an interrupted save
// can leave it damaged, which is why this is only the fallback.
bool WriteInPlace(const std::string& path, const SaveTarget& target,
                  const std::vector<uint8_t>& bytes, std::string& error)
{
    // Not following links and not waiting: whatever was swapped in since the check is refused
    // below, and a FIFO must not block the open.
    FileDescriptor fd(
        OpenFile(target.path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        error = CannotWrite(path, SystemText(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        error = CannotWrite(path, SystemText(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = CannotWrite(path, kNotRegularToSave);
        return false;
    }
    if (st.st_dev != target.status.st_dev || st.st_ino != target.status.st_ino) {
        error = CannotWrite(path, "it was replaced while being saved");
        return false;
    }
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    if (const int err = WriteSyncClose(fd, bytes, true); err != 0) {
        error = CannotWrite(path, SystemText(err));
        return false;
    }
    return true;
}

enum class ReplaceOutcome { Saved, Failed, WriteInPlace };

ReplaceOutcome Replace(const std::string& path, const SaveTarget& target,
                       const std::vector<uint8_t>& bytes, std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path file(target.path);
    const std::string folder = FolderOf(target.path);

    // Created exclusively and never through a link, so nothing already there is used; 0666 lets
    // the umask decide a new file's permissions.
    int raw = -1;
    std::string tempPath;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && raw < 0; ++attempt) {
        tempPath = TemporaryName(folder, file.filename().string()).string();
        raw = OpenFile(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                       0666);
        if (raw < 0 && errno != EEXIST) {
            error = CannotWrite(path, SystemText(errno));
            return ReplaceOutcome::Failed;
        }
    }
    if (raw < 0) {
        error = CannotWrite(path, "no free name for a temporary file in its folder");
        return ReplaceOutcome::Failed;
    }
    FileDescriptor fd(raw);
    TemporaryFile temp(tempPath);

    if (target.exists) {
        struct stat now {};
        if (::fstat(fd.Get(), &now) != 0) {
            error = CannotWrite(path, SystemText(errno));
            return ReplaceOutcome::Failed;
        }
        // A group we cannot give the new file is kept by writing the old one instead.
        if (now.st_gid != target.status.st_gid &&
            ::fchown(fd.Get(), static_cast<uid_t>(-1), target.status.st_gid) != 0) {
            return ReplaceOutcome::WriteInPlace;
        }
        // After the group: changing it may clear the set-id bits.
        if (::fchmod(fd.Get(), target.status.st_mode & 07777) != 0) {
            error = CannotWrite(path, SystemText(errno));
            return ReplaceOutcome::Failed;
        }
    }

    // On disk before the rename, so a crash leaves the old file or the new one, whole.
    int err = WriteSyncClose(fd, bytes, false);
    if (err != 0) {
        error = CannotWrite(path, SystemText(err));
        return ReplaceOutcome::Failed;
    }
    if (::rename(temp.Path().c_str(), target.path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + SystemText(errno);
        return ReplaceOutcome::Failed;
    }
    temp.Keep();
    err = SyncFolder(folder);
    if (err != 0) {
        error = CannotWrite(path, SystemText(err));
        return ReplaceOutcome::Failed;
    }
    return ReplaceOutcome::Saved;
}

}  // namespace

FileReadStatus ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes,
                             std::string& error, FileReadFailure* failure)
{
    bytes.clear();
    Record(failure, FileReadProblem::None);
    const auto notRegular = [&](const struct stat& st) {
        error = NotRegular(path);
        Record(failure,
               S_ISDIR(st.st_mode) ? FileReadProblem::Folder : FileReadProblem::NotRegular);
        return FileReadStatus::Unreadable;
    };
    const auto failed = [&](const std::string& text, int err) {
        error = text;
        RecordErrno(failure, err);
        bytes.clear();
        return err == EFBIG || err == EOVERFLOW ? FileReadStatus::TooLarge
                                                : FileReadStatus::Unreadable;
    };
    const auto tooLarge = [&] {
        error = TooLarge(path);
        Record(failure, FileReadProblem::TooLarge);
        bytes.clear();
        return FileReadStatus::TooLarge;
    };
    // Looked at before opening: opening a device can do things of its own (a serial line's
    // modem lines), and opening a FIFO waits for a writer.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        return failed(CannotOpen(path, SystemText(err)), err);
    }
    if (!S_ISREG(st.st_mode)) {
        return notRegular(st);
    }
    // Not waiting either, in case a FIFO took the file's place since.
    FileDescriptor fd(OpenFile(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        const int err = errno;
        return failed(CannotOpen(path, SystemText(err)), err);
    }
    if (::fstat(fd.Get(), &st) != 0) {
        const int err = errno;
        return failed(CannotRead(path, SystemText(err)), err);
    }
    if (!S_ISREG(st.st_mode)) {
        return notRegular(st);
    }
    if (st.st_size > static_cast<off_t>(SETTINGS_READ_LIMIT)) {
        return tooLarge();
    }
    bytes.reserve(static_cast<size_t>(st.st_size));
    // The limit holds while reading too: the file may be growing.
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
        if (n < 0) {
            const int err = errno;
            if (err == EINTR) {
                continue;
            }
            return failed(CannotRead(path, SystemText(err)), err);
        }
        if (n == 0) {
            return FileReadStatus::Ok;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (bytes.size() > SETTINGS_READ_LIMIT) {
            return tooLarge();
        }
    }
}

bool WriteFileSafely(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    SaveTarget target;
    if (!ResolveTarget(path, target, error)) {
        return false;
    }
    // Never opened: a FIFO would block the save, a device would take the bytes.
    if (target.exists && !S_ISREG(target.status.st_mode)) {
        error = CannotWrite(path, kNotRegularToSave);
        return false;
    }
    if (target.exists && MustWriteInPlace(target)) {
        return WriteInPlace(path, target, bytes, error);
    }
    switch (Replace(path, target, bytes, error)) {
        case ReplaceOutcome::Saved:
            return true;
        case ReplaceOutcome::Failed:
            return false;
        case ReplaceOutcome::WriteInPlace:
            break;
    }
    return WriteInPlace(path, target, bytes, error);
}

#elif defined(_WIN32)

namespace {

// Paths are UTF-8 in the program; the system's wide calls take UTF-16.
bool Wide(const std::string& path, std::wstring& wide)
{
    return !path.empty() && WideFromUtf8(path, wide);
}

constexpr const char* kBadName = "the name is not valid UTF-8";

// How long a replacement waits for others to let go of the file: 50 tries, 20 ms apart.
constexpr int kReplaceAttempts = 50;
constexpr DWORD kReplaceRetryMs = 20;

struct FileHandle {
    HANDLE h = INVALID_HANDLE_VALUE;
    explicit FileHandle(HANDLE handle) : h(handle) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool Valid() const { return h != INVALID_HANDLE_VALUE; }
    // 0, or the error of closing.
    DWORD Close()
    {
        const HANDLE old = std::exchange(h, INVALID_HANDLE_VALUE);
        return old == INVALID_HANDLE_VALUE || ::CloseHandle(old) ? 0 : ::GetLastError();
    }
};

FileReadProblem ProblemOfWin32(DWORD err)
{
    switch (err) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return FileReadProblem::NotFound;
        case ERROR_DIRECTORY:
            return FileReadProblem::PathNotFolder;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return FileReadProblem::NoPermission;
        case ERROR_CANT_RESOLVE_FILENAME:
            return FileReadProblem::LinkLoop;
        case ERROR_FILENAME_EXCED_RANGE:
            return FileReadProblem::NameTooLong;
        case ERROR_READ_FAULT:
        case ERROR_CRC:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_IO_DEVICE:
            return FileReadProblem::ReadError;
        default:
            return FileReadProblem::Other;
    }
}

void RecordWin32(FileReadFailure* failure, DWORD err)
{
    Record(failure, ProblemOfWin32(err));
    if (failure != nullptr) {
        failure->systemText = SystemErrorText(err);
    }
}

// 0 when every byte reached the file, else the error.
DWORD WriteAll(HANDLE h, const std::vector<uint8_t>& bytes)
{
    const uint8_t* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 1u << 20));
        if (!::WriteFile(h, p, chunk, &n, nullptr)) {
            return ::GetLastError();
        }
        if (n == 0) {
            return ERROR_WRITE_FAULT;  // no progress and no reason: nothing more will be taken
        }
        p += n;
        left -= n;
    }
    return 0;
}

// Writes the bytes (cutting what an old, longer content left behind), puts them on disk and
// closes: 0, or the first error.
DWORD WriteFlushClose(FileHandle& file, const std::vector<uint8_t>& bytes, bool truncate)
{
    DWORD err = WriteAll(file.h, bytes);
    if (err == 0 && truncate && !::SetEndOfFile(file.h)) {
        err = ::GetLastError();
    }
    if (err == 0 && !::FlushFileBuffers(file.h)) {
        err = ::GetLastError();
    }
    const DWORD closeErr = file.Close();
    return err != 0 ? err : closeErr;
}

// What a save found at the path before writing.
struct SaveTarget {
    bool exists = false;
    DWORD attributes = 0;
    BY_HANDLE_FILE_INFORMATION info{};
};

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// Looks at the path without following a link: a link (any reparse point) is refused, since it
// can lead a save anywhere, and so is anything but a file on a disk.
bool Inspect(const std::string& path, const std::wstring& wide, SaveTarget& target,
             std::string& error)
{
    if (IsDevicePath(wide)) {
        error = CannotWrite(path, kNotRegularToSave);
        return false;
    }
    FileHandle file(::CreateFileW(
        wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
        nullptr));
    if (!file.Valid()) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_FILE_NOT_FOUND) {
            target.exists = false;
            return true;
        }
        error = CannotWrite(path, SystemErrorText(err));
        return false;
    }
    if (!::GetFileInformationByHandle(file.h, &target.info)) {
        error = CannotWrite(path, SystemErrorText(::GetLastError()));
        return false;
    }
    target.exists = true;
    target.attributes = target.info.dwFileAttributes;
    if (target.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        error = CannotWrite(path, "it is a link");
        return false;
    }
    if ((target.attributes & FILE_ATTRIBUTE_DIRECTORY) || ::GetFileType(file.h) != FILE_TYPE_DISK) {
        error = CannotWrite(path, kNotRegularToSave);
        return false;
    }
    return true;
}

// Overwrites the existing file itself. Its links, owner and permissions stay; an interrupted
// save can leave it damaged, which is why this is only the fallback.
bool WriteInPlace(const std::string& path, const std::wstring& wide, const SaveTarget& target,
                  const std::vector<uint8_t>& bytes, std::string& error)
{
    FileHandle file(::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.Valid()) {
        error = CannotWrite(path, SystemErrorText(::GetLastError()));
        return false;
    }
    BY_HANDLE_FILE_INFORMATION now{};
    if (!::GetFileInformationByHandle(file.h, &now)) {
        error = CannotWrite(path, SystemErrorText(::GetLastError()));
        return false;
    }
    if (::GetFileType(file.h) != FILE_TYPE_DISK ||
        (now.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        error = CannotWrite(path, kNotRegularToSave);
        return false;
    }
    if (!SameFile(now, target.info)) {
        error = CannotWrite(path, "it was replaced while being saved");
        return false;
    }
    if (const DWORD err = WriteFlushClose(file, bytes, true); err != 0) {
        error = CannotWrite(path, SystemErrorText(err));
        return false;
    }
    return true;
}

// Removes the temporary file unless the save got as far as renaming it.
class TemporaryFile {
public:
    explicit TemporaryFile(std::wstring path) : m_path(std::move(path)) {}
    ~TemporaryFile()
    {
        if (!m_path.empty()) {
            ::DeleteFileW(m_path.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::wstring& Path() const { return m_path; }
    void Keep() { m_path.clear(); }

private:
    std::wstring m_path;
};

enum class ReplaceOutcome { Saved, Failed, WriteInPlace };

ReplaceOutcome Replace(const std::string& path, const std::wstring& wide, const SaveTarget& target,
                       const std::vector<uint8_t>& bytes, std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path file(wide);
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(L".");
    std::wstring tempPath;
    HANDLE raw = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && raw == INVALID_HANDLE_VALUE;
         ++attempt) {
        tempPath = TemporaryName(folder, Utf8FromWide(file.filename().wstring())).wstring();
        // Created new, never an existing file or whatever a link leads to.
        raw = ::CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (raw == INVALID_HANDLE_VALUE) {
            const DWORD err = ::GetLastError();
            if (err == ERROR_ACCESS_DENIED && target.exists) {
                return ReplaceOutcome::WriteInPlace;  // a folder we may not add files to
            }
            if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) {
                error = CannotWrite(path, SystemErrorText(err));
                return ReplaceOutcome::Failed;
            }
        }
    }
    if (raw == INVALID_HANDLE_VALUE) {
        error = CannotWrite(path, "no free name for a temporary file in its folder");
        return ReplaceOutcome::Failed;
    }
    FileHandle temp(raw);
    TemporaryFile cleanup(tempPath);
    // On disk before the rename, so a crash leaves the old file or the new one, whole.
    if (const DWORD err = WriteFlushClose(temp, bytes, false); err != 0) {
        error = CannotWrite(path, SystemErrorText(err));
        return ReplaceOutcome::Failed;
    }
    // The system refuses to replace a file while someone has it open without letting it be
    // deleted (a reader, a virus scanner looking at the new file): such holds are short, so the
    // replacement is tried again for a while before the save gives up.
    DWORD err = 0;
    for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
        if (::MoveFileExW(tempPath.c_str(), wide.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            cleanup.Keep();
            return ReplaceOutcome::Saved;
        }
        err = ::GetLastError();
        if (err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION) {
            break;
        }
        ::Sleep(kReplaceRetryMs);
    }
    error = "cannot replace " + path + ": " + SystemErrorText(err);
    return ReplaceOutcome::Failed;
}

}  // namespace

FileReadStatus ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes,
                             std::string& error, FileReadFailure* failure)
{
    bytes.clear();
    Record(failure, FileReadProblem::None);
    const auto failed = [&](const std::string& text, DWORD err) {
        error = text;
        RecordWin32(failure, err);
        bytes.clear();
        return FileReadStatus::Unreadable;
    };
    const auto notRegular = [&](bool folder) {
        error = NotRegular(path);
        Record(failure, folder ? FileReadProblem::Folder : FileReadProblem::NotRegular);
        return FileReadStatus::Unreadable;
    };
    const auto tooLarge = [&] {
        error = TooLarge(path);
        Record(failure, FileReadProblem::TooLarge);
        bytes.clear();
        return FileReadStatus::TooLarge;
    };
    std::wstring wide;
    if (!Wide(path, wide)) {
        return failed(CannotOpen(path, kBadName), ERROR_INVALID_NAME);
    }
    // Looked at before opening: opening a device can do things of its own (a serial line's
    // modem lines), and opening a pipe waits for the other end.
    if (IsDevicePath(wide)) {
        return notRegular(false);
    }
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD err = ::GetLastError();
        return failed(CannotOpen(path, SystemErrorText(err)), err);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return notRegular(true);
    }
    FileHandle file(::CreateFileW(wide.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        const DWORD err = ::GetLastError();
        return failed(CannotOpen(path, SystemErrorText(err)), err);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.h, &info)) {
        const DWORD err = ::GetLastError();
        return failed(CannotRead(path, SystemErrorText(err)), err);
    }
    if (::GetFileType(file.h) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return notRegular((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    }
    const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > SETTINGS_READ_LIMIT) {
        return tooLarge();
    }
    bytes.reserve(static_cast<size_t>(size));
    // The limit holds while reading too: the file may be growing.
    uint8_t chunk[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.h, chunk, sizeof chunk, &n, nullptr)) {
            const DWORD err = ::GetLastError();
            return failed(CannotRead(path, SystemErrorText(err)), err);
        }
        if (n == 0) {
            return FileReadStatus::Ok;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (bytes.size() > SETTINGS_READ_LIMIT) {
            return tooLarge();
        }
    }
}

bool WriteFileSafely(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::wstring wide;
    if (!Wide(path, wide)) {
        error = CannotWrite(path, kBadName);
        return false;
    }
    SaveTarget target;
    if (!Inspect(path, wide, target, error)) {
        return false;
    }
    // A replacement is a new file: it would split the file from its other hard links.
    if (target.exists && target.info.nNumberOfLinks > 1) {
        return WriteInPlace(path, wide, target, bytes, error);
    }
    switch (Replace(path, wide, target, bytes, error)) {
        case ReplaceOutcome::Saved:
            return true;
        case ReplaceOutcome::Failed:
            return false;
        case ReplaceOutcome::WriteInPlace:
            break;
    }
    return WriteInPlace(path, wide, target, bytes, error);
}

#endif
