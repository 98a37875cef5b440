#pragma once

// <windows.h> as the program uses it. Include it after the program's own headers, and only in
// source files: it defines CE_*, PURGE_*, ONESTOPBIT and the parities as macros (with the same
// values as the serial layer's constants, which they must not rename), and LoadString and
// MessageBox, which would rename the string table's and the user interface's own.

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max stay functions
#endif
#include <windows.h>
#undef LoadString
#undef MessageBox
