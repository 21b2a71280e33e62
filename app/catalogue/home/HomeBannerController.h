#pragma once

#include <functional>

#include "catalogue/records/WatchRecord.h"
#include "catalogue/records/WatchRecordTable.h"
#include "platform/Controller.h"

#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>

namespace yj {

// The home tab's banner controller: the carousel's banners, the two error
// flags behind the error view, the recent history (every `post` row, the most
// recently inserted first, without merging rows of one name) and the stored
// login. Its start checks the network, loads the banner, the user-agent rules
// and the recent history, and restores the login; nothing waits for them.
//
// The flags are plain values: the page's error view follows them only when
// the controller publishes "homeerror".
class HomeBannerController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(QVariantList banners READ bannersVariant NOTIFY bannersChanged)
    Q_PROPERTY(int bannerIndex READ bannerIndex WRITE setBannerIndex NOTIFY bannerIndexChanged)
    Q_PROPERTY(QVariantList recentHistory READ recentHistoryVariant NOTIFY recentHistoryChanged)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY loginChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY loginChanged)

public:
    explicit HomeBannerController(QObject *parent = nullptr);

    // The login restore of the start (the account's, handed in from above at
    // start-up): given how to record the stored name, it restores the login
    // and asks for the inviter. Without one the start restores nothing.
    using LoginRestore = std::function<void(std::function<void(const QString &userName)> recordLogin)>;
    static void setLoginRestore(LoginRestore restore);

    QCoro::Task<void> start() override;

    QCoro::Task<void> checkHomeConnectivity();
    QCoro::Task<void> loadBanner();
    // Empties the list, then refills it from `post`.
    QCoro::Task<void> reloadRecentHistory();

    // Pull-to-refresh: banner, network check and recent history here, then
    // sources, hot lists and shortcuts on the home controller. Returns at once.
    Q_INVOKABLE void refreshHome();
    // The error view's "重试": clears both flags without publishing, then
    // starts the banner and the sources again.
    Q_INVOKABLE void retryHome();
    // The page built its content (first show, rotation, theme or metrics
    // change): the shortcuts are asked for again 1 s later while none came.
    Q_INVOKABLE void homeContentBuilt();
    // The error view shows while either flag is set; read it on "homeerror".
    Q_INVOKABLE bool homeFailed() const { return m_networkFailed || m_sourcesFailed; }
    Q_INVOKABLE QString homeErrorText() const
    {
        return m_sourcesFailed ? QStringLiteral("订阅加载失败") : QStringLiteral("网络连接失败");
    }
    // The continue card: the "/kan" arguments of the newest record (8 or 13
    // keys) and its line "name · 第N集". Empty without a record.
    Q_INVOKABLE QVariantMap continueArgs() const;
    Q_INVOKABLE QString continueLabel() const;

    const nlohmann::ordered_json &banners() const { return m_banners; }
    QVariantList bannersVariant() const;
    int bannerIndex() const { return m_bannerIndex; }
    void setBannerIndex(int index);
    bool networkFailed() const { return m_networkFailed; }
    bool sourcesFailed() const { return m_sourcesFailed; }
    // The sources error: sets the flag, publishes "homeerror", shows the toast.
    void raiseSourcesError();

    const QList<WatchRecord> &recentHistory() const { return m_recentHistory; }
    QVariantList recentHistoryVariant() const;

    bool loggedIn() const { return m_loggedIn; }
    QString userName() const { return m_userName; }
    void recordLogin(const QString &name);

    // Banner taps: a `vod_type` of the number 1 searches the title, anything
    // else opens a non-blank `vod_url` in the in-app web page. Gives the
    // action as {kind: "search"|"web"|"", value}.
    Q_INVOKABLE QVariantMap bannerAction(int index) const;

signals:
    void bannersChanged();
    void bannerIndexChanged();
    void recentHistoryChanged();
    void loginChanged();

private:
    void setRecentHistory(QList<WatchRecord> records);

    nlohmann::ordered_json m_banners = nlohmann::ordered_json::array();
    int m_bannerIndex = 0;
    bool m_networkFailed = false;
    bool m_sourcesFailed = false;
    QList<WatchRecord> m_recentHistory;
    bool m_loggedIn = false;
    QString m_userName;
    WatchHistoryStore m_store;
    quint64 m_recentReloads = 0;
};

} // namespace yj
