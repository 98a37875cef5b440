#pragma once

#include <string>

class CCommPort;

// How the program reaches the camera, as the operator chose it at start-up, and the rules that
// follow from that choice. The connection dialog numbers its 13 buttons 0..12: COM 1..COM10,
// then the two board makers' libraries, then a library file the operator names.
enum class ConnectionKind { Com = 0, CameraLink = 1 };

inline constexpr int CONNECTION_INDEX_EURESYS = 10;
inline constexpr int CONNECTION_INDEX_MATROX = 11;
inline constexpr int CONNECTION_INDEX_OTHER = 12;
inline constexpr int START_SPEED = 9600;

// The board makers' serial libraries and library files in general, named the platform's way
// (also as the connection dialog speaks of them).
#ifdef _WIN32
inline constexpr const char* EURESYS_SERIAL_LIBRARY = "clseremc.dll";
inline constexpr const char* MATROX_SERIAL_LIBRARY = "clsermtx.dll";
inline constexpr const char* LIBRARY_SUFFIX = ".dll";
inline constexpr const char* LIBRARY_FILE_FILTER = "dll file (*.dll)";
inline constexpr const char* LIBRARY_DEFAULT_SUFFIX = "dll";
#else
inline constexpr const char* EURESYS_SERIAL_LIBRARY = "libclseremc.so";
inline constexpr const char* MATROX_SERIAL_LIBRARY = "libclsermtx.so";
inline constexpr const char* LIBRARY_SUFFIX = ".so";
inline constexpr const char* LIBRARY_FILE_FILTER = "so file (*.so)";
inline constexpr const char* LIBRARY_DEFAULT_SUFFIX = "so";
#endif

// The library a Camera Link choice loads: a maker's library for their button, otherwise the
// typed name; a name without any extension gets the platform's, as the platform's own library
// loader does with bare names.
std::string CameraLinkLibraryFor(int radioIndex, const std::string& typedName);

// Whether start-up reads every setting from the camera: always over Camera Link; over a COM
// port only when it opened and no settings file is named (the file's values replace them).
bool ReadsAtStart(ConnectionKind kind, bool fileNamed, bool comOpen);

// The status bar's COM indicator: "COM<n>" while a COM port is open, " ?" otherwise.
std::string ComIndicatorText(const CCommPort& port);
