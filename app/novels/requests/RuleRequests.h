#pragma once

#include "novels/records/BookSource.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <optional>

namespace yj {
class HttpCancelToken;
}

namespace yj::novels {

// An ordered header map: names compare exactly; putting an existing name
// replaces its value in place.
class HeaderMap {
public:
    void put(const QString &name, const QString &value);
    void remove(const QString &name);
    std::optional<QString> value(const QString &name) const;
    const QList<QPair<QString, QString>> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    QString toString() const; // {a: 1, b: 2}
    bool operator==(const HeaderMap &other) const = default;

private:
    QList<QPair<QString, QString>> m_entries;
};

// The desktop browser every rule request pretends to be.
inline constexpr auto RuleUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/92.0.4515.131 "
    "Safari/537.36";
// The HTML content type of rule requests.
inline constexpr auto HtmlContentType = "text/html; charset=utf-8";

// Host (with port) of an address, "" when it has none.
QString ruleHostOf(const QString &address);

// The headers of a rule request: user-agent, host, accept, Accept-Encoding,
// Connection, content-type, then the extra headers ("Content-Type" written
// exactly so removes the default "content-type").
HeaderMap buildRuleHeaders(const QString &address, const QString &contentType, const HeaderMap *extra);

// One request to one book source.
struct BookSearchUrlBean {
    QString url;
    HeaderMap headers;
    QString method = QStringLiteral("GET");
    OptText body;
    QString charset = QStringLiteral("utf8");
    std::optional<qint64> sourceId;
    bool exactMatch = false;
    OptText matchName;
    OptText matchAuthor;

    QString toString() const;
};

// The request of a source's search template, templates not yet filled; none
// when the source has no usable template.
std::optional<BookSearchUrlBean> buildSourceRequest(const BookSourceBean &source);

// A keyword as the {{key}} variable: "#", "&" and "+" percent-encoded so that
// they reach the site as typed; everything else as it is.
QString searchKeyValue(const QString &keyword);

// The time-outs of the rule requests, in one place so that a test can
// shorten them.
struct RuleTimeouts {
    int connectMs = 15000;       // chapter lists and chapter pages
    int searchConnectMs = 10000; // searches
    int sendMs = 5000;           // searches
    int receiveMs = 5000;        // searches
    int pageSendMs = 10000;      // chapter lists and chapter pages
    int pageReceiveMs = 10000;   // chapter lists and chapter pages
};
RuleTimeouts &ruleTimeouts();

// One request of the rule HTTP client.
struct RuleRequest {
    QString url;
    QString method = QStringLiteral("GET");
    QByteArray body;
    HeaderMap headers;
    int connectTimeoutMs = 15000;
    int sendTimeoutMs = 5000;
    int receiveTimeoutMs = 5000;
    bool followRedirects = true;
    QPointer<HttpCancelToken> cancel;
};

// What came back: any status, its headers and the body decoded by
// decodeRuleResponse (gzip and deflate bodies inflated first).
struct RuleResponse {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString text;
    QByteArray header(const QByteArray &name) const;
};

// Sends a rule request. Every status is handed back; a request that fails to
// be sent or answered, or whose body cannot be inflated or decoded, throws
// NovelError with the failure's message.
QCoro::Task<RuleResponse> sendRuleRequest(RuleRequest request);

// Inflates a gzip or deflate body (no more than `cap` bytes out); none on
// a broken stream or one that grows beyond the cap.
std::optional<QByteArray> inflateBody(const QByteArray &body, bool gzip, qint64 cap);

} // namespace yj::novels
