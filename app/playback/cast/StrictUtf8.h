#pragma once

// The renderers' documents and replies are UTF-8, read strictly: `ok` says
// whether the bytes were valid (the text is the decoder's either way).

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace yj {

inline QString strictUtf8(const QByteArray &bytes, bool *ok)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    *ok = !decoder.hasError();
    return text;
}

} // namespace yj
