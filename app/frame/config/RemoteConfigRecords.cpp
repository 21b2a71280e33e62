/*
 * Turns decoded JSON from the configuration service into typed records, and checks versions and
 * addresses. Replies pass through decodeJsonText first; the readers then test each member's type
 * before converting it, so bad input comes back as an error text or an empty optional instead of
 * an exception. Most readers reject the whole answer at the first bad element, but the user agent
 * reader drops bad elements and keeps the rest. The functions share no mutable state.
 */
#include "frame/config/RemoteConfigRecords.h"

#include "frame/net/ScrambledText.h"

#include <QUrl>

namespace yj {

std::optional<QString> jsonText(const ordered_json &obj, const char *key)
{
    // Callers may pass any JSON value, such as a list element of unknown type; a non-object simply
    // has no such text.
    if (!obj.is_object())
        return std::nullopt;
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

ordered_json decodeJsonText(const QString &text)
{
    // The last argument turns exceptions off: a syntax error yields a discarded value, which fails
    // the is_object and is_array tests of the readers.
    return ordered_json::parse(text.toStdString(), nullptr, false);
}

RemoteConfigCheck checkRemoteConfig(const ordered_json &config)
{
    // The stage is set before each check to the failure that check would mean, so every early
    // return already carries the right one. With good sharetxt and gonggao but no dingding, the
    // result has stage BadSubscription and a filled announcement.
    RemoteConfigCheck r;
    if (!config.is_object()) {
        r.error = QStringLiteral("配置不是JSON对象");
        return r;
    }
    r.stage = RemoteConfigCheck::BadShareText;
    const auto share = config.find("sharetxt");
    // Both share texts must exist for the check to go on, although neither is copied into the
    // result.
    if (share == config.end() || !share->is_object() || !jsonText(*share, "playshare")
        || !jsonText(*share, "myshare")) {
        r.error = QStringLiteral("sharetxt 缺失或类型错误");
        return r;
    }
    r.stage = RemoteConfigCheck::BadAnnouncement;
    const auto notice = config.find("gonggao");
    if (notice == config.end() || !notice->is_object()) {
        r.error = QStringLiteral("gonggao 缺失或类型错误");
        return r;
    }
    r.announcement = *notice;
    r.stage = RemoteConfigCheck::BadSubscription;
    const auto sub = config.find("dingding");
    if (sub == config.end() || !sub->is_object()) {
        r.error = QStringLiteral("dingding 缺失或类型错误");
        return r;
    }
    const auto dyurl = jsonText(*sub, "dyurl");
    if (!dyurl) {
        r.error = QStringLiteral("dingding.dyurl 缺失或类型错误");
        return r;
    }
    r.publicSubscriptionUrl = *dyurl;
    r.stage = RemoteConfigCheck::BadLinePair;
    const auto rsaurl = jsonText(*sub, "rsaurl");
    if (!rsaurl) {
        r.error = QStringLiteral("dingding.rsaurl 缺失或类型错误");
        return r;
    }
    r.linePair = *rsaurl;
    r.stage = RemoteConfigCheck::Complete;
    return r;
}

Checked<Announcement> readAnnouncement(const ordered_json &config)
{
    using R = Checked<Announcement>;
    // An empty error text sets "no announcement" apart from a malformed one; ok() is false in both
    // cases.
    if (!config.is_object() || config.empty())
        return R::fail({});
    const auto text = jsonText(config, "text");
    const auto title = jsonText(config, "title");
    if (!text || !title)
        return R::fail(QStringLiteral("公告缺少 text 或 title"));
    const auto open = config.find("open");
    std::optional<bool> shown;
    // A missing or non-boolean open leaves shown empty, and the announcement is still returned as
    // good.
    if (open != config.end() && open->is_boolean())
        shown = open->get<bool>();
    return R::good({*text, *title, shown});
}

UpdateCheck readUpdateInfo(const ordered_json &config)
{
    UpdateCheck r;
    const auto upd = config.is_object() ? config.find("update") : config.end();
    if (!config.is_object() || upd == config.end() || !upd->is_object()) {
        r.error = QStringLiteral("update 缺失或类型错误");
        return r;
    }
    const auto forced = upd->find("open");
    // Compares with the text "true"; a JSON boolean true does not count as forced.
    r.info.forced = forced != upd->end() && forced->is_string() && forced->get<std::string>() == "true";
    bool allPresent = true;
    const std::pair<const char *, QString *> members[] = {
        {"banbenhao", &r.info.version}, {"text", &r.info.text},
        {"url", &r.info.url}, {"url1", &r.info.url1}};
    for (const auto &[key, out] : members) {
        const auto it = upd->find(key);
        if (it == upd->end()) {
            // Absence is remembered and the loop goes on, so a later member of the wrong type
            // still turns the result into an error. A null member counts as wrong type, not as
            // absent.
            allPresent = false;
            continue;
        }
        if (!it->is_string()) {
            r.error = QStringLiteral("update.%1 不是文本").arg(QLatin1String(key));
            return r;
        }
        *out = QString::fromStdString(it->get<std::string>());
    }
    r.ok = true;
    r.offered = allPresent;
    return r;
}

namespace {

// Splits "3.1.0" into its numbers as digit strings without leading zeros.
std::optional<QStringList> versionParts(const QString &v)
{
    if (v.isEmpty())
        return std::nullopt;
    // Splitting keeps empty parts, so "3..1" and "3.1." each produce one and are rejected below.
    QStringList parts = v.split(QLatin1Char('.'));
    for (QString &p : parts) {
        if (p.isEmpty())
            return std::nullopt;
        // The explicit range admits ASCII digits alone; QChar::isDigit would also accept digits of
        // other scripts, which would break the text comparison.
        for (const QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        int lead = 0;
        // Stops before the last digit so that zero survives: "000" becomes "0" and "010" becomes
        // "10".
        while (lead < p.size() - 1 && p.at(lead) == QLatin1Char('0'))
            ++lead;
        p = p.mid(lead);
    }
    return parts;
}

// Relies on versionParts having removed leading zeros: the longer digit string is then the larger
// number, so "10" beats "9" by length. Equal lengths compare as text. No integer conversion means
// that long components cannot overflow.
int compareNumberText(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = QString::compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

std::optional<int> compareVersions(const QString &a, const QString &b)
{
    const auto pa = versionParts(a);
    const auto pb = versionParts(b);
    if (!pa || !pb)
        return std::nullopt;
    const qsizetype n = std::max(pa->size(), pb->size());
    for (qsizetype i = 0; i < n; ++i) {
        // Pads the shorter version: for "3.1" against "3.1.0" the third round compares "0" with
        // "0", and the result is 0.
        const QString x = i < pa->size() ? pa->at(i) : QStringLiteral("0");
        const QString y = i < pb->size() ? pb->at(i) : QStringLiteral("0");
        if (const int c = compareNumberText(x, y); c != 0)
            return c;
    }
    return 0;
}

std::optional<bool> isNewerVersion(const QString &remote, const QString &current)
{
    const auto c = compareVersions(remote, current);
    if (!c)
        return std::nullopt;
    return *c > 0;
}

Checked<std::vector<ParseConfigEntry>> readParseConfigList(const ordered_json &list)
{
    using R = Checked<std::vector<ParseConfigEntry>>;
    if (!list.is_array())
        return R::fail(QStringLiteral("解析配置不是列表"));
    std::vector<ParseConfigEntry> out;
    out.reserve(list.size());
    // One bad element fails the whole list, so a caller never gets a partial one to store. Error
    // texts count elements from 1.
    for (size_t i = 0; i < list.size(); ++i) {
        const auto &e = list[i];
        if (!e.is_object())
            return R::fail(QStringLiteral("解析配置第%1项不是对象").arg(i + 1));
        const auto name = jsonText(e, "name");
        const auto parse = jsonText(e, "parse");
        if (!name || !parse)
            return R::fail(QStringLiteral("解析配置第%1项缺少 name 或 parse").arg(i + 1));
        QString parse2;
        const auto p2 = e.find("parse2");
        // A missing or null parse2 becomes an empty text; another non-text value fails the list.
        if (p2 != e.end() && !p2->is_null()) {
            if (!p2->is_string())
                return R::fail(QStringLiteral("解析配置第%1项的 parse2 不是文本").arg(i + 1));
            parse2 = QString::fromStdString(p2->get<std::string>());
        }
        out.push_back({*name, *parse, parse2});
    }
    return R::good(std::move(out));
}

Checked<bool> readStartSwitch(const ordered_json &list, const QString &title)
{
    using R = Checked<bool>;
    if (!list.is_array())
        return R::fail(QStringLiteral("开关列表不是列表"));
    bool hold = false;
    // The loop does not stop at a match, because a non-object further on must still fail the
    // answer.
    for (const auto &e : list) {
        if (!e.is_object())
            return R::fail(QStringLiteral("开关列表的元素不是对象"));
        const auto key = jsonText(e, "kouling");
        const auto type = e.find("type");
        // The integer test comes before the conversion: 500 matches, while the text "500" and the
        // floating-point 500.0 do not.
        if (key && *key == title && type != e.end() && type->is_number_integer()
            && type->get<long long>() == 500)
            hold = true;
    }
    return R::good(hold);
}

namespace {
bool hasLineBreakOrNul(const QString &s)
{
    for (const QChar c : s)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            return true;
    return false;
}
} // namespace

Checked<std::vector<UserAgentRule>> readUserAgentRules(const ordered_json &list)
{
    using R = Checked<std::vector<UserAgentRule>>;
    if (!list.is_array())
        return R::fail(QStringLiteral("UA 规则不是列表"));
    std::vector<UserAgentRule> out;
    for (const auto &e : list) {
        // jsonText returns nothing for a non-object, so such elements are skipped below without a
        // separate test.
        const auto name = jsonText(e, "name");
        const auto ua = jsonText(e, "ua");
        if (!name || !ua || hasLineBreakOrNul(*name) || hasLineBreakOrNul(*ua))
            continue;
        out.push_back({*name, *ua});
    }
    return R::good(std::move(out));
}

bool isUsableServiceBase(const QString &body)
{
    if (body.isEmpty())
        return false;
    // The body is not trimmed, so even a trailing line break makes it unusable; a caller must
    // strip the line-file text first if it may end in one.
    for (const QChar c : body)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    const QUrl url(body, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

bool isOpenableExternalUrl(const QString &text)
{
    // Trimming applies to the check alone; the caller's text keeps its surrounding spaces.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A scheme is not enough: "https:" has no host and is refused.
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

QString buildConfigUrl(const QString &scrambled)
{
    // The public subscription's address has one filler more than the set of
    // the settings: "$".
    static const QString fillers = QStringLiteral("*#~^!`|$");
    return unscrambleStoredText(scrambled, fillers) + QStringLiteral("/dynew") + QStringLiteral(".json");
}

} // namespace yj
