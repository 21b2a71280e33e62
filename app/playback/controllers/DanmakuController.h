#pragma once

#include "platform/Controller.h"
#include "playback/danmaku/DanmakuRenderer.h"
#include "playback/danmaku/DanmakuTimeline.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>
#include <optional>

class QTimer;

namespace yj {

// The danmaku of the episode: the service settings ("api.php?id=Alist"), the
// episode's server rows and their feeding to the timeline, the sending of a
// viewer's comment and the composer's state. One per registry.
class DanmakuController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(bool danmakuShown READ danmakuShown WRITE setDanmakuShown NOTIFY danmakuShownChanged)
    Q_PROPERTY(QString composedText READ composedText WRITE setComposedText NOTIFY composedTextChanged)
    Q_PROPERTY(QVariant danmakuColour READ danmakuColourValue NOTIFY danmakuColourChanged)
    // The route id of the open composer sheet (0: none); the composer sets it.
    Q_PROPERTY(int composerRouteId READ composerRouteId WRITE setComposerRouteId NOTIFY composerRouteIdChanged)
    // The composer takes no more than a comment is drawn with.
    Q_PROPERTY(int maxTextLength READ maxTextLength CONSTANT)

public:
    static constexpr int SettingsTimeoutSeconds = 5;
    static constexpr int LoadTimeoutSeconds = 3;
    static constexpr int SendTimeoutSeconds = 3;
    static constexpr qint64 FeedWindowMs = 500;
    static constexpr int ServerPointSize = 16;
    static int maxTextLength() { return MaxDrawnDanmakuChars; }
    static constexpr int SentPointSize = 17;
    static constexpr int SeedPointSize = 15;
    static const char ComposerPage[];

    explicit DanmakuController(QObject *parent = nullptr);
    ~DanmakuController() override;

    bool danmakuShown() const { return m_shown; }
    void setDanmakuShown(bool on);
    QString composedText() const { return m_composedText; }
    void setComposedText(const QString &text);
    int composerRouteId() const { return m_composerRouteId; }
    void setComposerRouteId(int id);

    // The composer's colour; unset until the composer sends the first time.
    QVariant danmakuColour;
    QVariant danmakuColourValue() const { return danmakuColour; }
    Q_INVOKABLE void setDanmakuColour(const QColor &colour);

    // The composer field gained or lost the focus. Losing it with text in the
    // composer sends that text once (at the current position) and empties
    // the composer; the view clears its field (composerCleared).
    Q_INVOKABLE void composerFocusChanged(bool hasFocus);
    // The composer's send (button or keyboard submit) with its colour.
    Q_INVOKABLE void sendComposed(const QColor &colour);
    // Opens the composer sheet (the control bar's and detail panel's "发弹幕").
    Q_INVOKABLE int openDanmakuComposer();

    // Settings from element 1 of the "api.php?id=Alist" list.
    QCoro::Task<void> loadDanmakuSettings();
    // The episode's danmaku, by id (video name + episode number).
    QCoro::Task<void> loadDanmaku(QString id); // by value: the coroutine outlives the caller's text
    // The server danmaku due at this position go to the overlay.
    void feedServerDanmaku(qint64 positionMs);
    QCoro::Task<void> sendDanmaku(QString text, qint64 positionMs, QVariant colour);
    // Styles one server danmaku and fires it at once.
    void showDanmakuItem(const QString &text, qint64 timeMs, const QColor &colour);

    QString danmakuBaseUrl() const { return m_baseUrl; }
    QString blockedWords() const { return m_blockedWords; }
    bool blocked() const { return m_blocked; }
    const nlohmann::ordered_json &rows() const { return m_rows; }
    void setRows(nlohmann::ordered_json rows) { m_rows = std::move(rows); }

    DanmakuTimeline &timeline() { return m_timeline; }
    // An overlay starts: the seeds go in when the timeline is empty, and the
    // clock's one 100 ms tick runs (however many overlays start).
    Q_INVOKABLE void startOverlay();
    void startDanmakuClock();
    bool clockTicking() const;
    // The two seed comments at random times below one minute.
    std::vector<DanmakuItem> seedItems() const;
    // Draws one seed's time in [0, 60 000) ms; tests put a fixed draw here.
    std::function<qint64()> drawSeedTimeMs;

    // The colour a row or send names, and back.
    static QColor colourForName(const QString &name);
    static QString nameForColour(const QVariant &colour);
    // At least one of U+4E00..U+9FA5 and no ASCII letter or digit.
    static bool isChineseOnly(const QString &text);
    // The non-empty words of "a|b|c".
    static QStringList blockedWordList(const QString &joined);
    // The service address with the id as one query value.
    static QString loadAddress(const QString &base, const QString &id);

signals:
    void danmakuShownChanged();
    void composedTextChanged();
    void danmakuColourChanged();
    void composerRouteIdChanged();
    // The view empties its field and takes the focus away from it.
    void composerCleared();

private:
    void close() override;
    void popComposer();
    static void toastSoon(const QString &text);

    bool m_shown = true;
    QString m_composedText;
    int m_composerRouteId = 0;
    QString m_baseUrl;
    QString m_blockedWords;
    bool m_blocked = false;
    nlohmann::ordered_json m_rows = nlohmann::ordered_json::array();
    quint64 m_loadGeneration = 0;
    DanmakuTimeline m_timeline;
    QTimer *m_clockTimer = nullptr;
};

} // namespace yj
