// Loading a library at run time with dlopen.

#include <dlfcn.h>

#include "link/platform/SharedLibrary.h"

bool SharedLibrary::Open(const std::string& fileName)
{
    Close();
    m_error.clear();
    // RTLD_LOCAL keeps the library's symbols from interposing on the program's own.
    m_handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* why = dlerror();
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
