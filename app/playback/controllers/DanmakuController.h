#pragma once

#include "platform/Controller.h"

#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The danmaku of the episode and the composer's state. The service side
// (loading the episode's danmaku, the timeline, sending) is a placeholder for
// now: loads and sends are recorded, nothing is requested.
class DanmakuController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(bool danmakuShown READ danmakuShown WRITE setDanmakuShown NOTIFY danmakuShownChanged)
    Q_PROPERTY(QString composedText READ composedText WRITE setComposedText NOTIFY composedTextChanged)

public:
    struct SentDanmaku {
        QString text;
        qint64 positionMs = 0;
        QVariant colour; // invalid before the composer chose one
    };

    explicit DanmakuController(QObject *parent = nullptr);

    bool danmakuShown() const { return m_shown; }
    void setDanmakuShown(bool on);
    QString composedText() const { return m_composedText; }
    void setComposedText(const QString &text);

    // The composer's colour; unset until the composer sends the first time.
    QVariant danmakuColour;

    // The composer field gained or lost the focus. Losing it with text in the
    // composer sends that text once (at the current position) and empties
    // the composer; the view clears its field (composerCleared).
    Q_INVOKABLE void composerFocusChanged(bool hasFocus);

    // The episode's danmaku, by id (video name + episode number).
    void loadDanmaku(const QString &id);
    // The server danmaku due at this position go to the overlay.
    void feedServerDanmaku(qint64 positionMs);
    void sendDanmaku(const QString &text, qint64 positionMs, const QVariant &colour);

    QStringList loadedIds() const { return m_loadedIds; }
    QList<SentDanmaku> sent() const { return m_sent; }

signals:
    void danmakuShownChanged();
    void composedTextChanged();
    // The view empties its field and takes the focus away from it.
    void composerCleared();

private:
    bool m_shown = true;
    QString m_composedText;
    QStringList m_loadedIds;
    QList<SentDanmaku> m_sent;
};

} // namespace yj
