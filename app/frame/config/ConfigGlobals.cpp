/*
 * Holds the values of the remote configuration in one process-wide object and signals their
 * changes. reset fills in the defaults, the setters overwrite single values, and the subscription
 * address is built from the settings on demand.
 */
#include "frame/config/ConfigGlobals.h"

#include "frame/core/FrameSettings.h"
#include "frame/core/JsonVariant.h"

namespace yj {

ConfigGlobals &ConfigGlobals::instance()
{
    static ConfigGlobals globals;
    return globals;
}

ConfigGlobals::ConfigGlobals() { reset(); }

void ConfigGlobals::reset()
{
    m_serviceBaseUrl = QStringLiteral("error");
    m_announcement = ordered_json::object();
    m_publicSubscriptionUrl.reset();
    m_userAgentRules.clear();
    // The built-in links of the deployment until the configuration names others.
    const auto &settings = FrameSettings::instance();
    m_novelLinks = {settings.text(QLatin1String(settings_keys::NovelFanGroupLink)),
                    settings.text(QLatin1String(settings_keys::NovelCommunityPageLink)),
                    settings.text(QLatin1String(settings_keys::NovelRecommendedSourcesUrl))};
    // Signals go out only after every field is set, so a slot that reads several values does not
    // see a mix of old and new.
    emit serviceBaseUrlChanged();
    emit announcementChanged();
    emit publicSubscriptionUrlChanged();
    emit userAgentRulesChanged();
    emit novelLinksChanged();
}

void ConfigGlobals::setServiceBaseUrl(const QString &url)
{
    if (url == m_serviceBaseUrl)
        return;
    m_serviceBaseUrl = url;
    emit serviceBaseUrlChanged();
}

void ConfigGlobals::setAnnouncementConfig(const ordered_json &value)
{
    // Anything but an object becomes an empty one, so readers can rely on getting an object.
    m_announcement = value.is_object() ? value : ordered_json::object();
    emit announcementChanged();
}

QVariantMap ConfigGlobals::announcementVariant() const { return toVariant(m_announcement).toMap(); }

QString ConfigGlobals::publicSubscriptionUrl() const
{
    // The cached value is mutable because this getter is const; filling it emits no signal.
    if (!m_publicSubscriptionUrl)
        m_publicSubscriptionUrl = buildConfigUrl(FrameSettings::instance().scrambledSubscriptionUrl());
    return *m_publicSubscriptionUrl;
}

void ConfigGlobals::setPublicSubscriptionUrl(const QString &url)
{
    m_publicSubscriptionUrl = url;
    emit publicSubscriptionUrlChanged();
}

void ConfigGlobals::setUserAgentRules(std::vector<UserAgentRule> rules)
{
    m_userAgentRules = std::move(rules);
    emit userAgentRulesChanged();
}

std::optional<UserAgentRule> ConfigGlobals::userAgentFor(const QString &address) const
{
    // The match is case-sensitive and may sit anywhere in the address, so an earlier short name
    // wins over a later, longer one.
    for (const auto &rule : m_userAgentRules)
        if (address.contains(rule.name)) // an empty name is found in every address
            return rule;
    return std::nullopt;
}

} // namespace yj
