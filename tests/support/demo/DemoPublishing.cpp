/*
 * Keeps published documents in memory and serves them back by number. publish appends the text it
 * accepts to m_documents, and serve finds it again by its position in that list, so an address
 * handed out stays right only while entries are neither removed nor reordered. The route handlers
 * hold this object's pointer, so it must outlive their use by the fake.
 */
#include "DemoPublishing.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace yj::demo {

using test::FakeResponse;
using test::RecordedRequest;

void DemoPublishing::install(test::LoopbackFake &fake, const QString &base)
{
    fake.route("POST", QStringLiteral("/publish.php"),
               [this, base](const RecordedRequest &request) { return publish(request, base); });
    fake.route(QStringLiteral("/dy/published/*"), [this](const RecordedRequest &request) { return serve(request); });
}

FakeResponse DemoPublishing::publish(const RecordedRequest &request, const QString &base)
{
    using json = nlohmann::ordered_json;
    const json body = json::parse(request.body.toStdString(), nullptr, false);
    if (!body.is_object() || !body.contains("data") || !body["data"].is_string())
        return FakeResponse::text(R"({"msg":"数据格式有误","url":""})", "text/html; charset=utf-8", 400);
    const std::string data = body["data"].get<std::string>();
    // The data field is a string that itself holds JSON, hence this second parse. Broken text
    // gives a discarded value instead of an exception, and that is not an object either.
    if (!json::parse(data, nullptr, false).is_object())
        return FakeResponse::text(R"({"msg":"订阅内容不是JSON对象","url":""})", "text/html; charset=utf-8", 400);
    // Append before the address is built: the new size is the document's number. The first one
    // becomes 1.json, and serve subtracts 1 to reach index 0.
    m_documents.append(QByteArray::fromStdString(data));
    const json answer = {{"msg", "生成订阅成功"},
                         {"url", QStringLiteral("%1/dy/published/%2.json").arg(base).arg(m_documents.size()).toStdString()}};
    // Like the operator's endpoint: JSON sent as text.
    return FakeResponse::text(QByteArray::fromStdString(answer.dump()), "text/html; charset=utf-8");
}

FakeResponse DemoPublishing::serve(const RecordedRequest &request) const
{
    static const QRegularExpression name(QStringLiteral("^/dy/published/([1-9][0-9]{0,6})\\.json$"));
    const auto match = name.match(QString::fromUtf8(request.path()));
    if (!match.hasMatch())
        return FakeResponse::code(404, "not found");
    const int index = match.captured(1).toInt() - 1;
    if (index < 0 || index >= m_documents.size())
        return FakeResponse::code(404, "not found");
    return FakeResponse::text(m_documents.at(index));
}

} // namespace yj::demo
