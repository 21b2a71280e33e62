#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <array>

namespace yj::test {

// Points the application's folders (Documents, databases, temporary,
// Support) at subfolders of a fresh temporary folder for as long as it lives.
// On destruction it closes mydb.sql and yuedu.db when they are open (they live
// in that folder),
// puts back the folder settings it found and removes the folder.
class TempAppFolders {
public:
    TempAppFolders();
    ~TempAppFolders();
    TempAppFolders(const TempAppFolders &) = delete;
    TempAppFolders &operator=(const TempAppFolders &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Opens mydb.sql in the databases folder; false when it cannot be opened.
    bool openVideoDatabase();

private:
    static const std::array<const char *, 4> Keys;
    QTemporaryDir m_dir;
    std::array<QVariant, 4> m_previous;
};

} // namespace yj::test
