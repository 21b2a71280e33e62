#pragma once

#include "frame/views/JsonListModel.h"
#include "platform/Controller.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

namespace yj {

// The discover tab: which video-CMS sources can be browsed, the chosen
// source's categories and the videos of the current category, page by page.
// Every choice of source or category takes a new token; a reply that answers
// an earlier choice is dropped.
class DiscoverController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(QVariantMap selectedSource READ selectedSourceVariant NOTIFY selectedSourceChanged)
    Q_PROPERTY(int selectedSourceIndex READ selectedSourceIndex NOTIFY selectedSourceChanged)
    Q_PROPERTY(QVariantList sources READ sourcesVariant NOTIFY sourcesChanged)
    Q_PROPERTY(QString currentCategoryId READ currentCategoryId NOTIFY currentCategoryIdChanged)
    Q_PROPERTY(QString selectedTopCategoryId READ selectedTopCategoryId NOTIFY selectedTopCategoryIdChanged)
    Q_PROPERTY(QVariantList topCategories READ topCategories NOTIFY categoryRowsChanged)
    Q_PROPERTY(QVariantList subCategories READ subCategories NOTIFY categoryRowsChanged)
    Q_PROPERTY(yj::JsonListModel *videos READ videos CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)
    Q_PROPERTY(bool showBackToTop READ showBackToTop NOTIFY showBackToTopChanged)
    Q_PROPERTY(bool homeSearch READ homeSearch NOTIFY homeSearchChanged)
    // True from a pull-to-refresh until its refresh has ended.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    using Json = nlohmann::ordered_json;

    static constexpr int StartDelayMs = 500;
    static constexpr int RequestSeconds = 10;
    static constexpr int DocumentSeconds = 3;
    static constexpr int PageSize = 20;

    explicit DiscoverController(QObject *parent = nullptr);

    QCoro::Task<void> start() override;

    QCoro::Task<void> loadHomeSearchSwitch();
    QCoro::Task<void> loadDiscoverSources();
    QCoro::Task<void> loadDiscoverCategories();
    QCoro::Task<void> loadDiscoverVideos(bool isLoadMore = false);
    Q_INVOKABLE void loadMoreDiscoverVideos();
    Q_INVOKABLE void selectCategory(const QString &id);
    // A chip's source by its position in `sources`.
    Q_INVOKABLE void switchDiscoverSource(int index);
    // The grid's offset and greatest offset.
    Q_INVOKABLE void onGridScroll(qreal offset, qreal maxOffset);
    // The retry button and pull-to-refresh.
    Q_INVOKABLE void retrySources() { loadDiscoverSources(); }
    Q_INVOKABLE void refreshDiscover();
    // The category view's reload 300 ms after it was built.
    Q_INVOKABLE void reloadCategoriesIfEmpty();
    // The switch: stores "true" or "false", then reads it back.
    Q_INVOKABLE void toggleHomeSearch();
    // What a card opens: {route: "/sousuo"|"/kan", args}.
    Q_INVOKABLE QVariantMap openDiscoverItem(int row) const;
    // The top-level chip: remembers it as the highlighted one, then selects it.
    Q_INVOKABLE void selectTopCategory(const QString &id);

    // Runs on the worker before each answer is read (tests hold it there).
    static void setReadHoldForTests(std::function<void()> hold);

    const std::vector<Json> &sources() const { return m_sources; }
    const Json &selectedSource() const { return m_selected; }
    const std::vector<Json> &categories() const { return m_categories; }
    QString currentCategoryId() const { return m_currentCategoryId; }
    QString selectedTopCategoryId() const { return m_selectedTopCategoryId; }
    JsonListModel *videos() { return &m_videos; }
    const JsonListModel &videoList() const { return m_videos; }
    bool isLoading() const { return m_isLoading; }
    bool hasMore() const { return m_hasMore; }
    bool hasError() const { return m_hasError; }
    bool showBackToTop() const { return m_showBackToTop; }
    bool homeSearch() const { return m_homeSearch; }
    bool refreshing() const { return m_refreshing; }
    int page() const { return m_page; }

    QVariantMap selectedSourceVariant() const;
    int selectedSourceIndex() const { return m_selectedIndex; }
    QVariantList sourcesVariant() const;
    QVariantList topCategories() const;
    QVariantList subCategories() const;

signals:
    void selectedSourceChanged();
    void sourcesChanged();
    void currentCategoryIdChanged();
    void selectedTopCategoryIdChanged();
    void categoryRowsChanged();
    void isLoadingChanged();
    void hasMoreChanged();
    void hasErrorChanged();
    void showBackToTopChanged();
    void homeSearchChanged();
    void refreshingChanged();
    void scrollToTopRequested();

private:
    void setLoading(bool on);
    void setHasMore(bool on);
    void setError(bool on);
    void setRefreshing(bool on);
    void setCurrentCategory(const QString &id);
    void setCategories(std::vector<Json> categories);
    void setSelectedTop(const QString &id);
    void selectDefaultTopCategory();
    void syncTopCategory();
    quint64 newChoice() { return ++m_choice; }

    Json m_selected; // null when none
    int m_selectedIndex = -1;
    std::vector<Json> m_sources;
    QString m_currentCategoryId;
    QString m_selectedTopCategoryId;
    std::vector<Json> m_categories;
    JsonListModel m_videos;
    bool m_isLoading = false;
    bool m_hasMore = true;
    bool m_hasError = false;
    bool m_showBackToTop = false;
    bool m_homeSearch = false;
    bool m_refreshing = false;
    int m_page = 1;
    quint64 m_choice = 0;
};

} // namespace yj
