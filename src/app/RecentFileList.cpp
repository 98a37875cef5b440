/*
 * Keeps the recent files in m_files, newest first, and mirrors them to the profile as File1, File2
 * and so on. ReadList replaces the list with the stored entries up to m_size and skips empty ones.
 * Add and Remove change the list and then rewrite the whole section. MenuText builds the caption
 * of one entry for the File menu.
 */
#include "app/RecentFileList.h"

#include <QDir>
#include <QFileInfo>

#include "app/Profile.h"

namespace {

const QString kSection = QStringLiteral("Recent File List");

// canonicalFilePath resolves links but is empty for a file that does not exist, so the cleaned
// absolute path is used then; either way the same file gives the same text, which lets Add find
// and move an earlier entry.
QString Normalised(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

void CRecentFileList::ReadList()
{
    m_files.clear();
    QSettings profile = OpenProfile();
    for (int i = 1; i <= m_size; ++i) {
        const QString path = profile.value(kSection + QStringLiteral("/File%1").arg(i)).toString();
        if (!path.isEmpty()) {
            m_files.append(path);
        }
    }
}

void CRecentFileList::WriteList() const
{
    QSettings profile = OpenProfile();
    // Clearing the section first drops keys past the new count: removing one of four files leaves
    // no stale File4 behind.
    profile.remove(kSection);
    for (int i = 0; i < m_files.size(); ++i) {
        profile.setValue(kSection + QStringLiteral("/File%1").arg(i + 1), m_files[i]);
    }
}

void CRecentFileList::Add(const QString& path)
{
    const QString file = Normalised(path);
    m_files.removeAll(file);
    m_files.prepend(file);
    while (m_files.size() > m_size) {
        m_files.removeLast();
    }
    WriteList();
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < m_files.size()) {
        m_files.removeAt(index);
        WriteList();
    }
}

QString CRecentFileList::MenuText(int index) const
{
    QString shown = QDir::toNativeSeparators(m_files.value(index));
    const QString home = QDir::toNativeSeparators(QDir::homePath());
    if (!home.isEmpty() && home != QLatin1String("/") &&
        shown.startsWith(home + QDir::separator())) {
        shown = QLatin1Char('~') + shown.mid(home.size());
    }
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}
