#pragma once

#include "platform/Controller.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace yj {

// The configuration service's banner reply ("api.php?id=banner", 4 s), read
// as text and decoded. Nothing for no reply, an empty text, a reply declared
// as JSON (the service sends text) or text that is not JSON.
QCoro::Task<std::optional<nlohmann::ordered_json>> fetchBannerReply();

// One hot list of the film-rating site: its path and query as sent.
struct HotListRequest {
    const char *cacheKey; // key in `hot_cache`
    const char *label;    // in the cache log line
    const char *target;   // path and query, percent-encoded
};
// hotDramas, hotMovies, hotAnimations, hotVarieties, in request order.
const std::vector<HotListRequest> &hotListRequests();

// The home tab's data controller: the merged source lists of the catalogue
// (stored under "search" for the discover tab and the search page), the four
// hot lists with their cache ("hot_cache"), the home list and the shortcuts.
// Its start loads the sources, the hot lists and the shortcuts; nothing waits.
class HomeController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(QVariantList hotDramas READ hotDramasVariant NOTIFY hotDramasChanged)
    Q_PROPERTY(QVariantList hotMovies READ hotMoviesVariant NOTIFY hotMoviesChanged)
    Q_PROPERTY(QVariantList hotAnimations READ hotAnimationsVariant NOTIFY hotAnimationsChanged)
    Q_PROPERTY(QVariantList hotVarieties READ hotVarietiesVariant NOTIFY hotVarietiesChanged)
    Q_PROPERTY(QVariantList homeList READ homeListVariant NOTIFY homeListChanged)
    Q_PROPERTY(QVariantList shortcuts READ shortcutsVariant NOTIFY shortcutsChanged)

public:
    using Json = nlohmann::ordered_json;
    using List = std::vector<Json>;
    enum HotList { Dramas, Movies, Animations, Varieties };

    explicit HomeController(QObject *parent = nullptr);

    QCoro::Task<void> start() override;

    QCoro::Task<void> loadHomeSources();
    QCoro::Task<void> loadHotLists();
    QCoro::Task<void> loadHotCache();
    QCoro::Task<void> loadHomeLists();
    QCoro::Task<void> saveHotCache();
    QCoro::Task<void> loadHomeIcons();

    // `homeicon` of a decoded banner reply, when it is a list.
    void takeShortcuts(const Json &bannerReply);

    const List &apiSources() const { return m_apiSources; }
    const List &webSources() const { return m_webSources; }
    const List &activeApiSources() const { return m_activeApiSources; }
    const List &activeWebSources() const { return m_activeWebSources; }
    const List &hotList(HotList which) const { return m_hot[which]; }
    const List &homeList() const { return m_homeList; }
    const List &shortcuts() const { return m_shortcuts; }

    QVariantList hotDramasVariant() const { return variantOf(m_hot[Dramas]); }
    QVariantList hotMoviesVariant() const { return variantOf(m_hot[Movies]); }
    QVariantList hotAnimationsVariant() const { return variantOf(m_hot[Animations]); }
    QVariantList hotVarietiesVariant() const { return variantOf(m_hot[Varieties]); }
    QVariantList homeListVariant() const { return variantOf(m_homeList); }
    // At most the first eight: the grid shows no more.
    QVariantList shortcutsVariant() const;

signals:
    void hotDramasChanged();
    void hotMoviesChanged();
    void hotAnimationsChanged();
    void hotVarietiesChanged();
    void homeListChanged();
    void shortcutsChanged();

private:
    static QVariantList variantOf(const List &list);
    void setHot(int which, List items);

    List m_webSources;
    List m_apiSources;
    List m_activeApiSources;
    List m_activeWebSources;
    List m_hot[4];
    List m_homeList;
    List m_shortcuts;
};

} // namespace yj
