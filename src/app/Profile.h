#pragma once

#include <QSettings>
#include <QString>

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
