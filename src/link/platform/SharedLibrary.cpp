/*
 * Owns one dlopen handle. Open drops any earlier library and records the dlerror text when loading
 * fails. Symbol looks up exports through the current handle. Destruction or move-assignment closes
 * the handle unless it was moved out or released.
 */
#include "link/platform/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

SharedLibrary::~SharedLibrary()
{
    Close();
}

// The source is left without a handle, so its destructor closes nothing.
SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_error(std::move(other.m_error))
{
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept
{
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_error = std::move(other.m_error);
    }
    return *this;
}

bool SharedLibrary::Open(const std::string& fileName)
{
    Close();
    m_error.clear();
    // RTLD_LOCAL keeps the library's symbols from interposing on the program's own.
    m_handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* why = dlerror();
        // dlerror may return null, so a fallback message names the file.
        m_error = why != nullptr ? why : "cannot load " + fileName;
        return false;
    }
    return true;
}

void* SharedLibrary::Symbol(const char* name) const
{
    if (m_handle == nullptr) {
        return nullptr;
    }
    return dlsym(m_handle, name);
}

void SharedLibrary::Close()
{
    if (m_handle != nullptr) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}
