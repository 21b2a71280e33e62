/*
 * Turns a book source's search template into a request description and carries rule requests over
 * HTTP. buildSourceRequest splits the template into an address and JSON options; the placeholders
 * in it are left for a later fill. buildRuleHeaders merges the default headers with a request's
 * own. sendRuleRequest then sends a finished RuleRequest, inflates the body, and only after that
 * decodes it to text. Transport, inflating and decoding failures leave it as NovelError, while an
 * HTTP error status is an ordinary result.
 */
#include "novels/requests/RuleRequests.h"

#include "frame/net/HttpClient.h"
#include "novels/core/NovelError.h"
#include "novels/core/NovelLog.h"
#include "novels/requests/GbkText.h"

#include <QRegularExpression>
#include <QStringList>
#include <zlib.h>

namespace yj::novels {

void HeaderMap::put(const QString &name, const QString &value)
{
    for (auto &entry : m_entries) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    m_entries.append({name, value});
}

void HeaderMap::remove(const QString &name)
{
    m_entries.removeIf([&](const QPair<QString, QString> &e) { return e.first == name; });
}

std::optional<QString> HeaderMap::value(const QString &name) const
{
    for (const auto &entry : m_entries)
        if (entry.first == name)
            return entry.second;
    return std::nullopt;
}

QString HeaderMap::toString() const
{
    QStringList parts;
    for (const auto &[k, v] : m_entries)
        parts << k + QStringLiteral(": ") + v;
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString ruleHostOf(const QString &address)
{
    // The capture runs from the double slash to the first slash or question mark, so a port stays
    // part of the host. An address without a scheme gives an empty string.
    static const QRegularExpression host(QStringLiteral("http[s]?:\\/\\/([^\\/\\?]*)"));
    const QRegularExpressionMatch m = host.match(address);
    return m.hasMatch() ? m.captured(1) : QString();
}

HeaderMap buildRuleHeaders(const QString &address, const QString &contentType, const HeaderMap *extra)
{
    HeaderMap h;
    h.put(QStringLiteral("user-agent"), QLatin1String(RuleUserAgent));
    h.put(QStringLiteral("host"), ruleHostOf(address));
    h.put(QStringLiteral("accept"), QStringLiteral("*/*"));
    h.put(QStringLiteral("Accept-Encoding"), QStringLiteral("gzip, deflate"));
    h.put(QStringLiteral("Connection"), QStringLiteral("keep-alive"));
    h.put(QStringLiteral("content-type"), contentType);
    if (extra) {
        // The extra headers come last so that they win: the same spelling replaces a default in
        // its place, a new name is appended.
        for (const auto &[name, value] : extra->entries()) {
            h.put(name, value);
            if (name == QLatin1String("Content-Type"))
                h.remove(QStringLiteral("content-type"));
        }
    }
    return h;
}

QString BookSearchUrlBean::toString() const
{
    return QStringLiteral("BookSearchUrlBean{url: ") + url + QStringLiteral(", headers: ") + headers.toString()
        + QStringLiteral(", method: ") + method + QStringLiteral(", body: ") + textOrNull(body)
        + QStringLiteral(", charset: ") + charset + QLatin1Char('}');
}

QString searchKeyValue(const QString &keyword)
{
    QString out;
    // In a query "#" would start the fragment, "&" would end the value and "+" would be read as a
    // space. A percent sign passes unchanged, so text that is already encoded is not encoded
    // twice.
    for (QChar c : keyword) {
        if (c == QLatin1Char('#'))
            out += QStringLiteral("%23");
        else if (c == QLatin1Char('&'))
            out += QStringLiteral("%26");
        else if (c == QLatin1Char('+'))
            out += QStringLiteral("%2B");
        else
            out += c;
    }
    return out;
}

std::optional<BookSearchUrlBean> buildSourceRequest(const BookSourceBean &source)
{
    if (!source.searchUrl || source.searchUrl->isEmpty())
        return std::nullopt;
    const QString &searchUrl = *source.searchUrl;
    BookSearchUrlBean bean;
    bean.sourceId = source.id;
    // Only the first comma splits, since the JSON options hold commas of their own:
    // /s?q={{key}},{"method":"POST"} gives the address /s?q={{key}} and the options
    // {"method":"POST"}. Without a comma, or with one at position 0, the whole text is the
    // address.
    const qsizetype comma = searchUrl.indexOf(QLatin1Char(','));
    QString address = searchUrl;
    std::optional<QString> options;
    if (comma > 0) {
        address = searchUrl.left(comma);
        options = searchUrl.mid(comma + 1);
    }
    // A relative address is joined to the source's own URL as plain text; no slash is added or
    // removed.
    bean.url = address.startsWith(QLatin1String("http")) ? address : source.bookSourceUrl + address;
    if (!options)
        return bean;

    QString text = *options;
    // Options written with single quotes are turned into JSON. Double quotes must become carets
    // first, or they could not be told from the converted ones: {'method':'POST','body':'{"k":1}'}
    // becomes {"method":"POST","body":"{^k^:1}"}. The body and headers get their quotes back
    // further down.
    const bool swapped = text.contains(QLatin1String("'method'"));
    if (swapped) {
        text.replace(QLatin1Char('"'), QLatin1Char('^'));
        text.replace(QLatin1Char('\''), QLatin1Char('"'));
    }
    const Json json = Json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded()) {
        novelLog(QStringLiteral("book source map search error->") + QStringLiteral("invalid JSON: ") + text);
        return std::nullopt;
    }
    if (!json.is_object())
        return std::nullopt;
    // Reads an optional text option. Missing and null both count as absent and leave the default
    // in force; a value of another type returns false, which rejects the whole template.
    auto textField = [&](const char *key, std::optional<QString> &out) -> bool {
        auto it = json.find(key);
        if (it == json.end() || it->is_null())
            return true;
        if (!it->is_string())
            return false;
        out = QString::fromStdString(it->get<std::string>());
        return true;
    };
    std::optional<QString> method, body, charset;
    if (!textField("method", method) || !textField("body", body) || !textField("charset", charset))
        return std::nullopt;
    bean.method = method.value_or(QStringLiteral("GET"));

    auto headersIt = json.find("headers");
    bool headersOk = true;
    if (headersIt != json.end() && !headersIt->is_null()) {
        // Broken headers do not reject the source: the error is logged and the request goes on
        // without them. The option must be a string that itself holds a JSON object, hence the
        // second parse.
        try {
            if (!headersIt->is_string())
                throw NovelError(QStringLiteral("headers is not a text"));
            QString headersText = QString::fromStdString(headersIt->get<std::string>());
            if (swapped)
                headersText.replace(QLatin1Char('^'), QLatin1Char('"'));
            const Json decoded = Json::parse(headersText.toStdString(), nullptr, false);
            if (!decoded.is_object())
                throw NovelError(QStringLiteral("headers is not a JSON object"));
            HeaderMap map;
            for (auto it = decoded.begin(); it != decoded.end(); ++it) {
                if (!it.value().is_string())
                    throw NovelError(QStringLiteral("header value is not a text"));
                map.put(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
            }
            bean.headers = map;
        } catch (const NovelError &e) {
            novelLog(QStringLiteral("book source map headers error->") + e.message());
            headersOk = false;
            bean.headers = HeaderMap();
        }
    }
    // The form type is a default for a POST that names no headers at all. headersOk keeps it away
    // from a request whose headers were given but could not be read.
    if (headersOk && bean.method == QLatin1String("POST") && bean.headers.isEmpty())
        bean.headers.put(QStringLiteral("content-type"), QStringLiteral("application/x-www-form-urlencoded"));
    if (body) {
        if (swapped)
            body->replace(QLatin1Char('^'), QLatin1Char('"'));
        bean.body = body;
    }
    // Names such as gb2312 and gb18030 all become gbk; an absent or different charset means utf8.
    bean.charset = charset && charset->startsWith(QLatin1String("gb")) ? QStringLiteral("gbk") : QStringLiteral("utf8");
    return bean;
}

RuleTimeouts &ruleTimeouts()
{
    // One mutable instance for the whole process. A change affects requests built from it
    // afterwards, because sendRuleRequest takes its limits from the request itself.
    static RuleTimeouts timeouts;
    return timeouts;
}

QByteArray RuleResponse::header(const QByteArray &name) const
{
    // The first match wins when a header is repeated, and a missing header looks the same as an
    // empty one.
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

std::optional<QByteArray> inflateBody(const QByteArray &body, bool gzip, qint64 cap)
{
    // Makes one full pass over the body with a fresh zlib state, so a second attempt starts again
    // from the first byte. Every way out after a successful init calls inflateEnd, which frees
    // that state.
    auto attempt = [&](int windowBits) -> std::optional<QByteArray> {
        z_stream zs{};
        if (inflateInit2(&zs, windowBits) != Z_OK)
            return std::nullopt;
        QByteArray out;
        char buffer[16384];
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
        zs.avail_in = static_cast<uInt>(body.size());
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            zs.next_out = reinterpret_cast<Bytef *>(buffer);
            zs.avail_out = sizeof buffer;
            rc = inflate(&zs, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) {
                inflateEnd(&zs);
                return std::nullopt;
            }
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - zs.avail_out));
            // Checked after each 16384-byte chunk, so the output passes the cap by at most one
            // chunk before it is dropped.
            if (out.size() > cap) {
                inflateEnd(&zs);
                return std::nullopt;
            }
            // Input used up with room left in the buffer means zlib has nothing more to give, yet
            // the end marker never came. A full buffer may still have output waiting, so that case
            // loops again.
            if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
                inflateEnd(&zs);
                return std::nullopt; // truncated stream
            }
        }
        inflateEnd(&zs);
        return out;
    };
    // zlib selects the format by the window bits: 16 added means a gzip header, a plain value a
    // zlib header, a negative one no header.
    if (gzip)
        return attempt(16 + MAX_WBITS);
    // "deflate" is meant as zlib-wrapped; some servers send raw deflate.
    if (auto out = attempt(MAX_WBITS))
        return out;
    return attempt(-MAX_WBITS);
}

// The request is taken by value so that it lives in the coroutine frame and is still valid after
// the co_await.
QCoro::Task<RuleResponse> sendRuleRequest(RuleRequest request)
{
    HttpRequest http;
    http.url = request.url;
    http.method = request.method.toUtf8();
    http.body = request.body;
    for (const auto &[name, value] : request.headers.entries())
        http.headers.append({name.toUtf8(), value.toUtf8()});
    http.connectTimeoutMs = request.connectTimeoutMs;
    http.sendTimeoutMs = request.sendTimeoutMs;
    http.receiveTimeoutMs = request.receiveTimeoutMs;
    http.responseType = HttpRequest::ResponseType::Bytes;
    http.replyForEveryStatus = true;
    http.followRedirects = request.followRedirects;
    http.cancel = request.cancel;

    const HttpResult result = co_await HttpClient::send(std::move(http));
    if (!result.ok()) {
        const HttpFailure &f = *result.failure;
        throw NovelError(describeNetworkError(f) + QStringLiteral(" ") + f.detail);
    }
    RuleResponse response;
    response.status = result.reply->status;
    response.headers = result.reply->headers;
    QByteArray body = result.reply->raw;
    const QByteArray encoding = response.header("Content-Encoding").trimmed().toLower();
    // An empty body is left alone, since zlib would report it as broken and turn a bodiless answer
    // into an error.
    if (!body.isEmpty() && (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate")) {
        std::optional<QByteArray> inflated = inflateBody(body, encoding != "deflate", HttpClient::kTextReplyCap);
        if (!inflated)
            throw NovelError(QStringLiteral("内容解压失败"));
        body = *inflated;
    }
    response.text = decodeRuleResponse(body, response.headers);
    co_return response;
}

} // namespace yj::novels
