#include "frame/config/ConfigGlobals.h"

#include "frame/core/FrameSettings.h"

namespace yj {

namespace {
QVariant toVariant(const ordered_json &j)
{
    switch (j.type()) {
    case ordered_json::value_t::object: {
        QVariantMap m;
        for (auto it = j.begin(); it != j.end(); ++it)
            m.insert(QString::fromStdString(it.key()), toVariant(it.value()));
        return m;
    }
    case ordered_json::value_t::array: {
        QVariantList l;
        for (const auto &e : j)
            l.append(toVariant(e));
        return l;
    }
    case ordered_json::value_t::string:
        return QString::fromStdString(j.get<std::string>());
    case ordered_json::value_t::boolean:
        return j.get<bool>();
    case ordered_json::value_t::number_integer:
        return QVariant::fromValue<qlonglong>(j.get<long long>());
    case ordered_json::value_t::number_unsigned:
        return QVariant::fromValue<qulonglong>(j.get<unsigned long long>());
    case ordered_json::value_t::number_float:
        return j.get<double>();
    default:
        return {};
    }
}
} // namespace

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
    m_announcement = value.is_object() ? value : ordered_json::object();
    emit announcementChanged();
}

QVariantMap ConfigGlobals::announcementVariant() const { return toVariant(m_announcement).toMap(); }

QString ConfigGlobals::publicSubscriptionUrl() const
{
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
    for (const auto &rule : m_userAgentRules)
        if (!rule.name.isEmpty() && address.contains(rule.name))
            return rule;
    return std::nullopt;
}

} // namespace yj
