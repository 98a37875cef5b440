// Loading a library at run time with LoadLibraryW. Our headers come before <windows.h>, whose
// macros would otherwise rename the serial layer's constants.

#include "link/platform/SharedLibrary.h"
#include "link/platform/win32/Win32Text.h"

#include "link/platform/win32/WindowsApi.h"

bool SharedLibrary::Open(const std::string& fileName)
{
    Close();
    m_error.clear();
    std::wstring wide;
    if (!WideFromUtf8(fileName, wide)) {
        m_error = fileName + ": the name is not valid UTF-8";
        return false;
    }
    // A library that fails to load must not put up the system's own error box.
    const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = ::LoadLibraryW(wide.c_str());
    const DWORD error = module == nullptr ? ::GetLastError() : 0;
    ::SetErrorMode(oldMode);
    if (module == nullptr) {
        m_error = fileName + ": " + SystemErrorText(error);
        return false;
    }
    m_handle = module;
    return true;
}

void* SharedLibrary::Symbol(const char* name) const
{
    if (m_handle == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(m_handle), name));
}

void SharedLibrary::Close()
{
    if (m_handle != nullptr) {
        ::FreeLibrary(static_cast<HMODULE>(m_handle));
        m_handle = nullptr;
    }
}
