/*
 * Answers the demo's danmaku requests: the settings as base64 text, and comment rows that can be
 * read and added to. A POST that passes the token check is kept in memory under its "player"
 * value; a GET joins the rows of the content file with those kept under its "id", so a sent row
 * shows up only when both values are equal.
 */
#include "demo/DemoDanmaku.h"

#include "demo/DemoSite.h"

#include <QCryptographicHash>
#include <QTextStream>

namespace yj::demo {

using json = nlohmann::ordered_json;
using test::FakeResponse;

FakeResponse danmakuSettingsAnswer(const DemoSite &site, const test::RecordedRequest &)
{
    const auto text = site.readText(QStringLiteral("/api/Alist.json"));
    if (!text)
        return FakeResponse::code(404, "unknown id");
    return FakeResponse::text(text->trimmed().toBase64(), "text/html; charset=utf-8");
}

FakeResponse DemoDanmaku::answer(const DemoSite &site, const test::RecordedRequest &request)
{
    if (request.method == "POST") {
        json form;
        try {
            form = json::parse(request.body.toStdString());
        } catch (const json::parse_error &) {
            return FakeResponse::json(R"({"code":0,"msg":"bad form"})");
        }
        const auto textOf = [&form](const char *key) {
            return form.contains(key) && form[key].is_string() ? QString::fromStdString(form[key].get<std::string>())
                                                                : QString();
        };
        const QString text = textOf("text");
        // The token is the lower-case hex MD5 of the signing value followed directly by the text.
        // A missing token reads as empty and so never matches.
        const QByteArray expected =
            QCryptographicHash::hash((m_signingValue + text).toUtf8(), QCryptographicHash::Md5).toHex();
        if (text.isEmpty() || textOf("token").toUtf8() != expected) {
            QTextStream(stdout) << "danmaku send refused (token)" << Qt::endl;
            return FakeResponse::json(R"({"code":0,"msg":"token"})");
        }
        const json time = form.contains("time") && form["time"].is_number() ? form["time"] : json(0);
        // The first send for a player creates a null entry here, which has to become an array
        // before a row is added.
        json &rows = m_sent[textOf("player")];
        if (!rows.is_array())
            rows = json::array();
        rows.push_back({time, 0, textOf("color").toStdString(), 0, text.toStdString()});
        QTextStream(stdout) << "danmaku sent: " << textOf("player") << " " << text << Qt::endl;
        return FakeResponse::json(R"({"code":1,"msg":"ok"})");
    }
    const QString id = request.query(QStringLiteral("id"));
    json rows = json::array();
    // A missing or unreadable file, or an unknown id, leaves the list empty; rows sent this run
    // are still added after it.
    if (const auto text = site.readText(QStringLiteral("/danmaku/rows.json"))) {
        try {
            const json all = json::parse(text->toStdString());
            const auto it = all.find(id.toStdString());
            if (it != all.end() && it->is_array())
                rows = *it;
        } catch (const json::parse_error &) {
        }
    }
    for (const json &row : m_sent.value(id, json::array()))
        rows.push_back(row);
    return FakeResponse::json(QByteArray::fromStdString(json{{"danmuku", rows}}.dump()));
}

} // namespace yj::demo
