/*
 * Adds one API source to the store, either from the typed fields or from JSON on the clipboard.
 * Both ways check the input, look the name up and insert a row when the name is new. After that
 * they reload the local list, enter the main tabs on a first run and close the dialog's route. A
 * step that fails ends the run with a toast. The dialog can go away during an await, so the
 * controller is watched through a QPointer that is tested before its route is closed.
 */
#include "sources/local/AddApiSourceController.h"

#include "frame/database/SourcesFlag.h"
#include "platform/PropertyUpdate.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/ToastService.h"
#include "sources/UserAgents.h"
#include "sources/common/ClipboardText.h"
#include "sources/common/GroupLink.h"
#include "sources/local/ApiAddressRules.h"
#include "sources/local/LocalSourcesController.h"
#include "sources/store/ApiSourceStore.h"

#include <QDebug>
#include <QPointer>
#include <nlohmann/json.hpp>

namespace yj {

namespace {
// Initialising this constant declares the controller type to the registry at static
// initialisation, so no other code here has to call it.
const bool declaredAddApiSourceController = ControllerRegistry::declare<AddApiSourceController>();

const QString ParseFailed = QStringLiteral("解析失败，请检查");

// Reloads the local list when its controller is still registered (the hub
// may have left with a replace-all).
void reloadLocalList()
{
    auto *list = ControllerRegistry::instance().find<LocalSourcesController>();
    if (list && !list->isClosed())
        list->reloadLocalSources(); // not awaited
}

void enterMainTabs()
{
    // The flag is set first, since the guard on "/" leads to the welcome page while it is clear.
    SourcesFlag::instance().set(true);
    Navigator::instance().replaceAll(QStringLiteral("/"));
}

// Gives a string member as it is and another value as its JSON text, so 5 becomes "5" and null
// becomes "null". The flag present is needed because a missing key and an empty string both return
// empty text.
QString textEnd(const nlohmann::ordered_json &element, const char *key, bool *present)
{
    const auto it = element.find(key);
    *present = it != element.end();
    if (!*present)
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

} // namespace

AddApiSourceController::AddApiSourceController(QObject *parent)
    : RouteBoundController(parent), m_userAgent(QString::fromUtf8(androidWebViewUserAgent))
{
}

void AddApiSourceController::setName(const QString &v) { updateProperty(this, m_name, v, &AddApiSourceController::nameChanged); }
void AddApiSourceController::setAddress(const QString &v)
{
    updateProperty(this, m_address, v, &AddApiSourceController::addressChanged);
}
void AddApiSourceController::setUserAgent(const QString &v)
{
    updateProperty(this, m_userAgent, v, &AddApiSourceController::userAgentChanged);
}

void AddApiSourceController::openGroupLink() { openSourceGroupPage(); }

QCoro::Task<void> AddApiSourceController::runAddApiSource(bool firstRun)
{
    QPointer<AddApiSourceController> self(this);
    // The fields are copied before the first await, so edits made in the dialog during the lookup
    // can't change what is inserted.
    const QString name = m_name;
    const QString address = m_address;
    const QString userAgent = m_userAgent;
    if (name.isEmpty()) {
        showTextToast(QStringLiteral("填写名字了吗"));
        co_return;
    }
    const auto derived = deriveApiAddresses(address);
    if (!derived) {
        showTextToast(QStringLiteral("地址不正确"));
        co_return;
    }
    const ApiSourceStore store;
    const auto existing = co_await store.findApiSourcesByName(name);
    // The controller may have been closed or deleted during the lookup; the run then stops without
    // inserting.
    if (!self || self->isClosed())
        co_return;
    // No value means that the lookup failed, while an empty list means that the name is free.
    if (!existing) {
        showTextToast(QStringLiteral("添加失败，请重试"));
        co_return;
    }
    if (!existing->isEmpty()) {
        showTextToast(QStringLiteral("已存在"));
        co_return;
    }
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    row["name"] = name.toStdString();
    row["searchurl"] = derived->searchurl.toStdString();
    // The one typed User-Agent is stored twice, for the search and for the detail address.
    row["searchua"] = userAgent.toStdString();
    row["detailurl"] = derived->detailurl.toStdString();
    row["detailua"] = userAgent.toStdString();
    QString error;
    const auto id = co_await store.insertApiSource(row, &error);
    if (!id) {
        qWarning().noquote() << "添加API源失败：" << error;
        showTextToast(QStringLiteral("添加失败，请重试"));
        co_return;
    }
    reloadLocalList();
    if (firstRun)
        enterMainTabs();
    // The row is stored by now, whatever became of the dialog. A controller that is gone, for
    // instance after the replace-all, skips just the closing, and the success toast still appears.
    if (self && !self->isClosed())
        self->closeOwnRoute();
    showTextToast(QStringLiteral("添加成功"));
}

QCoro::Task<void> AddApiSourceController::runImportFromClipboard(bool firstRun)
{
    QPointer<AddApiSourceController> self(this);
    const auto text = co_await readClipboardText();
    if (!self || self->isClosed())
        co_return;
    if (!text) {
        showTextToast(QStringLiteral("剪切板为空"));
        co_return;
    }
    const auto parsed = nlohmann::ordered_json::parse(text->toStdString(), nullptr, false);
    // Broken text parses to a discarded value instead of throwing. Only the first element is used:
    // a pasted list of three sources imports one.
    if (parsed.is_discarded() || !parsed.is_array() || parsed.empty() || !parsed.front().is_object()) {
        showTextToast(ParseFailed);
        co_return;
    }
    const nlohmann::ordered_json &element = parsed.front();
    bool hasSearch = false, hasDetail = false;
    const QString searchurl = textEnd(element, "searchurl", &hasSearch);
    const QString detailurl = textEnd(element, "detailurl", &hasDetail);
    // Both addresses are prefixes that a value is appended to, like those from
    // deriveApiAddresses(). One ending in "?wd=" passes, one ending in "?wd=abc" is refused.
    if (!hasSearch || !hasDetail || !searchurl.endsWith(QLatin1Char('=')) || !detailurl.endsWith(QLatin1Char('='))) {
        showTextToast(ParseFailed);
        co_return;
    }
    const auto nameIt = element.find("name");
    // Unlike the addresses, the name must be a real JSON string; a number is refused rather than
    // turned into text.
    if (nameIt == element.end() || !nameIt->is_string()) {
        showTextToast(ParseFailed);
        co_return;
    }
    const ApiSourceStore store;
    const auto existing = co_await store.findApiSourcesByName(QString::fromStdString(nameIt->get<std::string>()));
    if (!self || self->isClosed())
        co_return;
    if (!existing) {
        showTextToast(ParseFailed);
        co_return;
    }
    if (!existing->isEmpty()) {
        showTextToast(QStringLiteral("已存在"));
        co_return;
    }
    QString error;
    // The pasted object goes to the store whole, so the User-Agent typed in the dialog plays no
    // part here.
    const auto id = co_await store.insertApiSource(element, &error);
    if (!id) {
        qWarning().noquote() << "导入API源失败：" << error;
        showTextToast(ParseFailed);
        co_return;
    }
    if (firstRun)
        enterMainTabs();
    // The list is looked up in the registry at this moment, so the call does nothing if the
    // replace-all has already taken its controller away.
    reloadLocalList();
    if (self && !self->isClosed())
        self->closeOwnRoute();
    showTextToast(QStringLiteral("添加成功"));
}

} // namespace yj
