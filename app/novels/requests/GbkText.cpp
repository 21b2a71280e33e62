/*
 * Converts between Qt text and GB-encoded bytes through iconv and picks the encoding of an HTTP
 * answer. convert does the iconv work for the hanzi table, decodeGbk and encodeGbk. The table is
 * built once, on first use, and lets gbkUrlEncode compute the two bytes from a character's
 * position. decodeRuleResponse chooses between the GBK and strict UTF-8 decoders.
 */
#include "novels/requests/GbkText.h"

#include "novels/core/NovelError.h"
#include "novels/core/NovelLog.h"

#include <QHash>
#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>

namespace yj::novels {

namespace {

// Converts bytes between two iconv encodings; none on an invalid sequence.
std::optional<QByteArray> convert(const char *to, const char *from, const QByteArray &in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    QByteArray out;
    // A first guess at the output size; the E2BIG branch below doubles it when it is too small.
    out.resize(in.size() * 4 + 16);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    char *dst = out.data();
    size_t dstLeft = static_cast<size_t>(out.size());
    bool ok = true;
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                const qsizetype used = dst - out.data();
                out.resize(out.size() * 2);
                // The resize may move the buffer, so the write pointer is rebuilt from the byte
                // count saved before it.
                dst = out.data() + used;
                dstLeft = static_cast<size_t>(out.size() - used);
                continue;
            }
            ok = false;
            break;
        }
    }
    // Null input makes iconv write out any pending shift state, which belongs to the result.
    if (ok && iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1))
        ok = false;
    const qsizetype used = dst - out.data();
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    out.resize(used);
    return out;
}

struct LevelOne {
    QString table;
    QHash<char16_t, int> index;
};

const LevelOne &levelOne()
{
    static const LevelOne l = [] {
        LevelOne l;
        QByteArray bytes;
        // Rows B0 to D6 hold 94 cells and row D7 stops at F9: 39 * 94 + 89 = 3755 characters.
        for (int row = 0xB0; row <= 0xD7; ++row) {
            for (int cell = 0xA1; cell <= 0xFE; ++cell) {
                if (row == 0xD7 && cell > 0xF9)
                    break;
                bytes.append(char(row));
                bytes.append(char(cell));
            }
        }
        const std::optional<QByteArray> utf8 = convert("UTF-8", "GB18030", bytes);
        if (utf8)
            l.table = QString::fromUtf8(*utf8);
        for (int i = 0; i < l.table.size(); ++i)
            l.index.insert(l.table.at(i).unicode(), i);
        return l;
    }();
    return l;
}

} // namespace

const QString &gb2312LevelOneTable() { return levelOne().table; }

std::optional<QString> gbkUrlEncode(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const LevelOne &l = levelOne();
    QString out;
    out.reserve(text->size() * 3);
    for (QChar c : *text) {
        const char16_t u = c.unicode();
        if (u < 0x4E00 || u > 0x9FA4) {
            out += c;
            continue;
        }
        auto it = l.index.constFind(u);
        if (it == l.index.constEnd())
            continue;
        const int i = *it;
        // Table order is code order, so index 95 gives row 0xB0 + 1 and cell 0xA1 + 1, written
        // %B1%A2. The row's hex starts with a letter, so the second arg call cannot take it for a
        // place marker.
        out += QStringLiteral("%%1%%2")
                   .arg(0xB0 + i / 94, 2, 16, QLatin1Char('0'))
                   .arg(0xA1 + i % 94, 2, 16, QLatin1Char('0'))
                   .toUpper();
    }
    return out;
}

std::optional<QString> decodeGbk(const QByteArray &bytes)
{
    const std::optional<QByteArray> utf8 = convert("UTF-8", "GB18030", bytes);
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(*utf8);
}

// A failed conversion gives an empty array, the same as an empty text.
QByteArray encodeGbk(const QString &text) { return convert("GB18030", "UTF-8", text.toUtf8()).value_or(QByteArray()); }

std::optional<QString> decodeUtf8Strict(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of input held back for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString out = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return out;
}

QString decodeRuleResponse(const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QList<QByteArray> values;
    for (const auto &[name, value] : headers) {
        if (name.compare("content-type", Qt::CaseInsensitive) == 0)
            values.append(value);
    }
    const QString contentType = values.isEmpty() ? QStringLiteral("null") : QString::fromLatin1(values.join(", "));
    novelLog(contentType);
    // The match is case-sensitive: a type that says GBK in capitals goes on to the UTF-8 attempt
    // below.
    if (contentType.contains(QLatin1String("gb"))) {
        if (std::optional<QString> t = decodeGbk(body))
            return *t;
        throw NovelError(QStringLiteral("GBK解码失败"));
    }
    // UTF-8 goes first because its strict check rejects nearly all GBK text, while the GBK decoder
    // can accept UTF-8 bytes and give wrong characters.
    if (std::optional<QString> t = decodeUtf8Strict(body))
        return *t;
    if (std::optional<QString> t = decodeGbk(body))
        return *t;
    throw NovelError(QStringLiteral("内容解码失败"));
}

} // namespace yj::novels
