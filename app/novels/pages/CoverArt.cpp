#include "novels/pages/CoverArt.h"

#include "novels/parser/PageRules.h"

#include <QJSEngine>
#include <QRegularExpression>
#include <QVariantMap>

namespace yj::novels {

namespace {
// The hash picks a row by position, so reordering the table recolours existing books.
const QRgb Pairs[8][2] = {
    {0xFF3D8BFF, 0xFF6EA8FF}, {0xFFFF6B6B, 0xFFFFA36C}, {0xFF7B61FF, 0xFFB18BFF}, {0xFF11998E, 0xFF38EF7D},
    {0xFFFF5F6D, 0xFFFFC371}, {0xFF2193B0, 0xFF6DD5ED}, {0xFFEE9CA7, 0xFFFFDDE1}, {0xFF614385, 0xFF516395},
};

bool isCoverLetter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x4E00 && u <= 0x9FA5) || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}
} // namespace

GeneratedCoverArt buildGeneratedCover(const QString &title)
{
    GeneratedCoverArt art;
    // For "AB" the units 65 and 66 give hash 131, and 131 % 8 selects pair 3.
    for (QChar c : title)
        art.hash = (art.hash + c.unicode()) % 1000;
    art.pair = art.hash % 8;
    art.from = QColor::fromRgba(Pairs[art.pair][0]);
    art.to = QColor::fromRgba(Pairs[art.pair][1]);
    art.letter = QStringLiteral("书");
    for (QChar c : title) {
        if (isCoverLetter(c)) {
            art.letter = QString(c);
            break;
        }
    }
    return art;
}

QString cleanCoverUrl(const QString &base, const QString &coverUrl)
{
    if (coverUrl.isEmpty() || coverUrl == QLatin1String("null"))
        return {};
    QString url = resolveAbsoluteUrl(base, coverUrl).trimmed();
    // The base is the book's name, so a relative address would come back
    // joined to it: only absolute addresses are covers.
    if (!url.startsWith(QLatin1String("http")))
        return {};
    // Trimming has come first, or a trailing blank would hide the suffix from this end-anchored
    // pattern; "cover.jpg.html" becomes "cover.jpg".
    static const QRegularExpression page(QStringLiteral("\\.html?$"));
    url.remove(page);
    url.remove(QLatin1Char(' '));
    return url;
}

NovelCovers *NovelCovers::create(QQmlEngine *, QJSEngine *)
{
    // One instance serves the whole process, so the QML engine must not take ownership and delete
    // it.
    static NovelCovers *covers = new NovelCovers;
    QJSEngine::setObjectOwnership(covers, QJSEngine::CppOwnership);
    return covers;
}

QVariantMap NovelCovers::art(const QString &title) const
{
    const GeneratedCoverArt a = buildGeneratedCover(title);
    return {{QStringLiteral("pair"), a.pair},
            {QStringLiteral("from"), a.from},
            {QStringLiteral("to"), a.to},
            {QStringLiteral("letter"), a.letter}};
}

} // namespace yj::novels
