#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace yj::novels {

// The cover of a book without a usable cover image, drawn from its title: a
// gradient pair chosen by a hash of the title's UTF-16 units and the first
// letter-like unit of the title (QML: GeneratedCover.qml).
struct GeneratedCoverArt {
    int hash = 0;        // (h + u) mod 1000 over the units; 0 for an empty title
    int pair = 0;        // hash mod 8
    QColor from, to;     // top-left to bottom-right
    QString letter;      // first CJK ideograph, ASCII letter or digit; else "书"
};

GeneratedCoverArt buildGeneratedCover(const QString &title);

// The cover address a row shows: "" for none, "null" or a result that does
// not start with "http" (the generated cover shows then); otherwise the
// address made absolute, trimmed, without a final ".html"/".htm" and without
// spaces.
QString cleanCoverUrl(const QString &base, const QString &coverUrl);

// QML: the singleton `NovelCovers`.
class NovelCovers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static NovelCovers *create(QQmlEngine *, QJSEngine *);
    // {pair, from, to, letter}
    Q_INVOKABLE QVariantMap art(const QString &title) const;
    Q_INVOKABLE QString clean(const QString &base, const QString &coverUrl) const
    {
        return cleanCoverUrl(base, coverUrl);
    }

private:
    NovelCovers() = default;
};

} // namespace yj::novels
