#include "tools/CsvLog.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "model/FileAccess.h"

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

std::string CsvLogFileName(const std::string& path)
{
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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
