/*
 * Loads the stored search keywords and shows them as chips, with a placeholder chip when the list
 * is empty or cannot be read. start() and clearSearchHistory() both lead to loadSearchHistory(),
 * which empties the chips, waits for the store and then publishes the new list.
 */
#include "catalogue/search/SearchHistoryController.h"

#include "catalogue/search/SearchJson.h"
#include "frame/store/JsonFileStore.h"
#include "platform/controllers/ControllerRegistry.h"

#include <QPointer>

namespace yj {

namespace {
const bool declaredSearchHistoryController = ControllerRegistry::declare<SearchHistoryController>();
constexpr auto HistoryKey = "searchlishi";
} // namespace

QCoro::Task<void> SearchHistoryController::start()
{
    co_await loadSearchHistory();
}

QCoro::Task<void> SearchHistoryController::loadSearchHistory()
{
    // The controller may be destroyed while the read is awaited; this pointer then turns null, and
    // no member may be touched after that.
    QPointer<SearchHistoryController> self(this);
    m_chips.clear();
    emit chipsChanged();
    const auto stored = co_await JsonFileStore::read(QString::fromLatin1(HistoryKey));
    if (!self)
        co_return;
    QStringList chips;
    bool failed = true;
    if (stored) {
        if (const auto list = search_json::parse(*stored); list && list->is_array()) {
            m_keywords.clear();
            failed = false;
            for (const auto &element : *list) {
                if (!element.is_string()) {
                    failed = true;
                    break;
                }
                const QString keyword = QString::fromStdString(element.get_ref<const std::string &>());
                m_keywords << keyword;
                chips << keyword;
            }
            if (!failed && list->empty())
                chips << QString::fromUtf8(EmptyChip);
        }
    }
    if (failed)
        chips << QString::fromUtf8(EmptyChip);
    m_chips = chips;
    emit chipsChanged();
}

QCoro::Task<void> SearchHistoryController::clearSearchHistory()
{
    QPointer<SearchHistoryController> self(this);
    // The write is awaited first so that the reload finds the emptied list, not the old one.
    co_await JsonFileStore::write(QString::fromLatin1(HistoryKey), QStringLiteral("[]"));
    if (!self)
        co_return;
    co_await loadSearchHistory();
}

} // namespace yj
