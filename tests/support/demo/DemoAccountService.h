#pragma once

// The account service of the demo and of the tests: the eight endpoints under
// "/share" with their forms and replies, kept in memory.
//
// - POST "/share/login.php" {username, password, usernameup?}: an unknown
//   name registers (and credits its inviter `invitePoints`), a known one
//   logs in when the password matches; {code, msg}.
// - POST "/share/get_userinfo.php" {username}: {code, data: {jifen, rentou,
//   usernameup}}.
// - POST "/share/reduce_jifen.php" {username, amount}: deducts the points
//   when there are enough; {code, msg}.
// - POST "/share/get_downline.php" {username}: {code, msg, data: [{username,
//   jifen, rentou}]}.
// - GET "/share/get_url.php", "/share/get_imgurl.php": {code, url} (the
//   invitation link base and the poster image).
// - GET "/share/time.php": {time} (whole seconds; the system clock unless
//   fixed).
// - GET "/share": {code, username} (who invited this device; "" for nobody).
//
// Every answer is a JSON object declared as JSON. A variant per path turns
// the answer into one of the faults the application must survive.

#include "fake/LoopbackFake.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

namespace yj::demo {

class DemoAccountService {
public:
    struct User {
        QString password;
        qint64 points = 0;
        QString inviter; // who invited this user ("" for nobody)
        // Rows of "/share/get_downline.php" beyond the registered invitees
        // (demo data).
        nlohmann::ordered_json extraInvitees = nlohmann::ordered_json::array();
    };

    enum class Variant {
        Normal,
        CodeAsText, // "code": "200" instead of the number
        NoMessage,  // the "msg" member left out
        NotObject,  // a JSON list instead of an object
        Status500,  // HTTP 500 with a JSON body
        Stall,      // never answers
        Refuse,     // {"code": 0} (and "msg" unless NoMessage is set too)
        Undeclared, // the usual JSON body, sent as "text/html"
    };

    // Loads users and settings from a JSON file of the demo content
    // ({users: {name: {password, points, inviter, invitees}}, linkBase,
    // posterUrl, deviceInviter, invitePoints}); "{{BASE}}" in texts becomes `base`.
    void loadFrom(const QString &file, const QString &base);
    void install(test::LoopbackFake &fake);

    QHash<QString, User> users;
    QString linkBase = QStringLiteral("https://yj.example/");
    QString posterUrl;
    QString deviceInviter;
    qint64 invitePoints = 5;
    std::optional<qint64> fixedTime; // seconds; the system clock when unset

    void setVariant(const QString &path, Variant variant) { m_variants.insert(path, variant); }
    void clearVariants() { m_variants.clear(); }

    // The form fields of a request body, decoded, in order.
    static QList<QPair<QString, QString>> formOf(const QByteArray &body);

private:
    test::FakeResponse answer(const QString &path, nlohmann::ordered_json reply, bool success) const;
    nlohmann::ordered_json downlineOf(const QString &name) const;

    QHash<QString, Variant> m_variants;
};

} // namespace yj::demo
