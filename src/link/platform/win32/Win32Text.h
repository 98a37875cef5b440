#pragma once

#include <string>

// Text across the Win32 boundary: the core speaks UTF-8, the system's wide calls UTF-16.
// (No <windows.h> here: its macros would rename the serial layer's constants.)

// False when `utf8` is not valid UTF-8 (nothing is guessed) or holds a NUL.
bool WideFromUtf8(const std::string& utf8, std::wstring& wide);
std::string Utf8FromWide(const std::wstring& wide);

// The system's text for an error code of GetLastError, without the trailing line break,
// e.g. "The system cannot find the file specified. (error 2)".
std::string SystemErrorText(unsigned long error);

// Whether a path names a device rather than a file: the device namespace (\\.\COM1,
// \\.\pipe\x) and the old names the system maps there (CON, NUL, COM1, ...). Opening one can
// do things of its own, so file code refuses them unopened.
bool IsDevicePath(const std::wstring& path);
