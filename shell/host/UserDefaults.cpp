/*
 * Wraps one INI-format QSettings: reads look for the key before taking its value, and writes and
 * removals end in sync(), whose result those two callers drop.
 */
#include "host/UserDefaults.h"

#include "frame/core/FrameSettings.h"

#include <QDir>
#include <QFileInfo>

namespace yj {

QString UserDefaults::defaultPath()
{
    return QDir(yj::FrameSettings::instance().supportDir()).filePath(QStringLiteral("user-defaults.ini"));
}

UserDefaults::UserDefaults(const QString &path)
    : m_path(path), m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
}

bool UserDefaults::contains(const QString &key) const { return m_settings->contains(key); }

std::optional<QString> UserDefaults::text(const QString &key) const
{
    // Testing for presence keeps a stored empty text apart from a missing key, so textOr() gives
    // the fallback only for the latter.
    if (!m_settings->contains(key))
        return std::nullopt;
    return m_settings->value(key).toString();
}

QString UserDefaults::textOr(const QString &key, const QString &fallback) const
{
    return text(key).value_or(fallback);
}

void UserDefaults::setText(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    sync();
}

void UserDefaults::remove(const QString &key)
{
    m_settings->remove(key);
    sync();
}

bool UserDefaults::sync()
{
    m_settings->sync();
    // The status covers access and format errors alike.
    return m_settings->status() == QSettings::NoError;
}

} // namespace yj
