#pragma once

// The operator's danmaku side on a LoopbackFake: the configuration's
// "api.php?id=Alist" (base64 of a two-element list naming the danmaku base
// and the blocked words) under "/cfg/", and the danmaku service under "/dm/"
// (GET "?ac=dm&id=" answers the scripted rows of that id, POST records the
// send and answers `sendAnswer`). While alive it is the service base.

#include "fake/LoopbackFake.h"
#include "frame/config/ConfigGlobals.h"

#include <QMap>
#include <nlohmann/json.hpp>

namespace yj::test {

class DanmakuServiceFake {
public:
    explicit DanmakuServiceFake(LoopbackFake &fake, const QString &blockedWords = QStringLiteral("坏词|骂人"))
        : m_fake(fake), m_previousBase(ConfigGlobals::instance().serviceBaseUrl())
    {
        setBlockedWords(blockedWords);
        fake.route("GET", "/cfg/api.php", [this](const RecordedRequest &r) {
            return r.query("id") == "Alist" ? settingsAnswer : FakeResponse::status(404);
        });
        fake.route("GET", "/dm/", [this](const RecordedRequest &r) {
            return loads.value(r.query("id"), FakeResponse::json(R"({"danmuku":[]})"));
        });
        fake.route("POST", "/dm/", [this](const RecordedRequest &) { return sendAnswer; });
        ConfigGlobals::instance().setServiceBaseUrl(fake.url("/cfg/"));
    }
    ~DanmakuServiceFake() { ConfigGlobals::instance().setServiceBaseUrl(m_previousBase); }

    QString base() const { return m_fake.url("/dm/"); }

    // Element 1 names the base and the words; element 0 is the other settings.
    void setBlockedWords(const QString &words)
    {
        const nlohmann::ordered_json list = {{{"name", "其它"}},
                                             {{"danmuurl", base().toStdString()}, {"pbwenben", words.toStdString()}}};
        settingsAnswer = FakeResponse::text(QByteArray::fromStdString(list.dump()).toBase64());
    }

    // The rows of an id: [time, -, colour, -, text].
    void setRows(const QString &id, const nlohmann::ordered_json &rows, int delayMs = 0)
    {
        const nlohmann::ordered_json answer = {{"danmuku", rows}};
        loads[id] = FakeResponse::json(QByteArray::fromStdString(answer.dump())).withDelay(delayMs);
    }

    QList<RecordedRequest> settingsRequests() const { return m_fake.requestsTo("/cfg/api.php"); }
    QList<RecordedRequest> loadRequests() const
    {
        QList<RecordedRequest> out;
        for (const auto &r : m_fake.requestsTo("/dm/"))
            if (r.method == "GET")
                out << r;
        return out;
    }
    QList<RecordedRequest> sends() const
    {
        QList<RecordedRequest> out;
        for (const auto &r : m_fake.requestsTo("/dm/"))
            if (r.method == "POST")
                out << r;
        return out;
    }

    FakeResponse settingsAnswer;
    QMap<QString, FakeResponse> loads;
    FakeResponse sendAnswer = FakeResponse::json(R"({"code":1})");

private:
    LoopbackFake &m_fake;
    QString m_previousBase;
};

} // namespace yj::test
