#pragma once

#include <QString>
#include <stdexcept>

namespace yj::novels {

// A failure of the novel side. Its message is the Chinese text that the log
// and the pages show.
class NovelError : public std::runtime_error {
public:
    explicit NovelError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The text of any exception as the novel log lines print it.
inline QString errorText(const std::exception &e)
{
    if (auto *n = dynamic_cast<const NovelError *>(&e))
        return n->message();
    return QString::fromUtf8(e.what());
}

// A record read from a map whose key is missing or of the wrong type.
inline NovelError typeError(const char *record, const char *key)
{
    return NovelError(QStringLiteral("类型错误: %1.%2").arg(QLatin1String(record), QLatin1String(key)));
}

} // namespace yj::novels
