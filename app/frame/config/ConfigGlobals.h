#pragma once

#include "frame/config/RemoteConfigRecords.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

namespace yj {

// Links of the novel section: the deployment's settings at every reset, then
// those of "api.php?id=novel".
struct NovelLinks {
    QString fanGroupUrl;           // telegramurl
    QString communityUrl;          // shequurl
    QString recommendedSourcesUrl; // tuijianyuanurl
};

// The process-wide values that the remote configuration fills: the service
// base address, the announcement, the public subscription address, the
// user-agent rules and the novel links. They start afresh with every run
// (`reset`), and every feature reads them from here.
class ConfigGlobals : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString serviceBaseUrl READ serviceBaseUrl NOTIFY serviceBaseUrlChanged)
    Q_PROPERTY(QVariantMap announcement READ announcementVariant NOTIFY announcementChanged)
    Q_PROPERTY(QString publicSubscriptionUrl READ publicSubscriptionUrl NOTIFY publicSubscriptionUrlChanged)

public:
    static ConfigGlobals &instance();

    // Back to the built-in defaults of a fresh run (the novel links: the
    // settings' values).
    void reset();

    // "error" until the service-line check finds an address.
    QString serviceBaseUrl() const { return m_serviceBaseUrl; }
    void setServiceBaseUrl(const QString &url);
    // The base address followed by a path, e.g. "api.php?id=pingguo".
    QString serviceUrl(const QString &path) const { return m_serviceBaseUrl + path; }

    // `gonggao` of the configuration; an empty object until it arrives.
    const ordered_json &announcementConfig() const { return m_announcement; }
    void setAnnouncementConfig(const ordered_json &value);
    QVariantMap announcementVariant() const;

    // Built from the stored scrambled address on the first read, until the
    // configuration names one.
    QString publicSubscriptionUrl() const;
    void setPublicSubscriptionUrl(const QString &url);

    const std::vector<UserAgentRule> &userAgentRules() const { return m_userAgentRules; }
    void setUserAgentRules(std::vector<UserAgentRule> rules);
    // The rule whose name occurs in `address`, the first one in list order.
    std::optional<UserAgentRule> userAgentFor(const QString &address) const;

    const NovelLinks &novelLinks() const { return m_novelLinks; }
    NovelLinks &novelLinksRef() { return m_novelLinks; }

signals:
    void serviceBaseUrlChanged();
    void announcementChanged();
    void publicSubscriptionUrlChanged();
    void userAgentRulesChanged();
    void novelLinksChanged();

private:
    ConfigGlobals();
    QString m_serviceBaseUrl;
    ordered_json m_announcement;
    mutable std::optional<QString> m_publicSubscriptionUrl;
    std::vector<UserAgentRule> m_userAgentRules;
    NovelLinks m_novelLinks;
};

// Short forms for the common reads.
inline QString serviceBaseUrl() { return ConfigGlobals::instance().serviceBaseUrl(); }
inline const ordered_json &announcementConfig() { return ConfigGlobals::instance().announcementConfig(); }
inline QString publicSubscriptionUrl() { return ConfigGlobals::instance().publicSubscriptionUrl(); }
inline const std::vector<UserAgentRule> &userAgentRules() { return ConfigGlobals::instance().userAgentRules(); }

} // namespace yj
