#pragma once

// How the connection dialog speaks of library files, the platform's way.
#ifdef _WIN32
inline constexpr const char* LIBRARY_SUFFIX_LABEL = ".dll";
inline constexpr const char* LIBRARY_FILE_FILTER = "dll file (*.dll)";
inline constexpr const char* LIBRARY_DEFAULT_SUFFIX = "dll";
#else
inline constexpr const char* LIBRARY_SUFFIX_LABEL = ".so";
inline constexpr const char* LIBRARY_FILE_FILTER = "so file (*.so)";
inline constexpr const char* LIBRARY_DEFAULT_SUFFIX = "so";
#endif
