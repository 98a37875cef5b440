/*
 * Turns the connection dialog's choice into a library name, decides whether start-up reads the
 * settings from the camera, and builds the COM indicator's text.
 */
#include "model/Connection.h"

#include <filesystem>

#include "link/CommPort.h"

std::string CameraLinkLibraryFor(int radioIndex, const std::string& typedName)
{
    if (radioIndex == CONNECTION_INDEX_EURESYS) {
        return EURESYS_SERIAL_LIBRARY;
    }
    if (radioIndex == CONNECTION_INDEX_MATROX) {
        return MATROX_SERIAL_LIBRARY;
    }
    // On Windows, "mylink" becomes "mylink.dll", while "mylink.dll" and an empty name stay as they
    // are.
    if (!typedName.empty() && !std::filesystem::path(typedName).has_extension()) {
        return typedName + LIBRARY_SUFFIX;
    }
    return typedName;
}

bool ReadsAtStart(ConnectionKind kind, bool fileNamed, bool comOpen)
{
    return kind == ConnectionKind::CameraLink || (!fileNamed && comOpen);
}

std::string ComIndicatorText(const CCommPort& port)
{
    return port.IsComOpen() ? "COM" + std::to_string(port.GetPortNumber()) : " ?";
}
