#pragma once

#include <QSettings>
#include <QString>
#include <map>
#include <string>

#include "link/platform/posix/ComPortMap.h"

// The program's profile: per user, kept under the company "Norvik Inc." and the application
// title " VELANCAM-SX" (leading blank included), as it has always been addressed.
QSettings OpenProfile();

// Section and entry of the last COM port, written at exit and never read at start-up.
inline constexpr const char* PROFILE_SETTINGS = "Settings";
inline constexpr const char* PROFILE_COM_PORT = "COM Port";

int GetProfileInt(const QString& section, const QString& entry, int defaultValue);
void WriteProfileInt(const QString& section, const QString& entry, int value);
QString GetProfileString(const QString& section, const QString& entry);

// Points the serial layer's COM port lookup at the profile's entries "Ports/COM<n>"
// (install = false removes it again).
void UseProfileForComPorts(bool install);

// The profile's device path for COM port `port`, "" when it has none.
std::string GetComPortEntry(int port);

// COM port n as the environment and the profile map it now.
ComPortMapping ResolveComPortWithProfile(int port);

// Stores the entries given (port -> device path; "" removes the port's entry) together. False
// when the profile could not be written, with the text for the operator in `error`; what the
// profile then holds is whatever it held before.
bool WriteComPortEntries(const std::map<int, std::string>& entries, QString& error);
