#pragma once

#include "platform/Controller.h"

#include <QtQml/qqmlregistration.h>
#include <functional>

namespace yj {

// The controller of the welcome page "/lanjie": checks the network, makes
// sure the public subscription exists, marks the application as having
// sources and asks the start switch whether to hold the user here;
// otherwise the main tabs follow at once.
class WelcomeController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers.ensure")
    Q_PROPERTY(bool noNetwork READ noNetwork NOTIFY noNetworkChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(QString pageTitle READ pageTitle CONSTANT)

public:
    static constexpr int StartSwitchSeconds = 1;
    static constexpr auto SourceHubPage = "qrc:/Yunjian/Sources/SourceManagementPage.qml";

    explicit WelcomeController(QObject *parent = nullptr);

    QCoro::Task<void> start() override;
    // The route is gone: steps still in flight end without acting.
    void close() override { m_closed = true; }

    QCoro::Task<void> startWelcomeCheck();
    QCoro::Task<void> startSwitchCheck();

    // "添加订阅/本地源": the source hub as a dialog over this page, first-run mode.
    Q_INVOKABLE void openSourceHub();
    // "重试打开": ends the process (exit code 0) so the user opens it again.
    Q_INVOKABLE void quitApplication();

    bool noNetwork() const { return m_noNetwork; }
    bool checking() const { return m_checking; }
    bool mayLeave() const { return m_mayLeave; }
    QString pageTitle() const { return QStringLiteral("云笺-网站和api接口的爬虫工具"); }

    // Tests replace the process exit.
    static void setQuitHandler(std::function<void()> handler);

signals:
    void noNetworkChanged();
    void checkingChanged();
    // The start switch finished: held (stay) or not (left for "/").
    void switchDecided(bool held);

private:
    void setNoNetwork(bool v);
    void setChecking(bool v);

    bool m_mayLeave = true;
    bool m_closed = false;
    bool m_noNetwork = false;
    bool m_checking = false;
};

} // namespace yj
