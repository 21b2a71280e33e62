/*
 * Runs the danmaku of an episode: it fetches the service settings and the episode's rows, hands
 * due rows to the timeline, sends the viewer's comments and ticks the overlay's clock. The
 * settings supply the service address and the blocked words. They are fetched on demand: loading
 * or sending with an empty address loads them first, so a failed fetch is tried again by the next
 * call. Server rows, sent comments and seeds all end in the same timeline, which startOverlay
 * seeds and sets ticking. The network methods are coroutines that may outlive the controller, so
 * each holds a QPointer and tests it, and isClosed, after every wait before touching members.
 */
#include "playback/controllers/DanmakuController.h"

#include "playback/danmaku/DanmakuRows.h"

#include "frame/config/ConfigGlobals.h"
#include "frame/core/FrameSettings.h"
#include "frame/net/HttpHelpers.h"
#include "platform/PropertyUpdate.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/BottomSheetService.h"
#include "platform/overlays/ToastService.h"
#include "platform/time/Clock.h"
#include "playback/resolve/PlayUrlRules.h"
#include "playback/state/PlayerGlobals.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace yj {

namespace {
const bool declaredDanmakuController = ControllerRegistry::declare<DanmakuController>();

using json = nlohmann::ordered_json;

// The three named colours of the service; nameForColour compares against these exact values, so
// changing one also changes which comments are sent under its name.
const QColor Red(0xF4, 0x43, 0x36);
const QColor Yellow(0xFF, 0xEB, 0x3B);
const QColor Green(0x4C, 0xAF, 0x50);
const QColor White(Qt::white);

void logError(const QString &what) { qWarning().noquote() << QStringLiteral("======弹幕: ") + what; }

// The reply as a JSON value: decoded JSON as it is, a text parsed where it
// parses, else the text itself.
json replyValue(const ReplyData &reply)
{
    if (reply.isJson)
        return reply.json;
    if (auto parsed = decodeResponseJson(reply.text, false))
        return *parsed;
    // A reply of plain text such as "ok" becomes a JSON string, which the callers then refuse
    // because it is not an object.
    return json(reply.text.toStdString());
}

} // namespace

const char DanmakuController::ComposerPage[] = "qrc:/Yunjian/Playback/danmaku/DanmakuComposer.qml";

DanmakuController::DanmakuController(QObject *parent) : Controller(parent) {}

DanmakuController::~DanmakuController() = default;

void DanmakuController::close()
{
    // The timer is kept, only stopped.
    if (m_clockTimer)
        m_clockTimer->stop();
}

void DanmakuController::setDanmakuShown(bool on)
{
    updateProperty(this, m_shown, on, &DanmakuController::danmakuShownChanged);
}

void DanmakuController::setComposedText(const QString &text)
{
    updateProperty(this, m_composedText, text, &DanmakuController::composedTextChanged);
}

void DanmakuController::setComposerRouteId(int id)
{
    updateProperty(this, m_composerRouteId, id, &DanmakuController::composerRouteIdChanged);
}

void DanmakuController::setDanmakuColour(const QColor &colour)
{
    // Stored as a QVariant so that "never chosen" stays distinct from a colour. The signal goes
    // out on each call, even for the same colour.
    danmakuColour = colour;
    emit danmakuColourChanged();
}

void DanmakuController::composerFocusChanged(bool hasFocus)
{
    if (hasFocus || m_composedText.isEmpty())
        return;
    // Copied first, because the member is emptied below.
    const QString text = m_composedText;
    emit composerCleared();
    // Not awaited: the send goes on by itself with its own copies of text and colour. Before the
    // first sendComposed the colour is an invalid variant, which is sent and drawn as white.
    sendDanmaku(text, PlayerGlobals::instance().positionMs(), danmakuColour);
    setComposedText(QString());
}

void DanmakuController::sendComposed(const QColor &colour)
{
    const QString text = m_composedText;
    if (text.isEmpty())
        return;
    const qint64 position = PlayerGlobals::instance().positionMs();
    // Emptied before the focus goes, so the focus-loss send finds nothing.
    setComposedText(QString());
    emit composerCleared();
    sendDanmaku(text, position, QVariant::fromValue(colour));
    // Remembered for a later send by focus loss, which has no colour of its own.
    setDanmakuColour(colour);
}

int DanmakuController::openDanmakuComposer()
{
    return BottomSheetService::instance().open(QUrl(QString::fromLatin1(ComposerPage)));
}

// ---- settings and loading -----------------------------------------------------

QCoro::Task<void> DanmakuController::loadDanmakuSettings()
{
    QPointer<DanmakuController> self(this);
    const std::optional<ReplyData> reply =
        co_await httpGetText(serviceBaseUrl() + QStringLiteral("api.php?id=Alist"), SettingsTimeoutSeconds);
    if (!self || self->isClosed() || !reply)
        co_return;
    // The answer is base64 of the UTF-8 text of a JSON list.
    const QString encoded = reply->isJson && reply->json.is_string()
                                ? QString::fromStdString(reply->json.get<std::string>())
                                : reply->text;
    // Strict decoding: a stray character fails the whole text instead of being skipped, so
    // surrounding white space, such as a final newline, is trimmed first. Characters outside
    // Latin-1 turn into '?', which is not base64 either.
    const auto bytes = QByteArray::fromBase64Encoding(encoded.trimmed().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    // An empty answer decodes without an error, so emptiness needs its own test.
    if (!bytes || bytes.decoded.isEmpty()) {
        logError(QStringLiteral("设置不是 base64"));
        co_return;
    }
    // Stateless makes a character cut off at the end count as an error instead of being held back
    // for a next chunk.
    QStringDecoder strict(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // decode is lazy; the conversion to QString does the work, so hasError means something only
    // after this line.
    const QString text = strict.decode(bytes.decoded);
    if (strict.hasError()) {
        logError(QStringLiteral("设置不是 UTF-8"));
        co_return;
    }
    QString error;
    const std::optional<json> list = decodeResponseJson(text, false, &error);
    // The tests run from left to right, so the size is known before either element is indexed.
    // Both elements must be objects, although only the second is read.
    if (!list || !list->is_array() || list->size() < 2 || !(*list)[0].is_object() || !(*list)[1].is_object()) {
        logError(QStringLiteral("设置不是两个对象的列表 ") + error);
        co_return;
    }
    const json &settings = (*list)[1];
    // A missing key or a value that is not a string reads as empty. For the address that means the
    // next load or send fetches the settings again.
    const auto textOf = [&settings](const char *key) {
        const auto it = settings.find(key);
        return it != settings.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    self->m_baseUrl = textOf("danmuurl");
    self->m_blockedWords = textOf("pbwenben");
}

QString DanmakuController::loadAddress(const QString &base, const QString &id)
{
    // The id is percent-encoded so that its characters cannot split the query: "a&b" is sent as
    // "a%26b".
    return base + QStringLiteral("?ac=dm&id=") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QCoro::Task<void> DanmakuController::loadDanmaku(QString id)
{
    QPointer<DanmakuController> self(this);
    // Taken before the first wait, so a newer load also overtakes one still waiting for the
    // settings. If load 1 is waiting when load 2 starts, load 1 wakes, finds 2 in the member and
    // stops.
    const quint64 generation = ++m_loadGeneration;
    if (m_baseUrl.isEmpty())
        co_await loadDanmakuSettings();
    if (!self || self->isClosed() || generation != self->m_loadGeneration)
        co_return;
    const QString base = self->m_baseUrl;
    const QUrl baseUrl(base);
    if (baseUrl.scheme() != QLatin1String("http") && baseUrl.scheme() != QLatin1String("https")) {
        if (!base.isEmpty())
            logError(QStringLiteral("弹幕地址不是 http(s): ") + base);
        co_return;
    }
    const std::optional<ReplyData> reply = co_await httpGetText(loadAddress(base, id), LoadTimeoutSeconds);
    // An answer a newer load overtook (the previous episode's) is dropped.
    if (!self || self->isClosed() || generation != self->m_loadGeneration || !reply)
        co_return;
    json answer = replyValue(*reply);
    const auto rows = answer.is_object() ? answer.find("danmuku") : answer.end();
    // The iterator may be the end one, so it is dereferenced only after the first two tests have
    // passed.
    if (!answer.is_object() || rows == answer.end() || !rows->is_array()) {
        logError(QStringLiteral("弹幕回答没有 danmuku 列表"));
        co_return;
    }
    // Moved, not copied: a copy recurses as deep as the service nested its rows.
    self->m_rows = std::move(*rows);
}

// ---- feeding and showing ------------------------------------------------------

void DanmakuController::feedServerDanmaku(qint64 positionMs)
{
    qInfo().noquote() << QStringLiteral("触发弹幕发送程序");
    const DueDanmakuRead read = readDueDanmaku(m_rows, positionMs, FeedWindowMs);
    // Items are stamped with the playback position, not with a time from their row, so everything
    // found due in the window is fired together. Rows read before an error are still shown; the
    // error is logged afterwards.
    for (const DueDanmaku &item : read.due)
        showDanmakuItem(item.text, positionMs, colourForName(item.colourName));
    if (!read.error.isEmpty())
        logError(read.error);
}

void DanmakuController::showDanmakuItem(const QString &text, qint64 timeMs, const QColor &colour)
{
    DanmakuItem item;
    item.view = {text, colour, ServerPointSize, true};
    item.timeMs = timeMs;
    m_timeline.fireDanmaku({item});
}

QColor DanmakuController::colourForName(const QString &name)
{
    if (name == QLatin1String("red"))
        return Red;
    if (name == QLatin1String("yellow"))
        return Yellow;
    if (name == QLatin1String("green"))
        return Green;
    // An unknown or empty name falls back to white, so a row is never dropped for its colour.
    return White;
}

QString DanmakuController::nameForColour(const QVariant &colour)
{
    const QColor c = colour.value<QColor>();
    if (colour.isValid() && c.isValid()) {
        // The comparison includes alpha, so a half-transparent red is named white, as is any
        // colour outside the three.
        const QRgb rgb = c.rgba();
        if (rgb == Red.rgba())
            return QStringLiteral("red");
        if (rgb == Yellow.rgba())
            return QStringLiteral("yellow");
        if (rgb == Green.rgba())
            return QStringLiteral("green");
    }
    return QStringLiteral("white");
}

// ---- the overlay's clock ------------------------------------------------------

std::vector<DanmakuItem> DanmakuController::seedItems() const
{
    const auto draw = [this]() -> qint64 {
        // bounded(60000) yields 0 to 59999. The draw is called once per seed, so the two comments
        // normally get different times.
        return drawSeedTimeMs ? drawSeedTimeMs() : QRandomGenerator::global()->bounded(60000);
    };
    const json &announcement = announcementConfig();
    QString notice = QStringLiteral("文明弹幕，共创美好生活");
    // The announcement's text; a map without one keeps the default text
    // rather than showing an empty comment.
    if (announcement.is_object() && !announcement.empty()) {
        const auto it = announcement.find("text");
        if (it != announcement.end() && it->is_string())
            notice = QString::fromStdString(it->get<std::string>());
    }
    return {
        {{QStringLiteral("免费不易大家多多分享..."), Yellow, SeedPointSize, false}, draw()},
        {{notice, Red, SeedPointSize, false}, draw()},
    };
}

void DanmakuController::startOverlay()
{
    // The seeds are built on each start, but seedIfEmpty takes them only for an empty timeline, so
    // a rebuilt overlay does not repeat them.
    m_timeline.seedIfEmpty(seedItems());
    startDanmakuClock();
}

void DanmakuController::startDanmakuClock()
{
    // Comes before the clockWanted test below, which decides whether the timer may run.
    m_timeline.startClock();
    // One tick per timeline: a rebuilt overlay does not add a second one.
    if (!m_clockTimer) {
        m_clockTimer = Clock::makeTimer(DanmakuTimeline::TickMs, this);
        connect(m_clockTimer, &QTimer::timeout, this, [this] {
            m_timeline.step();
            // The timer stops itself once the timeline no longer wants a clock; the next
            // startDanmakuClock starts the same timer again.
            if (!m_timeline.clockWanted())
                m_clockTimer->stop();
        });
    }
    if (!m_clockTimer->isActive() && m_timeline.clockWanted())
        m_clockTimer->start();
}

bool DanmakuController::clockTicking() const { return m_clockTimer && m_clockTimer->isActive(); }

// ---- sending ------------------------------------------------------------------

bool DanmakuController::isChineseOnly(const QString &text)
{
    // Punctuation and other signs neither qualify nor disqualify: "好!" passes, "好1" fails on the
    // digit, and "!!" and the empty text fail for want of a Chinese character. Full-width digits
    // are not ASCII and pass beside one.
    bool chinese = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
            return false;
        chinese = chinese || (u >= 0x4E00 && u <= 0x9FA5);
    }
    return chinese;
}

QStringList DanmakuController::blockedWordList(const QString &joined)
{
    // Empty parts must go, because every text contains the empty string and a single one would
    // block all comments. "a||b|" gives "a" and "b".
    return joined.split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

void DanmakuController::toastSoon(const QString &text)
{
    // Shown from the next turn of the event loop, after the current call and any closing of the
    // composer have finished.
    QTimer::singleShot(0, &ToastService::instance(), [text] { showTextToast(text); });
}

void DanmakuController::popComposer()
{
    // Only the composer goes: a send that ends after it closed leaves the
    // page under it in place.
    auto &nav = Navigator::instance();
    // 0 means no composer is open. The id must also be the top route, so an overlay opened above
    // the composer is left alone as well.
    if (m_composerRouteId != 0 && nav.topId() == m_composerRouteId)
        BottomSheetService::instance().close(m_composerRouteId);
}

QCoro::Task<void> DanmakuController::sendDanmaku(QString text, qint64 positionMs, QVariant colour)
{
    QPointer<DanmakuController> self(this);
    if (m_baseUrl.isEmpty())
        co_await loadDanmakuSettings();
    if (!self || self->isClosed())
        co_return;
    // Reset for each send, so the flag tells about the latest comment that got this far.
    self->m_blocked = false;
    const QString base = self->m_baseUrl;
    const QUrl baseUrl(base);
    if (base.isEmpty() || (baseUrl.scheme() != QLatin1String("http") && baseUrl.scheme() != QLatin1String("https"))) {
        toastSoon(QStringLiteral("弹幕接口获取失败"));
        co_return;
    }
    // This refusal and the one above leave the composer open; a blocked word closes it.
    if (!isChineseOnly(text)) {
        toastSoon(QStringLiteral("仅支持纯中文弹幕"));
        co_return;
    }
    for (const QString &word : blockedWordList(self->m_blockedWords)) {
        // Matches anywhere in the text, so the blocked word "ab" also stops a comment with "ab"
        // inside a longer run.
        if (text.contains(word))
            self->m_blocked = true;
    }
    if (self->m_blocked) {
        self->popComposer();
        toastSoon(QStringLiteral("包含违禁词"));
        co_return;
    }

    auto &g = PlayerGlobals::instance();
    const QString colourName = nameForColour(colour);
    json form = json::object();
    // The episode index counts from 0 and the name from 1: index 0 of a video "X" gives "X1". It
    // has to agree with the id given to loadDanmaku, or the comment is filed under another
    // episode.
    form["player"] = (g.videoName() + QString::number(g.episodeIndex() + 1)).toStdString();
    form["author"] = "Quil";
    form["time"] = positionMs;
    form["text"] = text.toStdString();
    // Only the four names travel: a blue comment is posted as white but still drawn blue on this
    // screen.
    form["color"] = colourName.toStdString();
    form["type"] = "right";
    form["size"] = "27.5px";
    // Hashed over the signing value followed by the same text as in the form, so any change to the
    // text has to come before both.
    form["token"] = md5Hex(FrameSettings::instance().parseSigningValue() + text).toStdString();

    const std::optional<ReplyData> reply =
        co_await postWithCookie(base + QStringLiteral("?ac=dm"), form, SendTimeoutSeconds);
    if (!self || self->isClosed())
        co_return;
    if (!reply) {
        self->popComposer();
        showTextToast(QStringLiteral("弹幕接口请求失败请重试"));
        co_return;
    }
    const json answer = replyValue(*reply);
    const auto code = answer.is_object() ? answer.find("code") : answer.end();
    // The code must be a JSON integer; "1" as a string or 1.0 is logged and treated as no valid
    // answer.
    if (!answer.is_object() || code == answer.end() || !code->is_number_integer()) {
        logError(QStringLiteral("发送回答没有整数 code: ") + QString::fromStdString(answer.dump()));
        co_return;
    }
    // A code below 1 means not accepted: nothing is drawn and the composer stays open.
    if (code->get<std::int64_t>() < 1)
        co_return;
    DanmakuItem item;
    const QColor c = colour.value<QColor>();
    item.view = {text, colour.isValid() && c.isValid() ? c : White, SentPointSize, false};
    // The position from the moment of sending, not the one playback has reached by the time the
    // answer arrives.
    item.timeMs = positionMs;
    // Drawn locally at once, since the rows already loaded do not contain the new comment.
    self->m_timeline.fireDanmaku({item});
    self->popComposer();
}

} // namespace yj
