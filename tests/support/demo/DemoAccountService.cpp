/*
 * Plays the account server on a loopback fake: sign-in, points, invitations, links and the time.
 * install() registers the routes; their handlers read and change the users held in memory and pass
 * each reply through answer(), which can replace or distort it according to the variant set for
 * that path. loadFrom() fills the same state from a JSON file and can run before or after
 * install(), since handlers look at the state when a request comes. The handlers capture this, so
 * the object must outlive their use.
 */
#include "DemoAccountService.h"

#include <QDateTime>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>

namespace yj::demo {

using test::FakeResponse;
using test::RecordedRequest;
using Json = nlohmann::ordered_json;

namespace {
std::string utf8(const QString &s) { return s.toStdString(); }
// A value of another type gives an empty string, where get<std::string>() would throw.
QString qs(const Json &v) { return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString(); }

// The first field of that name wins. A missing field and a blank one both come back empty, so the
// handlers treat them alike.
QString field(const QList<QPair<QString, QString>> &form, const QString &name)
{
    for (const auto &[k, v] : form)
        if (k == name)
            return v;
    return {};
}
} // namespace

// Splits before decoding, so an encoded & or = stays inside its value. Plus signs turn into spaces
// before the percent decoding, or a real plus sent as %2B would be lost: "a=1%2B2+3" gives "1+2
// 3". Only the first = separates, so "k=a=b" has the value "a=b", and a pair without one has an
// empty value.
QList<QPair<QString, QString>> DemoAccountService::formOf(const QByteArray &body)
{
    QList<QPair<QString, QString>> out;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const int eq = pair.indexOf('=');
        QByteArray k = eq < 0 ? pair : pair.left(eq);
        QByteArray v = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        k.replace('+', ' ');
        v.replace('+', ' ');
        out.append({QUrl::fromPercentEncoding(k), QUrl::fromPercentEncoding(v)});
    }
    return out;
}

// A file that cannot be read, or whose top level is not an object, leaves the state as it was.
// Otherwise only the keys present are taken over.
void DemoAccountService::loadFrom(const QString &file, const QString &base)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return;
    QByteArray text = in.readAll();
    // Replaced in the raw text before parsing, so the placeholder works in any string of the file.
    text.replace("{{BASE}}", base.toUtf8());
    // With exceptions switched off, bad JSON gives a discarded value, which the is_object() test
    // below turns away.
    const Json doc = Json::parse(text.toStdString(), nullptr, false);
    if (!doc.is_object())
        return;
    if (doc.contains("linkBase"))
        linkBase = qs(doc["linkBase"]);
    if (doc.contains("posterUrl"))
        posterUrl = qs(doc["posterUrl"]);
    if (doc.contains("deviceInviter"))
        deviceInviter = qs(doc["deviceInviter"]);
    if (doc.contains("invitePoints") && doc["invitePoints"].is_number_integer())
        invitePoints = doc["invitePoints"].get<qint64>();
    if (doc.contains("users") && doc["users"].is_object()) {
        for (const auto &[name, u] : doc["users"].items()) {
            User user;
            user.password = qs(u.value("password", Json()));
            user.points = u.value("points", 0);
            user.inviter = qs(u.value("inviter", Json("")));
            if (u.contains("invitees") && u["invitees"].is_array())
                user.extraInvitees = u["invitees"];
            // Replaces a user already held under this name; users the file does not mention stay.
            users.insert(QString::fromStdString(name), user);
        }
    }
}

// Lists first the fixed rows that the file gave this user, then the users held here who name it as
// their inviter.
Json DemoAccountService::downlineOf(const QString &name) const
{
    Json rows = Json::array();
    if (auto it = users.constFind(name); it != users.constEnd())
        for (const auto &row : it->extraInvitees)
            rows.push_back(row);
    for (auto it = users.cbegin(); it != users.cend(); ++it) {
        // Users without an inviter hold an empty one, so an empty name would otherwise match all
        // of them.
        if (it->inviter != name || name.isEmpty())
            continue;
        qint64 heads = 0;
        for (const User &u : users)
            heads += u.inviter == it.key() ? 1 : 0;
        rows.push_back({{"username", utf8(it.key())}, {"jifen", it->points}, {"rentou", heads}});
    }
    return rows;
}

// The variant touches only the reply: a handler has already done its work on the users when it
// calls this. A path without a variant gets its reply unchanged.
FakeResponse DemoAccountService::answer(const QString &path, Json reply, bool success) const
{
    Variant variant = m_variants.value(path, Variant::Normal);
    if (variant == Variant::Refuse) {
        // Overwrites the handler's reply, then leaves the switch by its default and goes out as
        // ordinary JSON.
        reply = {{"code", 0}, {"msg", "服务拒绝了请求"}};
        success = false;
    }
    switch (variant) {
    case Variant::Stall: return FakeResponse::hanging();
    // Valid JSON, but with an array at the top, for a client that expects an object.
    case Variant::NotObject: return FakeResponse::json("[\"not\",\"an object\"]");
    case Variant::Status500: return FakeResponse::json(R"({"code":500,"msg":"服务器错误"})", 500);
    case Variant::CodeAsText:
        // Turns the number 200 into the text "200". The time reply has no code and stays as it is.
        if (reply.contains("code"))
            reply["code"] = reply["code"].dump();
        break;
    case Variant::NoMessage: reply.erase("msg"); break;
    case Variant::Undeclared: return FakeResponse::html(QByteArray::fromStdString(reply.dump()));
    default: break;
    }
    Q_UNUSED(success);
    return FakeResponse::json(QByteArray::fromStdString(reply.dump()));
}

void DemoAccountService::install(test::LoopbackFake &fake)
{
    // One address serves both sign-in and registration: an unknown name is registered with the
    // password given, a known one must match its stored password.
    fake.route("POST", QStringLiteral("/share/login.php"), [this](const RecordedRequest &r) {
        const auto form = formOf(r.body);
        const QString name = field(form, QStringLiteral("username"));
        const QString password = field(form, QStringLiteral("password"));
        const QString path = QStringLiteral("/share/login.php");
        if (name.isEmpty() || password.isEmpty())
            return answer(path, {{"code", 0}, {"msg", "用户名和密码不能为空"}}, false);
        auto it = users.find(name);
        if (it == users.end()) {
            User user;
            user.password = password;
            user.points = 10;
            const QString inviter = field(form, QStringLiteral("usernameup"));
            // An inviter nobody knows is ignored and the registration still succeeds. With
            // invitePoints at 5, an inviter holding 20 points goes to 25 while the new user starts
            // at 10.
            if (!inviter.isEmpty() && users.contains(inviter) && inviter != name) {
                user.inviter = inviter;
                users[inviter].points += invitePoints;
            }
            users.insert(name, user);
            return answer(path, {{"code", 200}, {"msg", "注册成功"}}, true);
        }
        if (it->password != password)
            return answer(path, {{"code", 0}, {"msg", "密码错误"}}, false);
        return answer(path, {{"code", 200}, {"msg", "登录成功"}}, true);
    });
    fake.route("POST", QStringLiteral("/share/get_userinfo.php"), [this](const RecordedRequest &r) {
        const QString name = field(formOf(r.body), QStringLiteral("username"));
        const QString path = QStringLiteral("/share/get_userinfo.php");
        auto it = users.constFind(name);
        if (it == users.constEnd())
            return answer(path, {{"code", 0}, {"msg", "用户不存在"}}, false);
        // Counted from the same list that get_downline.php returns, so the number and the rows
        // agree.
        const qint64 heads = qint64(downlineOf(name).size());
        return answer(path, {{"code", 200}, {"msg", "ok"},
                             {"data", {{"jifen", it->points}, {"rentou", heads}, {"usernameup", utf8(it->inviter)}}}}, true);
    });
    fake.route("POST", QStringLiteral("/share/reduce_jifen.php"), [this](const RecordedRequest &r) {
        const auto form = formOf(r.body);
        const QString name = field(form, QStringLiteral("username"));
        // A missing or non-numeric amount converts to 0, which the check below refuses.
        const qint64 amount = field(form, QStringLiteral("amount")).toLongLong();
        const QString path = QStringLiteral("/share/reduce_jifen.php");
        auto it = users.find(name);
        if (it == users.end())
            return answer(path, {{"code", 0}, {"msg", "用户不存在"}}, false);
        // A negative amount must be refused because subtracting it would add points. A user with
        // 10 points can spend 10 and end at 0, but not 11.
        if (amount <= 0 || it->points < amount)
            return answer(path, {{"code", 0}, {"msg", "积分不足"}}, false);
        it->points -= amount;
        return answer(path, {{"code", 200}, {"msg", "兑换成功"}}, true);
    });
    fake.route("POST", QStringLiteral("/share/get_downline.php"), [this](const RecordedRequest &r) {
        const QString name = field(formOf(r.body), QStringLiteral("username"));
        // An unknown name is no error here: it gets code 200 with an empty list.
        return answer(QStringLiteral("/share/get_downline.php"), {{"code", 200}, {"msg", "ok"}, {"data", downlineOf(name)}}, true);
    });
    fake.route("GET", QStringLiteral("/share/get_url.php"), [this](const RecordedRequest &) {
        return answer(QStringLiteral("/share/get_url.php"), {{"code", 200}, {"url", utf8(linkBase)}}, true);
    });
    fake.route("GET", QStringLiteral("/share/get_imgurl.php"), [this](const RecordedRequest &) {
        return answer(QStringLiteral("/share/get_imgurl.php"), {{"code", 200}, {"url", utf8(posterUrl)}}, true);
    });
    fake.route("GET", QStringLiteral("/share/time.php"), [this](const RecordedRequest &) {
        // Whole seconds since the epoch, not milliseconds; a set fixedTime makes the answer
        // repeatable.
        const qint64 now = fixedTime.value_or(QDateTime::currentSecsSinceEpoch());
        return answer(QStringLiteral("/share/time.php"), {{"time", now}}, true);
    });
    fake.route("GET", QStringLiteral("/share"), [this](const RecordedRequest &) {
        return answer(QStringLiteral("/share"), {{"code", 200}, {"username", utf8(deviceInviter)}}, true);
    });
}

} // namespace yj::demo
