/*
 * Moves text and error codes across the Win32 boundary: UTF-8 and UTF-16 are converted with the
 * usual two calls, one to measure and one to fill, and GetLastError codes become English text
 * where the system has it. IsDevicePath checks path prefixes, before and after GetFullPathNameW,
 * which maps old names like COM1 into the device namespace.
 */
#include "link/platform/win32/Win32Text.h"

#include "link/platform/win32/WindowsApi.h"

bool WideFromUtf8(const std::string& utf8, std::wstring& wide)
{
    wide.clear();
    if (utf8.empty()) {
        return true;
    }
    if (utf8.find('\0') != std::string::npos) {
        return false;  // a name would end there
    }
    const int size = static_cast<int>(utf8.size());
    // A null buffer makes this call return only the needed length. MB_ERR_INVALID_CHARS makes a
    // bad byte sequence fail with 0 rather than be replaced.
    const int n =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (n <= 0) {
        return false;
    }
    wide.resize(static_cast<size_t>(n));
    // The second call must fill exactly the measured count, or the conversion counts as failed.
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(),
                                 n) == n;
}

std::string Utf8FromWide(const std::wstring& wide)
{
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    // A failed measurement gives an empty string, the same as empty input.
    if (n <= 0) {
        return {};
    }
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

std::string SystemErrorText(unsigned long error)
{
    // English like the rest of the program's texts, else the system's own language.
    wchar_t* buffer = nullptr;
    DWORD n = 0;
    // US English is tried first; language 0 lets the system choose its own. The loop stops at the
    // first text found.
    for (const DWORD language : {DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}, DWORD{0}}) {
        n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, language, reinterpret_cast<wchar_t*>(&buffer), 0,
                             nullptr);
        if (n > 0) {
            break;
        }
    }
    std::wstring text;
    if (n > 0 && buffer != nullptr) {
        text.assign(buffer, n);
    }
    ::LocalFree(buffer);
    // The system ends its texts with a line break (and sometimes a full stop before it).
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    const std::string code = "error " + std::to_string(error);
    // With no system text at all, only "error N" is returned.
    return text.empty() ? code : Utf8FromWide(text) + " (" + code + ")";
}

bool IsDevicePath(const std::wstring& path)
{
    const auto deviceNamespace = [](const std::wstring& p) {
        // rfind from position 0 is a starts-with test, and it is case-sensitive.
        return p.rfind(L"\\\\.\\", 0) == 0 || p.rfind(L"//./", 0) == 0 ||
               p.rfind(L"\\\\?\\GLOBALROOT", 0) == 0;
    };
    if (deviceNamespace(path)) {
        return true;
    }
    wchar_t full[MAX_PATH];
    const DWORD n = ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    // A result of MAX_PATH or more means the buffer was too small, and the path is then not
    // treated as a device. For example, "COM1" expands to \\.\COM1 and is a device, while "a.ini"
    // expands to a folder path and is not.
    return n > 0 && n < MAX_PATH && deviceNamespace(full);
}
