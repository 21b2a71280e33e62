/*
 * Fetches two optional parts of the remote configuration and publishes them in ConfigGlobals. Both
 * loaders await fetchConfigReply, turn the reply into text with replyText and decode it without
 * exceptions. The user agent list is swapped in as a whole after it has been checked, while the
 * novel links are written one at a time, so an error halfway keeps those already taken.
 */
#include "frame/config/RemoteConfigLoaders.h"

#include "frame/config/ConfigGlobals.h"
#include "frame/config/ConfigRequest.h"

#include <QDebug>

namespace yj {

namespace {
constexpr int UserAgentSeconds = 4;
constexpr int NovelLinksSeconds = 5;

void logCheckupError(const QString &error, const QString &where)
{
    qWarning().noquote() << "checkup error: " + error + "\n" + where;
}

// A member that is present and not empty: exists, is not null and its text
// is not empty. Only texts are accepted.
enum class Member { Absent, Text, WrongType };
Member textMember(const ordered_json &obj, const char *key, QString *out)
{
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return Member::Absent;
    // Null was handled above as absent, so a number, boolean, list or object ends up here.
    if (!it->is_string())
        return Member::WrongType;
    *out = QString::fromStdString(it->get<std::string>());
    return out->isEmpty() ? Member::Absent : Member::Text;
}
} // namespace

QCoro::Task<bool> loadUserAgentRules()
{
    auto &globals = ConfigGlobals::instance();
    const auto reply = co_await fetchConfigReply(globals.serviceUrl(QStringLiteral("api.php?id=useranget")),
                                                 UserAgentSeconds);
    if (!reply)
        co_return true; // nothing changes
    const auto text = replyText(reply);
    if (!text) {
        qWarning().noquote() << "UA 规则应答不是文本";
        co_return false;
    }
    // Text that does not parse arrives as a discarded value, which is not an array, so
    // readUserAgentRules rejects it with the same error as a wrong top-level type.
    const auto rules = readUserAgentRules(decodeJsonText(*text));
    if (!rules.ok()) {
        qWarning().noquote() << rules.error;
        co_return false;
    }
    globals.setUserAgentRules(*rules.value);
    co_return true;
}

QCoro::Task<void> loadNovelLinks()
{
    auto &globals = ConfigGlobals::instance();
    const auto reply = co_await fetchConfigReply(globals.serviceUrl(QStringLiteral("api.php?id=novel")),
                                                 NovelLinksSeconds);
    // A failed request or an empty text body ends quietly. A reply declared as JSON passes this
    // test on purpose, so that replyText turns it down below and the error is logged.
    if (!reply || (!reply->isJson && reply->text.isEmpty()))
        co_return;
    const auto text = replyText(reply);
    if (!text) {
        logCheckupError(QStringLiteral("应答不是文本"), QStringLiteral("loadNovelLinks"));
        co_return;
    }
    const ordered_json links = decodeJsonText(*text);
    if (links.is_discarded() || !links.is_object()) {
        logCheckupError(QStringLiteral("应答不是JSON对象"), QStringLiteral("loadNovelLinks"));
        co_return;
    }
    // A reference to the shared links, not a copy: each assignment through a slot counts at once,
    // and an early return undoes nothing.
    NovelLinks &target = globals.novelLinksRef();
    // Links opened in another application: http and https only.
    auto takeLink = [&](const char *key, QString *slot) {
        QString value;
        switch (textMember(links, key, &value)) {
        case Member::Absent:
            return true;
        case Member::WrongType:
            logCheckupError(QStringLiteral("%1 不是文本").arg(QLatin1String(key)), QStringLiteral("loadNovelLinks"));
            return false;
        case Member::Text:
            // A link that is not openable is skipped but returns true, so the members after it are
            // still read; a wrong type returns false and ends the loader.
            if (!isOpenableExternalUrl(value)) {
                qWarning().noquote() << QStringLiteral("忽略非 http/https 链接 %1: ").arg(QLatin1String(key)) + value;
                return true;
            }
            *slot = value;
            emit globals.novelLinksChanged();
            return true;
        }
        return true;
    };
    // Tests the type without storing the value. A missing member passes, but an explicit null
    // fails here, whereas takeLink treats null as absent.
    auto checkType = [&](const char *key, bool (ordered_json::*is)() const noexcept, const char *typeName) {
        const auto it = links.find(key);
        if (it == links.end() || ((*it).*is)())
            return true;
        logCheckupError(QStringLiteral("%1 不是%2").arg(QLatin1String(key), QString::fromUtf8(typeName)),
                        QStringLiteral("loadNovelLinks"));
        return false;
    };
    if (!takeLink("telegramurl", &target.fanGroupUrl))
        co_return;
    // Acts as a gate for the links below: with "appstore" given as the text "true", telegramurl
    // stays applied while shequurl and tuijianyuanurl are not read.
    if (!checkType("appstore", &ordered_json::is_boolean, "布尔值"))
        co_return;
    if (!takeLink("shequurl", &target.communityUrl))
        co_return;
    if (!checkType("ysappurl", &ordered_json::is_string, "文本"))
        co_return;
    // The result can be ignored because no later member depends on it.
    takeLink("tuijianyuanurl", &target.recommendedSourcesUrl);
}

} // namespace yj
