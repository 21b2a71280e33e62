#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace yj {

using ordered_json = nlohmann::ordered_json;

// The records that the configuration service answers with, and the checks
// that turn a decoded answer into them. Every check returns either the record
// or an error text (logged by the caller); nothing here throws.

// `gonggao`: the operator's announcement.
struct Announcement {
    QString text;
    QString title;
    std::optional<bool> open; // none: `open` is missing or not a boolean
};

// `update`: the newest version on offer.
struct UpdateInfo {
    bool forced = false;   // `open` is the text "true"
    QString version;       // `banbenhao`
    QString text;          // dialog content
    QString url;           // opened by "立即更新"
    QString url1;          // must be present, otherwise unused
};

// One element of "api.php?id=jiexinew".
struct ParseConfigEntry {
    QString name;    // -> bianma
    QString parse;   // -> zhuurl
    QString parse2;  // -> beiurl
};

// One element of "api.php?id=useranget".
struct UserAgentRule {
    QString name;
    QString ua;
};

template <typename T>
struct Checked {
    std::optional<T> value;
    QString error;
    bool ok() const { return value.has_value(); }
    static Checked fail(QString e) { return {std::nullopt, std::move(e)}; }
    static Checked good(T v) { return {std::move(v), {}}; }
};

// Text of a JSON string member (std::nullopt when missing or not a string).
std::optional<QString> jsonText(const ordered_json &obj, const char *key);

// Decodes a reply body that must be JSON; discarded when it does not parse.
ordered_json decodeJsonText(const QString &text);

// The members of the configuration object that the start-up chain takes,
// checked in the chain's order. `stage` tells how far the check got, so the
// caller can keep what was valid before the first bad member.
struct RemoteConfigCheck {
    enum Stage { NotObject, BadShareText, BadAnnouncement, BadSubscription, BadLinePair, Complete };
    Stage stage = NotObject;
    QString error;
    ordered_json announcement;          // valid from BadSubscription on
    QString publicSubscriptionUrl;      // `dyurl`, valid from BadLinePair on
    QString linePair;                   // `rsaurl`, valid when Complete
};
RemoteConfigCheck checkRemoteConfig(const ordered_json &config);

// The announcement as the main tabs show it; fails on a missing or mistyped
// `text`/`title` or an `open` that is not a boolean. An empty map gives
// std::nullopt without an error.
Checked<Announcement> readAnnouncement(const ordered_json &config);

// `update` of the configuration. `offered` is false when one of the four
// texts is absent (no update offered); a member of the wrong type or a
// missing `update` fails.
struct UpdateCheck {
    bool ok = false;
    bool offered = false;
    UpdateInfo info;
    QString error;
};
UpdateCheck readUpdateInfo(const ordered_json &config);

// Version comparison: both texts are dot-separated decimal numbers, compared
// component by component, missing components counting as 0 ("3.1" equals
// "3.1.0"). std::nullopt when either text is not of that form.
std::optional<int> compareVersions(const QString &a, const QString &b);
// True when `remote` is newer than `current`; std::nullopt on a malformed text.
std::optional<bool> isNewerVersion(const QString &remote, const QString &current);

// The whole parse-interface list, checked before anything is written.
Checked<std::vector<ParseConfigEntry>> readParseConfigList(const ordered_json &list);

// The start switch: true when an element's `kouling` equals `title` and its
// `type` is the number 500. Fails when the answer is not a list of objects.
Checked<bool> readStartSwitch(const ordered_json &list, const QString &title);

// User-agent rules: the answer must be a list. Elements that are not objects
// with text `name` and `ua`, or whose texts hold CR, LF or NUL, are dropped
// (they could inject request headers).
Checked<std::vector<UserAgentRule>> readUserAgentRules(const ordered_json &list);

// A line-file body: the service base address. Only an absolute http/https
// address is accepted.
bool isUsableServiceBase(const QString &body);

// Addresses opened in another application: http/https only.
bool isOpenableExternalUrl(const QString &url);

// Removes the filler characters from a stored scrambled address and appends
// the public subscription document's name.
QString buildConfigUrl(const QString &scrambled);

} // namespace yj
