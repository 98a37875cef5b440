#pragma once

#include <QString>
#include <QStringList>

// The most recently opened or saved settings files, newest first, kept in the profile's
// section "Recent File List" as File1, File2, ...
class CRecentFileList {
public:
    explicit CRecentFileList(int size) : m_size(size) {}

    void ReadList();
    void WriteList() const;

    // Puts the file at the top; an entry for the same file moves up instead of repeating.
    void Add(const QString& path);
    void Remove(int index);

    int GetSize() const { return m_size; }
    bool IsEmpty() const { return m_files.isEmpty(); }
    const QStringList& Files() const { return m_files; }

    // The menu text of an entry: "&1 " and the path, the home folder shown as "~", with any
    // "&" of the name doubled so that it is shown rather than taken as a mnemonic.
    QString MenuText(int index) const;

private:
    int m_size;
    QStringList m_files;
};
