#pragma once

// The demo's danmaku service (scripts/demo/content/danmaku/README.md).
//
// - settingsAnswer: "/api.php?id=Alist", the base64 of api/Alist.json.
// - DemoDanmaku::answer: GET "/danmaku/?ac=dm&id=ID" answers
//   {"danmuku": rows} from danmaku/rows.json and the sends kept this run;
//   POST "/danmaku/?ac=dm" checks the token (MD5 of the signing value and the
//   text) and answers {"code":1} (kept) or {"code":0}.

#include "fake/LoopbackFake.h"

#include <QHash>
#include <QString>
#include <nlohmann/json.hpp>

namespace yj::demo {

class DemoSite;

test::FakeResponse danmakuSettingsAnswer(const DemoSite &site, const test::RecordedRequest &request);

class DemoDanmaku {
public:
    explicit DemoDanmaku(QString signingValue) : m_signingValue(std::move(signingValue)) {}
    test::FakeResponse answer(const DemoSite &site, const test::RecordedRequest &request);

private:
    QString m_signingValue;
    QHash<QString, nlohmann::ordered_json> m_sent; // by id: rows sent this run
};

} // namespace yj::demo
