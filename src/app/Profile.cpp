#include "app/Profile.h"

#include "app/Strings.h"
#include "link/platform/posix/PosixSerialDevice.h"

namespace {

QString Key(const QString& section, const QString& entry)
{
    return section + QLatin1Char('/') + entry;
}

}  // namespace

QSettings OpenProfile()
{
    return QSettings(LoadQString(IDS_COMPANY), LoadQString(IDS_APP_TITLE));
}

int GetProfileInt(const QString& section, const QString& entry, int defaultValue)
{
    bool ok = false;
    const int value = OpenProfile().value(Key(section, entry)).toInt(&ok);
    return ok ? value : defaultValue;
}

void WriteProfileInt(const QString& section, const QString& entry, int value)
{
    OpenProfile().setValue(Key(section, entry), value);
}

QString GetProfileString(const QString& section, const QString& entry)
{
    return OpenProfile().value(Key(section, entry)).toString();
}

void UseProfileForComPorts(bool install)
{
    if (!install) {
        SetComPortProfileLookup(nullptr);
        return;
    }
    SetComPortProfileLookup([](int port) {
        return GetProfileString(QStringLiteral("Ports"), QStringLiteral("COM%1").arg(port))
            .toStdString();
    });
}
