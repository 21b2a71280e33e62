/*
 * Holds the application's settings as one key-to-value map behind a read-write lock, shared
 * through a single instance. Values come in layers: built-in defaults, then default overrides,
 * then whatever loadFile or setValue writes on top. Writers change the map under the write lock,
 * release it and then emit changed(), while the named getters read through text() and value().
 * Resetting rebuilds the lower two layers and discards the top one.
 */
#include "frame/core/FrameSettings.h"

#include "frame/core/PlatformServices.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace yj {

namespace {

// Keys listed here have a value from construction on; a key that is not listed reads as empty
// until an override, a file or setValue supplies it.
QVariantMap builtInDefaults()
{
    using namespace settings_keys;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Without an application data location, the folders go under a hidden directory in the user's
    // home.
    const QString base = data.isEmpty() ? QDir::homePath() + "/.yunjian" : data;
    return {
        {DocumentsDir, base + "/Documents"},
        {DatabasesDir, base + "/databases"},
        {TemporaryDir, QDir::tempPath() + "/yunjian"},
        {SupportDir, base + "/Support"},
        {AppTitleText, QStringLiteral("云笺-影视")},
        {AppId, QStringLiteral("yunjian")},
        {AppVersion, QStringLiteral("3.1.0")},
        {LineFileMain, QStringLiteral("https://line-a.example.com/line.txt")},
        {LineFileBackup, QStringLiteral("https://line-b.example.net/line.txt")},
        {ErrorReportUrl, QStringLiteral("https://report.example.org/error.php")},
        {ProbePortalFirst, QStringLiteral("https://portal-a.example.com/")},
        {ProbePortalSecond, QStringLiteral("https://portal-b.example.net/")},
        // Scrambled forms: filler characters ("*" and "#") mixed into the address.
        {ScrambledFirst, QStringLiteral("h*t#t*p#s*:#/*/#s*u#b*.#e*x#a*m#p*l#e*.#c*o#m*/#p*u#b*l#i*c#.*j#s*o#n")},
        {ScrambledSecond, QStringLiteral("h*t#t*p#s*:#/*/#p*u#b*.#e*x#a*m#p*l#e*.#c*o#m*/#f*a#b*u#.*p#h*p")},
        // Removed from a scrambled text before use (unscrambleStoredText).
        {ScrambleFillers, QStringLiteral("*#~^!`|")},
        {AdConfigUrl, QStringLiteral("https://ads.example.com/config.json")},
        {OperatorContact, QStringLiteral("https://contact.example.com/")},
        {RatingSiteUrl, QStringLiteral("https://rating.example.org")},
        {WelfareContact, QStringLiteral("@yunjian_ads")},
        // Example only: a deployment puts the value its parse interfaces expect.
        {ParseSigningValue, QStringLiteral("yjExample012")},
        {NovelFanGroupLink, QStringLiteral("https://group.example.com/yunjian")},
        {NovelCommunityPageLink, QStringLiteral("https://community.example.com/sources/")},
        {NovelRecommendedSourcesUrl, QStringLiteral("https://sources.example.net/recommended.json")},
        {NovelAppShareLink, QStringLiteral("https://share.example.org/yunjian")},
        {NovelRankQidian, QStringLiteral("https://rank-a.example.com/rank/")},
        {NovelRankFaloo, QStringLiteral("https://rank-b.example.net/rank/")},
        {NovelRankZongheng, QStringLiteral("https://rank-c.example.org/rank/")},
    };
}

} // namespace

FrameSettings &FrameSettings::instance()
{
    // Created on first use; C++ guarantees that concurrent first calls initialise it once.
    static FrameSettings settings;
    return settings;
}

// Runs while instance() is still initialising its static, so nothing called from here may call
// instance() before the constructor returns: re-entering that initialisation is undefined
// behaviour.
FrameSettings::FrameSettings() : m_values(builtInDefaults())
{
    // The platform layer reads settings and opens links through the frame.
    connectPlatformServices();
}

// Drops values from loadFile and setValue as well, so a settings file has to be loaded again after
// a reset.
void FrameSettings::resetToDefaults()
{
    // Built before locking, so readers do not wait while the standard paths are looked up.
    QVariantMap values = builtInDefaults();
    {
        QWriteLocker lock(&m_lock);
        // Overrides go in after the defaults and replace those with the same key.
        for (auto it = m_defaultOverrides.cbegin(); it != m_defaultOverrides.cend(); ++it)
            values.insert(it.key(), it.value());
        m_values = std::move(values);
    }
    // Emitted after the inner block has released the lock, because a directly connected slot may
    // call value(), which would otherwise wait for a lock held by its own thread.
    emit changed();
}

// Overrides accumulate over calls, the latest value winning for a repeated key. Since the call
// ends in a full reset, it belongs before loadFile and setValue; otherwise their values are lost.
void FrameSettings::overrideDefaults(const QVariantMap &values)
{
    {
        QWriteLocker lock(&m_lock);
        m_defaultOverrides.insert(values);
    }
    // Called outside the block because resetToDefaults takes the write lock itself.
    resetToDefaults();
}

bool FrameSettings::loadFile(const QString &path)
{
    // Checked first because QSettings treats a missing file as an empty one and reports no error.
    if (!QFileInfo(path).isReadable())
        return false;
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        return false;
    // Made absolute so that the folders below do not depend on the working directory when path is
    // relative.
    const QString baseDir = QFileInfo(path).absolutePath();
    QVariantMap read;
    for (const QString &key : file.allKeys()) {
        QVariant v = file.value(key);
        // Relative folders in a settings file are relative to that file.
        if (key.startsWith("paths/")) {
            const QString p = v.toString();
            // With a file in /opt/app, the value "data" under a paths/ key becomes /opt/app/data.
            // Empty and absolute values stay as they are.
            if (!p.isEmpty() && QDir::isRelativePath(p))
                v = QDir(baseDir).absoluteFilePath(p);
        }
        read.insert(key, v);
    }
    {
        QWriteLocker lock(&m_lock);
        // Merges the file in one step: its keys replace the current values, the others keep
        // theirs, and a reader never sees half a file.
        m_values.insert(read);
    }
    emit changed();
    return true;
}

QVariant FrameSettings::value(const QString &key) const
{
    // A copy: implicitly shared data is safe to hold while a writer replaces
    // the stored value.
    QReadLocker lock(&m_lock);
    // An unknown key gives an invalid QVariant, which text() turns into an empty string.
    return m_values.value(key);
}

QString FrameSettings::text(const QString &key) const { return value(key).toString(); }

void FrameSettings::setValue(const QString &key, const QVariant &value)
{
    {
        QWriteLocker lock(&m_lock);
        m_values.insert(key, value);
    }
    // Emitted even when the new value equals the old one, so a slot that calls setValue again
    // without a condition would loop.
    emit changed();
}

QString FrameSettings::documentsDir() const { return text(settings_keys::DocumentsDir); }
QString FrameSettings::databasesDir() const { return text(settings_keys::DatabasesDir); }
QString FrameSettings::temporaryDir() const { return text(settings_keys::TemporaryDir); }
QString FrameSettings::supportDir() const { return text(settings_keys::SupportDir); }
QString FrameSettings::appTitleText() const { return text(settings_keys::AppTitleText); }
QString FrameSettings::appId() const { return text(settings_keys::AppId); }
QString FrameSettings::appVersion() const { return text(settings_keys::AppVersion); }

QStringList FrameSettings::serviceLineFiles() const
{
    // The main address comes first. The list has two entries even if a setting is empty, so
    // callers must expect empty texts.
    return {text(settings_keys::LineFileMain), text(settings_keys::LineFileBackup)};
}

QString FrameSettings::errorReportUrl() const { return text(settings_keys::ErrorReportUrl); }

QStringList FrameSettings::probePortals() const
{
    return {text(settings_keys::ProbePortalFirst), text(settings_keys::ProbePortalSecond)};
}

// This and the next getter return the address still scrambled; it has to be unscrambled before
// use.
QString FrameSettings::scrambledSubscriptionUrl() const { return text(settings_keys::ScrambledFirst); }
QString FrameSettings::scrambledPublishUrl() const { return text(settings_keys::ScrambledSecond); }
QString FrameSettings::scrambleFillers() const { return text(settings_keys::ScrambleFillers); }
QString FrameSettings::adConfigUrl() const { return text(settings_keys::AdConfigUrl); }
QString FrameSettings::operatorContact() const { return text(settings_keys::OperatorContact); }
QString FrameSettings::ratingSiteUrl() const { return text(settings_keys::RatingSiteUrl); }
QString FrameSettings::welfareContact() const { return text(settings_keys::WelfareContact); }
QString FrameSettings::parseSigningValue() const { return text(settings_keys::ParseSigningValue); }

} // namespace yj
