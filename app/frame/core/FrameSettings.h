#pragma once

#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace yj {

// Every value the application needs from its operator or its installation:
// built-in addresses, identifiers and folders. Defaults point at reserved
// example domains; a settings file (INI) given on the command line, or a test,
// replaces them. There is no silent override from the environment.
//
// Any thread may read: worker threads (the database threads, the search
// lanes) do while the UI thread or a test writes. Every value is copied out
// under the lock; `changed` is emitted on the writing thread after the lock
// is let go.
class FrameSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString appTitleText READ appTitleText CONSTANT)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)

public:
    static FrameSettings &instance();

    // Reads an INI file; keys not named in it keep their current values.
    // Returns false when the file cannot be read.
    bool loadFile(const QString &path);
    // Restores every built-in default (tests call it between cases), then the
    // overridden ones.
    void resetToDefaults();
    // Values that replace built-in defaults from now on, also after
    // resetToDefaults (the test kit points every outside address at loopback
    // and keeps every listening server there). Later calls add to earlier ones.
    void overrideDefaults(const QVariantMap &values);

    // Generic access for values added by later features.
    QVariant value(const QString &key) const;
    QString text(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);

    // Folders.
    QString documentsDir() const;   // the JSON-file store and downloads live here
    QString databasesDir() const;   // SQLite databases
    QString temporaryDir() const;
    QString supportDir() const;

    // Identity.
    QString appTitleText() const;   // also the start switch's key
    QString appId() const;          // sent with the configuration request
    QString appVersion() const;     // built-in version compared by the update check

    // Operator services.
    QStringList serviceLineFiles() const;  // the two line files, tried in turn
    QString errorReportUrl() const;        // path ends "error.php"
    QStringList probePortals() const;      // two public portals for the connectivity probe
    QString scrambledSubscriptionUrl() const; // first of the scrambled pair
    QString scrambledPublishUrl() const;      // second of the scrambled pair
    QString scrambleFillers() const;          // the seven filler characters of scrambled texts
    QString adConfigUrl() const;           // the host's advertising configuration
    QString operatorContact() const;       // written as `dyzz` of the public subscription
    QString ratingSiteUrl() const;         // the film-rating site of the hot lists, scheme and host
    QString welfareContact() const;        // the advertising contact shown on the welfare tab
    // The 12-character value that signs parse-interface requests (the
    // player's and the downloads') and danmaku sends. Each deployment sets
    // its own; the built-in one is only an example.
    QString parseSigningValue() const;

signals:
    void changed();

private:
    FrameSettings();
    mutable QReadWriteLock m_lock;
    QVariantMap m_values;
    QVariantMap m_defaultOverrides;
};

namespace settings_keys {
inline constexpr auto DocumentsDir = "paths/documents";
inline constexpr auto DatabasesDir = "paths/databases";
inline constexpr auto TemporaryDir = "paths/temporary";
inline constexpr auto SupportDir = "paths/support";
inline constexpr auto AppTitleText = "app/title";
inline constexpr auto AppId = "app/id";
inline constexpr auto AppVersion = "app/version";
inline constexpr auto LineFileMain = "service/lineFileMain";
inline constexpr auto LineFileBackup = "service/lineFileBackup";
inline constexpr auto ErrorReportUrl = "service/errorReportUrl";
inline constexpr auto ProbePortalFirst = "service/probePortalFirst";
inline constexpr auto ProbePortalSecond = "service/probePortalSecond";
inline constexpr auto ScrambledFirst = "service/scrambledFirst";
inline constexpr auto ScrambledSecond = "service/scrambledSecond";
inline constexpr auto ScrambleFillers = "service/scrambleFillers";
inline constexpr auto AdConfigUrl = "ads/configUrl";
inline constexpr auto OperatorContact = "service/operatorContact";
inline constexpr auto RatingSiteUrl = "catalogue/ratingSiteUrl";
inline constexpr auto WelfareContact = "welfare/contact";
inline constexpr auto ParseSigningValue = "parse/signingValue";
// The novel section's links: the first three are replaced by the remote
// configuration when it names them (ConfigGlobals::novelLinks).
inline constexpr auto NovelFanGroupLink = "novels/fanGroupLink";
inline constexpr auto NovelCommunityPageLink = "novels/communityPageLink";
inline constexpr auto NovelRecommendedSourcesUrl = "novels/recommendedSourcesUrl";
inline constexpr auto NovelAppShareLink = "novels/appShareLink";
// The book search's three rank pages (起点, 飞卢, 纵横).
inline constexpr auto NovelRankQidian = "novels/rankQidian";
inline constexpr auto NovelRankFaloo = "novels/rankFaloo";
inline constexpr auto NovelRankZongheng = "novels/rankZongheng";
} // namespace settings_keys

} // namespace yj
