/*
 * Opens an existing file and takes an exclusive, non-blocking lock on all of it for the object's
 * lifetime, so code under test meets a file that is already locked. On Windows the lock is
 * LockFileEx; elsewhere it is flock. Holds() is true only when both the open and the lock
 * succeeded. The destructor closes the handle, which ends the lock.
 */
#pragma once

// A file another program holds locked, as a spreadsheet or a second station does with a log.

#include <string>

#if defined(_WIN32)
#include <filesystem>

#include "link/platform/win32/WindowsApi.h"

class HeldFile {
public:
    explicit HeldFile(const std::string& path)
        : m_handle(::CreateFileW(std::filesystem::path(path).wstring().c_str(),
                                 GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        // Zeroed, it puts the lock's start at offset 0; with both length halves at MAXDWORD, the
        // range reaches past any size the file can have.
        OVERLAPPED whole{};
        m_locked = m_handle != INVALID_HANDLE_VALUE &&
                   ::LockFileEx(m_handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                                MAXDWORD, MAXDWORD, &whole);
    }
    ~HeldFile()
    {
        if (m_handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(m_handle);
        }
    }
    // Copying is deleted so that only one object ever closes the handle.
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool Holds() const { return m_locked; }

private:
    HANDLE m_handle;
    bool m_locked = false;
};
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class HeldFile {
public:
    // Opened read-only, because flock needs no write access to take an exclusive lock.
    explicit HeldFile(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        // LOCK_NB makes a lock held elsewhere fail at once instead of waiting; a failed open
        // leaves m_fd negative, and Holds stays false.
        m_locked = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldFile()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool Holds() const { return m_locked; }

private:
    int m_fd;
    bool m_locked = false;
};
#endif
