#include "tools/CsvLog.h"

#if defined(_WIN32)
#include "link/platform/win32/Win32Text.h"

#include "link/platform/win32/WindowsApi.h"
#else
#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "model/FileAccess.h"
#endif

std::string CsvLogFileName(const std::string& path)
{
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

#if !defined(_WIN32)

namespace {

std::string Reason(int error)
{
    return std::strerror(error);
}

}  // namespace

CsvLogStatus AppendCsvLog(const std::string& path, const std::string& header,
                          const std::string& line, std::string& error)
{
    // Never follow a link, never wait on a FIFO or a device: only a regular file is a log.
    const FileDescriptor fd(::open(
        path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (fd.Get() < 0) {
        error = Reason(errno);
        return CsvLogStatus::NotOpened;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return CsvLogStatus::NotOpened;
    }
    // Another station or viewer that holds the file locked has it open: the operator closes it.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        error = Reason(errno);
        return CsvLogStatus::NotOpened;
    }
    const off_t size = ::lseek(fd.Get(), 0, SEEK_END);
    if (size < 0) {
        error = Reason(errno);
        return CsvLogStatus::NotOpened;
    }
    // One write for everything that is added: a short one is taken back whole.
    const std::string bytes = size == 0 ? header + line : line;
    ssize_t written = -1;
    do {
        written = ::write(fd.Get(), bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(bytes.size())) {
        return CsvLogStatus::Written;
    }
    const int why = written < 0 ? errno : ENOSPC;
    if (written > 0 && ::ftruncate(fd.Get(), size) != 0) {
        error = Reason(errno);
        return CsvLogStatus::NotWritten;
    }
    error = Reason(why);
    return CsvLogStatus::NotWritten;
}

std::optional<std::string> ToShiftJis(std::string_view utf8)
{
    const iconv_t cd = ::iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string in(utf8);
    std::string out(2 * in.size() + 4, '\0');  // Shift-JIS never takes more bytes than UTF-8
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t r = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    if (r == static_cast<size_t>(-1) || inLeft != 0) {
        return std::nullopt;
    }
    out.resize(out.size() - outLeft);
    return out;
}

std::tm LocalTimeOf(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

#else  // Windows: the same files, the same bytes

CsvLogStatus AppendCsvLog(const std::string& path, const std::string& header,
                          const std::string& line, std::string& error)
{
    std::wstring wide;
    if (path.empty() || !WideFromUtf8(path, wide)) {
        error = "the name is not valid UTF-8";
        return CsvLogStatus::NotOpened;
    }
    if (IsDevicePath(wide)) {
        error = "not a regular file";
        return CsvLogStatus::NotOpened;
    }
    // Never through a link, never a device or a pipe: only a regular file is a log. Readers
    // (a spreadsheet showing it) may share it; another writer may not.
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                   nullptr, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = SystemErrorText(::GetLastError());
        return CsvLogStatus::NotOpened;
    }
    struct Closer {
        HANDLE h;
        ~Closer() { ::CloseHandle(h); }
    } closer{h};
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        error = "not a regular file";
        return CsvLogStatus::NotOpened;
    }
    // Another station or viewer that holds the file locked has it open: the operator closes it.
    OVERLAPPED whole{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                      &whole)) {
        error = SystemErrorText(::GetLastError());
        return CsvLogStatus::NotOpened;
    }
    struct Unlocker {
        HANDLE h;
        OVERLAPPED* whole;
        ~Unlocker() { ::UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, whole); }
    } unlocker{h, &whole};
    LARGE_INTEGER size{};
    if (!::SetFilePointerEx(h, LARGE_INTEGER{}, &size, FILE_END)) {
        error = SystemErrorText(::GetLastError());
        return CsvLogStatus::NotOpened;
    }
    // One write for everything that is added: a short one is taken back whole.
    const std::string bytes = size.QuadPart == 0 ? header + line : line;
    DWORD written = 0;
    const BOOL ok =
        ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    if (ok && written == bytes.size()) {
        return CsvLogStatus::Written;
    }
    const DWORD why = ok ? ERROR_DISK_FULL : ::GetLastError();
    if (written > 0 && (!::SetFilePointerEx(h, size, nullptr, FILE_BEGIN) || !::SetEndOfFile(h))) {
        error = SystemErrorText(::GetLastError());
        return CsvLogStatus::NotWritten;
    }
    error = SystemErrorText(why);
    return CsvLogStatus::NotWritten;
}

std::optional<std::string> ToShiftJis(std::string_view utf8)
{
    if (utf8.empty()) {
        return std::string();
    }
    std::wstring wide;
    if (!WideFromUtf8(std::string(utf8), wide)) {
        return std::nullopt;
    }
    // Code page 932 is Shift-JIS with the same extensions as iconv's CP932.
    constexpr UINT kShiftJis = 932;
    BOOL lossy = FALSE;
    const int size = static_cast<int>(wide.size());
    const int n = ::WideCharToMultiByte(kShiftJis, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr,
                                        0, nullptr, &lossy);
    if (n <= 0 || lossy) {
        return std::nullopt;
    }
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(kShiftJis, WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data(), n,
                          nullptr, &lossy);
    return lossy ? std::nullopt : std::optional<std::string>(out);
}

std::tm LocalTimeOf(std::time_t t)
{
    std::tm local{};
    localtime_s(&local, &t);
    return local;
}

#endif
