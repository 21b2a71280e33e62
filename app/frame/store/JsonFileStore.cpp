#include "frame/store/JsonFileStore.h"

#include "frame/core/FrameSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtDebug>

#include <array>

namespace yj {

namespace {

// Creates the Documents folder when it is missing. Empty text on failure.
QString documentsFolder()
{
    const QString dir = FrameSettings::instance().documentsDir();
    if (dir.isEmpty())
        return {};
    if (!QDir(dir).exists() && !QDir().mkpath(dir))
        return {};
    return dir;
}

// "%" is escaped first, so «a/b» and «a%2Fb» name two files; a key without
// "%" keeps the file name it always had.
QString fileNameForKey(const QString &key)
{
    QString name = key;
    name.replace(QLatin1Char('%'), QLatin1String("%25"));
    name.replace(QLatin1Char('/'), QLatin1String("%2F"));
    return name + QLatin1String(".json");
}

// A NUL would cut the path short at the system call and name another file.
bool usableKey(const QString &key) { return !key.contains(QChar(u'\0')); }

} // namespace

QString JsonFileStore::fileForKey(const QString &key)
{
    return FrameSettings::instance().documentsDir() + QLatin1Char('/') + fileNameForKey(key);
}

bool JsonFileStore::isReservedKey(const QString &key)
{
    static const std::array<QLatin1StringView, 15> reserved = {
        QLatin1StringView("theme_mode"), QLatin1StringView("rsaurl"), QLatin1StringView("fuwuurl"),
        QLatin1StringView("mydb"), QLatin1StringView("validstatus"), QLatin1StringView("search"),
        QLatin1StringView("searchlishi"), QLatin1StringView("hot_cache"), QLatin1StringView("homesearch"),
        QLatin1StringView("username"), QLatin1StringView("usernameupup"), QLatin1StringView("viptime"),
        QLatin1StringView("usernew"), QLatin1StringView("first_login_reward_received"),
        QLatin1StringView("time"),
    };
    for (const auto &r : reserved) {
        if (key == r)
            return true;
    }
    return false;
}

bool JsonFileStore::isSafeKey(const QString &key)
{
    if (key.isEmpty() || key == QLatin1String(".") || key == QLatin1String(".."))
        return false;
    return usableKey(key);
}

std::optional<QString> JsonFileStore::readNow(const QString &key)
{
    if (!usableKey(key))
        return std::nullopt;
    const QString dir = documentsFolder();
    if (dir.isEmpty())
        return std::nullopt;
    QFile file(dir + QLatin1Char('/') + fileNameForKey(key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;

    // Strict decoding: a broken byte makes the value unreadable instead of
    // turning into replacement characters. A leading BOM is kept as content.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    if (text.isNull())
        text = QLatin1String(""); // an empty file is an empty value, not a missing one
    return text;
}

bool JsonFileStore::writeNow(const QString &key, const QString &text)
{
    if (!usableKey(key))
        return false;
    const QString dir = documentsFolder();
    if (dir.isEmpty())
        return false;
    // QSaveFile writes a temporary file next to the target and renames it
    // over the target on commit; it never falls back to writing in place.
    QSaveFile file(dir + QLatin1Char('/') + fileNameForKey(key));
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "JsonFileStore: cannot open" << file.fileName() << file.errorString();
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        qWarning().noquote() << "JsonFileStore: cannot write" << file.fileName() << file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qWarning().noquote() << "JsonFileStore: cannot commit" << file.fileName() << file.errorString();
        return false;
    }
    return true;
}

// Both operations do their file work before their first suspension point.
// The tasks start eagerly, so the file operations happen in exactly the order
// in which callers issue them, waited for or not: writes of one key are
// applied in issue order and a read sees the last write issued before it.
QCoro::Task<std::optional<QString>> JsonFileStore::read(const QString &key)
{
    co_return readNow(key);
}

QCoro::Task<bool> JsonFileStore::write(const QString &key, const QString &text)
{
    co_return writeNow(key, text);
}

} // namespace yj
