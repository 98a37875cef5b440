#include "app/Profile.h"

#include <QFile>
#include <QStringList>

#include "app/Strings.h"
#include "link/platform/posix/ComPortMap.h"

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
    SetComPortProfileLookup(install ? ComPortProfileLookup(GetComPortEntry) : nullptr);
}

std::string GetComPortEntry(int port)
{
    const QVariant value = OpenProfile().value(QString::fromStdString(ComPortProfileKey(port)));
    if (!value.isValid()) {
        return {};
    }
    // A hand-edited entry with a comma comes back as a list; taken back as it was written, it
    // still names its device.
    QString text = value.typeId() == QMetaType::QStringList
                       ? value.toStringList().join(QLatin1Char(','))
                       : value.toString();
    if (text.isEmpty() && !value.canConvert<QString>()) {
        text = QStringLiteral("?");  // not text at all: refused like any other bad entry
    }
    return QFile::encodeName(text).toStdString();
}

ComPortMapping ResolveComPortWithProfile(int port)
{
    return ResolveComPort(port, GetComPortEntry);
}

bool WriteComPortEntries(const std::map<int, std::string>& entries, QString& error)
{
    QSettings profile = OpenProfile();
    // Asked first: a change that cannot reach the file must not wait in memory either, where
    // a later write of anything else would carry it out after all.
    if (!profile.isWritable()) {
        error = LoadQString(IDS_PORT_PROFILE_NOT_WRITTEN).arg(profile.fileName());
        return false;
    }
    std::map<QString, QVariant> before;
    for (const auto& [port, path] : entries) {
        const QString key = QString::fromStdString(ComPortProfileKey(port));
        before[key] = profile.value(key);
        if (path.empty()) {
            profile.remove(key);
        } else {
            profile.setValue(key, QFile::decodeName(QByteArray::fromStdString(path)));
        }
    }
    profile.sync();
    if (profile.status() == QSettings::NoError) {
        return true;
    }
    error = LoadQString(IDS_PORT_PROFILE_NOT_WRITTEN).arg(profile.fileName());
    // Nothing reached the file (a full disk, say): put back what was read before, so that
    // neither later readers nor a later write see the change.
    for (const auto& [key, value] : before) {
        if (value.isValid()) {
            profile.setValue(key, value);
        } else {
            profile.remove(key);
        }
    }
    return false;
}
