/*
 * Keeps the list of locally stored sources and carries out copying, deleting and publishing them.
 * A reload reads both stores into m_apiRows and m_webRows and builds the visible rows from them,
 * API sources first. Publishing uses those same records and does not read the stores again. A
 * deletion can be held in m_removals until the view reports that the row has left, and a reload
 * releases whatever is still held. After a deletion the list is loaded anew, unless the controller
 * has gone in the meantime.
 */
#include "sources/local/LocalSourcesController.h"

#include "frame/net/HttpHelpers.h"
#include "frame/net/ScrambledAddressPair.h"
#include "frame/net/ScrambledText.h"
#include "platform/PropertyUpdate.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/ToastService.h"
#include "sources/common/DeleteConfirmation.h"
#include "sources/common/ClipboardText.h"
#include "sources/common/SourcesLeft.h"
#include "sources/store/ApiSourceStore.h"
#include "sources/store/WebSourceStore.h"

#include <QDebug>
#include <QPointer>
#include <QScopeGuard>
#include <QUrl>

namespace yj {

namespace {
const bool declaredLocalSourcesController = ControllerRegistry::declare<LocalSourcesController>();

constexpr int ApiKind = 0;

// The kind is part of the key because an API source and a web source may have the same name:
// "0:abc" and "1:abc" stay two separate removals.
QString removalKey(const QString &name, int leixing) { return QString::number(leixing) + u':' + name; }

std::string compact(const nlohmann::ordered_json &value)
{
    // Writes one line without spaces. The replace handler puts a substitute character for invalid
    // UTF-8, where the default handler would throw.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

template <typename Record>
nlohmann::ordered_json rowsJson(const QList<Record> &records)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Record &r : records)
        list.push_back(r.toRow());
    return list;
}

// A missing key and a value that is not a string both give nullopt, so callers need a single test.
std::optional<QString> stringMember(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

LocalSourcesController::LocalSourcesController(QObject *parent) : Controller(parent) {}

QCoro::Task<void> LocalSourcesController::start()
{
    reloadLocalSources(); // not awaited
    co_return;
}

void LocalSourcesController::setPublishName(const QString &v)
{
    updateProperty(this, m_publishName, v, &LocalSourcesController::publishNameChanged);
}

void LocalSourcesController::setPublishEmail(const QString &v)
{
    updateProperty(this, m_publishEmail, v, &LocalSourcesController::publishEmailChanged);
}

void LocalSourcesController::setPublishing(bool v)
{
    updateProperty(this, m_publishing, v, &LocalSourcesController::publishingChanged);
}

QCoro::Task<void> LocalSourcesController::reloadLocalSources()
{
    QPointer<LocalSourcesController> self(this);
    // The number is taken before the held deletions run. Each of them can end in a reload of its
    // own, which raises the counter and makes this run the outdated one.
    const quint64 generation = ++m_reloadGeneration;
    // The list is rebuilt: a row still leaving goes with it, so its
    // deletion must not wait any longer (and comes before the reads).
    m_removals.runAll();
    // The visible list is empty while the two reads run; the reloaded signal follows once it is
    // filled.
    m_items.clear();
    const auto apiRows = co_await ApiSourceStore().loadApiSources();
    const auto webRows = co_await WebSourceStore().loadWebSources();
    // When two reloads overlap, the one started last wins. Without the number, a slower, older run
    // could put its outdated rows in last.
    if (!self || self->isClosed() || generation != self->m_reloadGeneration)
        co_return;
    // A failed read counts as an empty list, so the rows of the other kind still appear.
    m_apiRows = apiRows.value_or(QList<ApiSource>{});
    m_webRows = webRows.value_or(QList<WebSource>{});
    QList<QVariantMap> items;
    for (const ApiSource &s : std::as_const(m_apiRows))
        items.append({{"name", s.name}, {"leixing", 0}});
    for (const WebSource &s : std::as_const(m_webRows))
        items.append({{"name", s.name}, {"leixing", 1}});
    m_items.setRows(items);
    emit reloaded();
}

QCoro::Task<void> LocalSourcesController::copySourceAsJson(QString name, int leixing)
{
    // The list starts as an empty array, so "[]" is copied when no record is found. A match is
    // copied as an array too, which is the form that the clipboard import expects.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    if (leixing == ApiKind) {
        if (const auto rows = co_await ApiSourceStore().findApiSourcesByName(name))
            list = rowsJson(*rows);
    } else if (const auto rows = co_await WebSourceStore().findWebSourcesByName(name)) {
        list = rowsJson(*rows);
    }
    co_await writeClipboardText(QString::fromStdString(compact(list)));
    showTextToast(QStringLiteral("已复制到剪切板"));
}

QCoro::Task<void> LocalSourcesController::deleteLocalSource(QString name, int leixing)
{
    QPointer<LocalSourcesController> self(this);
    if (leixing == ApiKind)
        co_await ApiSourceStore().deleteApiSourcesByName(name);
    else
        co_await WebSourceStore().deleteWebSourcesByName(name);
    // This has to follow the deletion, as it reads the stores again to see whether the last source
    // is gone.
    co_await leaveWhenNoSourcesLeft();
    // A replace-all removed the hub with this controller: nothing to reload.
    if (self && !self->isClosed())
        self->reloadLocalSources(); // not awaited
    showTextToast(QStringLiteral("删除成功"));
}

QCoro::Task<bool> LocalSourcesController::confirmAndDelete(QString name, int leixing, bool rowLeavesFirst)
{
    QPointer<LocalSourcesController> self(this);
    const bool yes = co_await confirmDeletion(QStringLiteral("删除本地源"), name);
    if (!self || self->isClosed())
        co_return false;
    // The deletion is put on hold before deleteAnswered goes out. A listener may call
    // finishDelete() straight from the signal, and the entry must exist by then.
    if (yes && rowLeavesFirst)
        self->m_removals.hold(removalKey(name, leixing), [self, name, leixing] {
            // The held function can run long after this coroutine has ended, so it tests the
            // controller again.
            if (self)
                self->deleteLocalSource(name, leixing); // not awaited
        });
    emit self->deleteAnswered(name, leixing, yes);
    if (!yes)
        co_return false;
    // Without a leaving row nothing is held, and the result is given after the deletion is
    // through.
    if (!rowLeavesFirst)
        co_await self->deleteLocalSource(name, leixing);
    co_return true;
}

void LocalSourcesController::finishDelete(const QString &name, int leixing)
{
    // Name and kind must be the same as those given to confirmAndDelete(), since the key is built
    // from both.
    m_removals.run(removalKey(name, leixing));
}

void LocalSourcesController::copyItem(int row)
{
    // A row outside the list gives an empty map, so a tap on a row that has just gone is ignored.
    const QVariantMap item = m_items.get(row);
    if (!item.isEmpty())
        copySourceAsJson(item.value("name").toString(), item.value("leixing").toInt());
}

void LocalSourcesController::requestDelete(int row)
{
    const QVariantMap item = m_items.get(row);
    if (!item.isEmpty())
        confirmAndDelete(item.value("name").toString(), item.value("leixing").toInt(), true);
}

void LocalSourcesController::openAddApiSourceDialog(bool firstRun)
{
    DialogService::instance().open(QUrl(QString::fromLatin1(AddApiSourceDialogPage)), {{"firstRun", firstRun}});
}

void LocalSourcesController::openGenerateDialog()
{
    DialogService::instance().open(QUrl(QString::fromLatin1(GenerateDialogPage)), {{"title", QStringLiteral("生成订阅")}});
}

// Takes the records of the last finished reload, so the document matches what the list showed
// then.
nlohmann::ordered_json LocalSourcesController::publishDocument() const
{
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["dyname"] = m_publishName.toStdString();
    document["dyzuozhe"] = m_publishEmail.toStdString();
    document["apiyuan"] = rowsJson(m_apiRows);
    document["zhanyuan"] = rowsJson(m_webRows);
    return document;
}

QCoro::Task<void> LocalSourcesController::publishSubscription()
{
    QPointer<LocalSourcesController> self(this);
    // One publishing at a time, checked and set before any await.
    if (m_publishing)
        co_return;
    if (m_publishName.isEmpty() || m_publishEmail.isEmpty()) {
        showTextToast(QStringLiteral("所有内容不可为空"));
        co_return;
    }
    if (!m_publishEmail.contains(QLatin1Char('@')) || m_publishEmail.size() < 9) {
        showTextToast(QStringLiteral("检查邮箱格式是否正确"));
        co_return;
    }
    if (m_apiRows.isEmpty() && m_webRows.isEmpty()) {
        showTextToast(QStringLiteral("没有源生成什么！！！"));
        co_return;
    }
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // The document is sent as a string that holds JSON, not as a nested object, so it is encoded
    // twice in the request.
    body["data"] = compact(publishDocument());
    body["name"] = m_publishName.toStdString();
    const QString endpoint = unscrambleStoredText(ScrambledAddressPair::fromSettings().second);

    setPublishing(true);
    // Busy until the whole operation ends, the result dialog included: taps
    // that come meanwhile, however fast, publish nothing more.
    const auto idle = qScopeGuard([self] {
        // The guard runs on each way out below, also when the controller was deleted during an
        // await, hence the test.
        if (self)
            self->setPublishing(false);
    });
    const auto reply = co_await postWithCookie(endpoint, body, PublishSeconds);
    // With the controller gone the result is dropped without a toast or dialog.
    if (!self)
        co_return;
    if (!reply) {
        showTextToast(QStringLiteral("失败，请重试"));
        co_return;
    }
    // The endpoint answers a JSON object as text with the texts msg and url.
    nlohmann::ordered_json answer(nlohmann::ordered_json::value_t::discarded);
    // The answer starts out discarded, which is not an object. A reply already marked as JSON
    // therefore stays that way and ends at the warning below, as does text that fails to parse.
    if (!reply->isJson)
        answer = nlohmann::ordered_json::parse(reply->text.toStdString(), nullptr, false);
    const auto msg = answer.is_object() ? stringMember(answer, "msg") : std::nullopt;
    const auto url = answer.is_object() ? stringMember(answer, "url") : std::nullopt;
    if (!msg || !url) {
        qWarning().noquote() << "生成订阅：应答不是含 msg 和 url 的 JSON 文本";
        co_return;
    }
    QVariantMap resultArguments;
    resultArguments.insert(QString::fromLatin1("msg"), *msg);
    resultArguments.insert(QString::fromLatin1("url"), *url);
    const QString choice =
        co_await DialogService::instance().open(QUrl(QString::fromLatin1(ResultDialogPage)), resultArguments);
    // The dialog answers with the text of the chosen button, so this must match the label there.
    // Another answer leaves the clipboard as it was.
    if (choice == QStringLiteral("复制到剪切板")) {
        co_await writeClipboardText(*url);
        showTextToast(QStringLiteral("已复制到剪切板"));
    }
}

} // namespace yj
