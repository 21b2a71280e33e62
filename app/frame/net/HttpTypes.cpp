/*
 * Looks up reply headers by name and turns a failure's kind into the message shown to users.
 */
#include "frame/net/HttpTypes.h"

namespace yj {

QByteArray ReplyData::header(const QByteArray &name) const
{
    // The first match wins when a header is repeated. A missing header and an empty one both come
    // back empty.
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QString describeNetworkError(const HttpFailure &failure)
{
    // Without a default label, compilers that check enum switches can point out a newly added
    // kind; until it has a case it gets the general message at the end.
    switch (failure.kind) {
    case FailureKind::ConnectTimeout:
        return QStringLiteral("连接服务器超时");
    case FailureKind::SendTimeout:
        return QStringLiteral("请求发送超时");
    case FailureKind::ReceiveTimeout:
        return QStringLiteral("服务器响应超时");
    case FailureKind::BadCertificate:
        return QStringLiteral("HTTPS证书校验失败");
    case FailureKind::BadResponse:
        return QStringLiteral("服务器返回错误（状态码：%1）")
            .arg(failure.status ? QString::number(*failure.status) : QStringLiteral("null"));
    case FailureKind::Cancelled:
        return QStringLiteral("请求被取消");
    case FailureKind::RedirectLoop:
        return QStringLiteral("服务器重定向次数过多（循环重定向）");
    case FailureKind::RedirectRefused:
        return QStringLiteral("服务器重定向到不安全的地址");
    case FailureKind::ConnectionError:
    case FailureKind::Other:
        break;
    }
    return QStringLiteral("网络异常或未知错误");
}

} // namespace yj
