#pragma once

#include <string>

// A shared library loaded at run time (dlopen; LoadLibraryW on Windows). Closes the library when
// destroyed unless KeepLoaded() was called.
class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads the library; false (and LastError() says why) when it cannot be loaded.
    bool Open(const std::string& fileName);
    bool IsOpen() const { return m_handle != nullptr; }

    // Address of an exported symbol, or nullptr.
    void* Symbol(const char* name) const;

    template <typename Fn>
    Fn Function(const char* name) const
    {
        return reinterpret_cast<Fn>(Symbol(name));
    }

    // Gives up ownership: the library stays loaded for the rest of the process, so code that
    // still holds its entry points (even during static destruction) stays valid.
    void KeepLoaded() { m_handle = nullptr; }

    const std::string& LastError() const { return m_error; }

private:
    void Close();

    void* m_handle = nullptr;
    std::string m_error;
};
