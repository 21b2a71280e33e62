#pragma once

#include <QString>
#include <QVariant>

namespace yj {

// The answer of a plug-in to one method call: a value, or an error code with
// a message. A missing channel or method is an error reply, never an exception.
struct ChannelReply {
    bool ok = false;
    QVariant value;
    QString errorCode;
    QString errorMessage;

    static ChannelReply success(const QVariant &value = {}) { return {true, value, {}, {}}; }
    static ChannelReply failure(const QString &code, const QString &message = {})
    {
        return {false, {}, code, message};
    }
    static ChannelReply notImplemented(const QString &method)
    {
        return failure(QStringLiteral("notImplemented"), QStringLiteral("method not implemented: ") + method);
    }
};

} // namespace yj
