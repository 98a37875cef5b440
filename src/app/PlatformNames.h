#pragma once

// Names that follow the platform's shared libraries: the Camera Link serial libraries of the
// two board makers, and how the connection dialog speaks of library files.
#ifdef _WIN32
inline constexpr const char* EURESYS_SERIAL_LIBRARY = "clseremc.dll";
inline constexpr const char* MATROX_SERIAL_LIBRARY = "clsermtx.dll";
inline constexpr const char* LIBRARY_SUFFIX_LABEL = ".dll";
inline constexpr const char* LIBRARY_FILE_FILTER = "dll file (*.dll)";
inline constexpr const char* LIBRARY_DEFAULT_SUFFIX = "dll";
#else
inline constexpr const char* EURESYS_SERIAL_LIBRARY = "libclseremc.so";
inline constexpr const char* MATROX_SERIAL_LIBRARY = "libclsermtx.so";
inline constexpr const char* LIBRARY_SUFFIX_LABEL = ".so";
inline constexpr const char* LIBRARY_FILE_FILTER = "so file (*.so)";
inline constexpr const char* LIBRARY_DEFAULT_SUFFIX = "so";
#endif
