#include "downloads/engine/DownloadPaths.h"

#include "frame/core/FrameSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace yj::download_paths {

QString fsName(const QString &id)
{
    QString name;
    name.reserve(id.size() + 1);
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u < 0x20 || u == 0x7F)
            name.append(QLatin1Char('_'));
        else
            name.append(c);
    }
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QLatin1Char('_'));

    // A changed name gets the hash of the id too: "a/b" and "a_b" must not
    // share one folder (deleting one would delete the other's files).
    if (name == id && name.toUtf8().size() <= MaxNameBytes)
        return name;

    const QString suffix = QLatin1Char('~')
        + QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
    const int budget = MaxNameBytes - static_cast<int>(suffix.toUtf8().size());
    QString cut;
    int bytes = 0;
    for (int i = 0; i < name.size();) {
        // A surrogate pair is one character: never split it.
        const int len = (name.at(i).isHighSurrogate() && i + 1 < name.size()) ? 2 : 1;
        const int charBytes = static_cast<int>(name.mid(i, len).toUtf8().size());
        if (bytes + charBytes > budget)
            break;
        cut += name.mid(i, len);
        bytes += charBytes;
        i += len;
    }
    return cut + suffix;
}

QString downloadsDir() { return FrameSettings::instance().documentsDir() + QStringLiteral("/downloads"); }

QString taskFolder(const QString &downloadsDir, const QString &id) { return downloadsDir + QLatin1Char('/') + fsName(id); }

QString mp4File(const QString &downloadsDir, const QString &id)
{
    return downloadsDir + QLatin1Char('/') + fsName(id) + QStringLiteral(".mp4");
}

void removeStaleMp4Parts(const QString &downloadsDir, const QString &id)
{
    const QString prefix = fsName(id) + QStringLiteral(".mp4.");
    const QDir dir(downloadsDir);
    // Plain prefix and suffix tests: an id may hold glob characters.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (name.startsWith(prefix) && name.endsWith(QLatin1String(".part")))
            QFile::remove(dir.filePath(name));
    }
}

bool isDirectChild(const QString &downloadsDir, const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString root = QFileInfo(downloadsDir).canonicalFilePath();
    if (root.isEmpty())
        return false;
    // The parent is resolved canonically; the last component is taken as
    // written, so a link named inside downloads/ counts as the child itself.
    const QFileInfo info(QDir::cleanPath(QDir(downloadsDir).absoluteFilePath(path)));
    const QString leaf = info.fileName();
    if (leaf.isEmpty() || leaf == QLatin1String(".") || leaf == QLatin1String(".."))
        return false;
    // cleanPath has folded any "..": compare the remaining parent.
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    return !parent.isEmpty() && parent == root;
}

bool removeChild(const QString &downloadsDir, const QString &path, QString *error)
{
    if (!isDirectChild(downloadsDir, path)) {
        if (error)
            *error = QStringLiteral("路径不在下载文件夹内: ") + path;
        return false;
    }
    const QFileInfo info(QDir::cleanPath(QDir(downloadsDir).absoluteFilePath(path)));
    if (!info.exists() && !info.isSymLink())
        return true;
    bool ok = false;
    if (info.isSymLink() || !info.isDir())
        ok = QFile::remove(info.absoluteFilePath());
    else
        ok = QDir(info.absoluteFilePath()).removeRecursively();
    if (!ok && error)
        *error = QStringLiteral("无法删除: ") + info.absoluteFilePath();
    return ok;
}

} // namespace yj::download_paths
