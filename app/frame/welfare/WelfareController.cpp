/*
 * Loads the list of welfare entries from the service and runs the web page of the entry the user
 * opens. loadWelfareItems() moves the list from "loading" to "loaded", "empty" or "failed", and
 * setList() publishes each step. The detail side owns one WebPageState at a time, replaced on
 * opening and dropped on closing.
 */
#include "frame/welfare/WelfareController.h"

#include "frame/config/ConfigGlobals.h"
#include "frame/core/FrameSettings.h"
#include "frame/net/HttpClient.h"
#include "platform/controllers/ControllerRegistry.h"

#include <QtDebug>

namespace yj {

using Json = nlohmann::ordered_json;

namespace {

const bool declaredWelfareController = ControllerRegistry::declare<WelfareController>();

} // namespace

WelfareController::WelfareController(QObject *parent) : Controller(parent) {}

QCoro::Task<void> WelfareController::start()
{
    loadWelfareItems();
    co_return;
}

QString WelfareController::contact() const { return FrameSettings::instance().welfareContact(); }

QCoro::Task<void> WelfareController::loadWelfareItems()
{
    QPointer<WelfareController> self(this);
    // The newest load wins: if a second call raises m_generation to 2 while the first still waits,
    // the first finds its own 1 outdated and drops its reply.
    const quint64 generation = ++m_generation;
    setList(QStringLiteral("loading"), {});
    HttpRequest request;
    request.url = serviceBaseUrl() + QStringLiteral("web/");
    request.connectTimeoutMs = s_listTimeoutMs;
    request.receiveTimeoutMs = s_listTimeoutMs;
    const HttpResult result = co_await HttpClient::send(std::move(request));
    if (!self || self->isClosed() || generation != m_generation)
        co_return;
    QString why;
    std::optional<std::vector<WelfareItem>> items;
    if (!result.ok()) {
        why = describeNetworkError(*result.failure);
    } else if (result.reply->status != 200) {
        why = QStringLiteral("加载失败，状态码: %1").arg(result.reply->status);
    } else {
        Json list = result.reply->json;
        bool decoded = result.reply->isJson;
        if (!decoded) {
            // With exceptions turned off, a text that does not parse yields a discarded value
            // instead of throwing out of the coroutine.
            list = Json::parse(result.reply->text.toStdString(), nullptr, false);
            decoded = !list.is_discarded();
            if (!decoded)
                why = QStringLiteral("回复不是有效的 JSON");
        }
        if (decoded)
            items = readWelfareItems(list, QDateTime::currentDateTime(), &why);
    }
    // No value means failure, with the reason in why; an empty vector is a valid answer and gives
    // "empty".
    if (!items) {
        m_lastError = QStringLiteral("请求失败: ") + why;
        qInfo().noquote() << m_lastError;
        setList(QStringLiteral("failed"), {});
        co_return;
    }
    // The state is worked out before the items are moved, because a moved-from vector no longer
    // tells whether it held entries.
    const QString state = items->empty() ? QStringLiteral("empty") : QStringLiteral("loaded");
    setList(state, std::move(*items));
}

void WelfareController::setList(const QString &state, std::vector<WelfareItem> items)
{
    // State and rows change together before the one signal, so a listener does not see "loaded"
    // with the old rows.
    m_state = state;
    m_items = std::move(items);
    emit listChanged();
}

QVariantList WelfareController::itemsVariant() const
{
    QVariantList out;
    for (const WelfareItem &i : m_items)
        out << QVariantMap{{QStringLiteral("name"), i.name}, {QStringLiteral("image"), i.image},
                           {QStringLiteral("url"), i.url}};
    return out;
}

void WelfareController::openWelfareItem(const QString &url, const QString &name)
{
    const QString address = normalizeWebAddress(url);
    if (address.isEmpty())
        return;
    if (m_detail) {
        m_detail->close();
        m_detail->deleteLater();
    }
    // A closed WebPageState ignores open(), so a new one is made for each entry. The prefix is set
    // before open() so that the first start report is logged.
    m_detail = new WebPageState(this);
    m_detail->setLogPrefix(QStringLiteral("========福利页"));
    m_entryUrl = address;
    m_entryTitle = name;
    m_detail->open(address);
    emit entryChanged();
}

void WelfareController::reloadWelfareDetail()
{
    if (m_detail && !m_entryUrl.isEmpty())
        m_detail->reload();
}

void WelfareController::closeWelfareDetail()
{
    if (m_detail) {
        m_detail->close();
        m_detail->deleteLater();
        // Cleared before entryChanged(), so listeners do not pick up the page that is about to be
        // deleted.
        m_detail = nullptr;
    }
    m_entryUrl.clear();
    m_entryTitle.clear();
    emit entryChanged();
}

} // namespace yj
